#pragma once

// Files of the data folder that only this user may read: the keys of the service.

#include "pestd/expected.h"

#include <QByteArray>
#include <QString>

class FileSystem;

namespace localcloud {

// Writes the file durably (temporary file, flush, rename) and leaves it readable and
// writable by its owner alone.
pestd::expected<void, QString> writePrivateFile(FileSystem &fileSystem, const QString &path,
                                                const QByteArray &data);

// Takes the file's permissions back to its owner alone, for files that an earlier version or
// another program left open to others.
bool restrictToOwner(const QString &path);

// The key that signs the service's tokens: made from the system's random source on first
// use, read back afterwards.
pestd::expected<QByteArray, QString> loadOrCreateSigningKey(FileSystem &fileSystem,
                                                            const QString &path);

// The secret that opens the service's page, as hexadecimal text; made like the signing key.
pestd::expected<QByteArray, QString> loadOrCreatePageSecret(FileSystem &fileSystem,
                                                            const QString &path);

} // namespace localcloud
