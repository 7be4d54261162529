#include "secret-files.h"

#include "localcloud-log.h"

#include "filesystem/file-system.h"

#include <QFile>
#include <QRandomGenerator>

namespace localcloud {

namespace {

constexpr qsizetype SigningKeySize = 32;

} // namespace

bool restrictToOwner(const QString &path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

pestd::expected<void, QString> writePrivateFile(FileSystem &fileSystem, const QString &path,
                                                const QByteArray &data)
{
    // The folder is the owner's alone, so the moment before the permissions change shows
    // the file to nobody else.
    if (fileSystem.durableReplace(path, data, {.readBack = true}) != pefs::ReplaceResult::Replaced)
        return pestd::unexpected(QStringLiteral("cannot write %1").arg(path));
    if (!restrictToOwner(path))
        return pestd::unexpected(QStringLiteral("cannot restrict the permissions of %1").arg(path));
    return {};
}

namespace {

pestd::expected<QByteArray, QString> loadOrCreateRandomFile(FileSystem &fileSystem,
                                                            const QString &path, const char *what)
{
    if (fileSystem.exists(path)) {
        const QByteArray key = fileSystem.readFile(path, SigningKeySize + 1);
        if (key.size() != SigningKeySize)
            return pestd::unexpected(
                QStringLiteral("the %1 %2 is damaged").arg(QLatin1String(what), path));
        if (!restrictToOwner(path))
            LOG_WARNING(lcLocalCloud, "cannot restrict the permissions of {}", path);
        return key;
    }
    QByteArray key(SigningKeySize, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(key.data()),
                                         reinterpret_cast<quint32 *>(key.data() + key.size()));
    const auto written = writePrivateFile(fileSystem, path, key);
    if (!written)
        return pestd::unexpected(written.unwrap_error_as());
    LOG_INFO(lcLocalCloud, "made a new {} in {}", what, path);
    return key;
}

} // namespace

pestd::expected<QByteArray, QString> loadOrCreateSigningKey(FileSystem &fileSystem,
                                                            const QString &path)
{
    return loadOrCreateRandomFile(fileSystem, path, "signing key");
}

pestd::expected<QByteArray, QString> loadOrCreatePageSecret(FileSystem &fileSystem,
                                                            const QString &path)
{
    auto secret = loadOrCreateRandomFile(fileSystem, path, "page secret");
    if (!secret)
        return secret;
    return secret.unwrap_as().toHex();
}

} // namespace localcloud
