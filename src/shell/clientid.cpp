/*
 * Picks the installation's id from the first source that yields a valid one: the file, then the
 * settings, then a fresh UUID. An id from either later source goes through writeClientIdFile, so
 * the next start normally ends at the file. The write's result is not passed on: loadClientId
 * returns the id even when it could not be stored.
 */
#include "clientid.h"

#include "log-categories.h"

#include "filesystem/file-system.h"
#include "settings/settings-storage.h"
#include "shared/log.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace shell {

namespace {

constexpr qint64 kClientIdFileLimit = 10 * 1024 * 1024;
const char kLegacyKey[] = "deviceid";

// The folder does not exist on a first start: without it the write fails and the id would
// change at every start, and with it this installation's device id and author id.
bool writeClientIdFile(FileSystem &fileSystem, const QString &filePath, const QString &id)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!fileSystem.isDir(folder) && !fileSystem.mkpath(folder)) {
        LOG_WARNING(lcPeApp, "Cannot create the folder of the client id file {}", folder);
        return false;
    }
    if (!fileSystem.writeFile(filePath, id.toUtf8())) {
        LOG_WARNING(lcPeApp, "Cannot write the client id file {}: the id lasts this run only",
                    filePath);
        return false;
    }
    return true;
}

} // namespace

bool isValidClientId(const QString &id)
{
    // Only the length in UTF-16 units counts, so text that is no UUID passes too.
    return id.size() == 36;
}

QString clientIdFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/client_id");
}

QString loadClientId(FileSystem &fileSystem, const QString &filePath,
                     pefm::libs::settings::ISettingsStorage &settings)
{
    if (fileSystem.exists(filePath)) {
        // Trimming comes before the length check: 36 characters and a line feed would otherwise
        // count as 37 and be rejected.
        const QString id
            = QString::fromUtf8(fileSystem.readFile(filePath, kClientIdFileLimit).trimmed());
        if (isValidClientId(id))
            return id;
        LOG_WARNING(lcPeApp, "Invalid content in client_id file");
    }

    if (settings.contains(kLegacyKey)) {
        const QString id = settings.value(kLegacyKey).toString();
        // Removed before the check, so an invalid value is dropped as well and not looked at
        // again.
        settings.remove(kLegacyKey);
        if (isValidClientId(id)) {
            writeClientIdFile(fileSystem, filePath, id);
            return id;
        }
        LOG_WARNING(lcPeApp, "Invalid device_id in settings");
    }

    // Without braces the text has 32 hex digits and 4 hyphens, the 36 characters that
    // isValidClientId asks for; braces would make it 38.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    writeClientIdFile(fileSystem, filePath, id);
    return id;
}

} // namespace shell
