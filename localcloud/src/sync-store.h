#pragma once

// What the sync calls keep, in one SQLite database of the data folder ("sync.sqlite"): each
// account's root (its hash and generation), the index of its stored blobs, the sync reports
// and the entries, files and sessions of the generation tree. Every change is one transaction;
// a change that reports success is on disk.

#include "pestd/expected.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace localcloud {

class StatementCache;

struct SyncRoot
{
    QByteArray hash;
    qint64 generation = 0;
};

enum class SwapFailure {
    // The generation sent is not the account's current one.
    Stale,
    StorageFailed,
};

struct StoredReport
{
    QString deviceId;
    QByteArray body;
};

class SyncStore
{
public:
    SyncStore();
    ~SyncStore();

    SyncStore(const SyncStore &) = delete;
    SyncStore &operator=(const SyncStore &) = delete;

    pestd::expected<void, QString> open(const QString &path);

    // None for an account that never stored a root.
    std::optional<SyncRoot> root(const QString &accountId);
    // Stores the hash when `expected` is the current generation (0 for an account without a
    // root) and returns the next generation; the read and the write are one transaction.
    pestd::expected<qint64, SwapFailure> swapRoot(const QString &accountId, qint64 expected,
                                                  const QByteArray &hash);

    // With the CRC-32C of its bytes, which a download answers with: taking it from the file
    // for every request read the whole blob, on the service's one thread, before the answer.
    bool addBlob(const QString &accountId, const QByteArray &name, qint64 size, quint32 crc32c);
    bool hasBlob(const QString &accountId, const QByteArray &name);
    // The CRC-32C stored with the blob's row when that row is of a blob of this size; none
    // for a blob that is not indexed or was indexed without one.
    std::optional<quint32> blobChecksum(const QString &accountId, const QByteArray &name,
                                        qint64 size);
    // Gives a row of this size that has no CRC-32C yet this one (a blob indexed before the
    // index held them), so that the blob is read for it once, not for every download.
    bool keepBlobChecksum(const QString &accountId, const QByteArray &name, qint64 size,
                          quint32 crc32c);

    bool addReport(const QString &accountId, const QString &deviceId, const QByteArray &body);
    // Oldest first.
    std::vector<StoredReport> reports(const QString &accountId);

    QSqlDatabase &database() { return m_database; }

private:
    bool addBlobRow(const QString &accountId, const QByteArray &name, qint64 size, quint32 crc32c);

    QString m_connection;
    QSqlDatabase m_database;
    std::unique_ptr<StatementCache> m_statements;
};

} // namespace localcloud
