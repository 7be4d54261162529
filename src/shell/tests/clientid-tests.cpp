/*
 * Checks shell::loadClientId with files in temporary folders: which source the id comes from, that
 * a new id is found again on the next call, and that a failed write is logged. The first test runs
 * a table, each row preparing a file, a legacy setting, both or neither, and then compares the
 * returned id, the file, the legacy key and the warning.
 */
#include "clientid.h"

#include "failing-file-system.h"
#include "settings/settings-storage.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"
#include "testsupport/qstring-print.h"

#include <QFile>
#include <QSettings>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Two different ids, so that the row with both a file and a legacy key shows which of them won.
const QString kIdA = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kIdB = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

// A missing optional means that the file or the key is not created at all.
struct ClientIdRow
{
    std::string name;
    std::optional<QByteArray> fileContent;
    std::optional<QString> legacyValue;
    // Empty: a new UUID is expected.
    QString expectedId;
    // True only where the file already settles the id: the legacy key is then left alone.
    bool legacyKeyRemains;
    // Empty means that the log is not checked, not that it must be empty.
    QString expectedWarning;
};

bool isNewUuid(const QString &id)
{
    // QUuid also parses the braced form, which has 38 characters; the size of 36 (32 digits and 4
    // hyphens) rules it out.
    return id.size() == 36 && !QUuid::fromString(id).isNull() && id != kIdA && id != kIdB;
}

TEST(ClientId, ComesFromTheFileTheLegacySettingOrANewUuid)
{
    const std::vector<ClientIdRow> rows = {
        {"file with a line break", kIdA.toUtf8() + "\n", std::nullopt, kIdA, false, {}},
        {"file wins over a legacy key", kIdA.toUtf8(), kIdB, kIdA, true, {}},
        {"legacy key moves into the file", std::nullopt, kIdB, kIdB, false, {}},
        {"braced id in the file is replaced",
         ("{" + kIdA + "}").toUtf8(),
         std::nullopt,
         {},
         false,
         QStringLiteral("Invalid content in client_id file")},
        {"invalid legacy value is dropped",
         std::nullopt,
         QStringLiteral("short"),
         {},
         false,
         QStringLiteral("Invalid device_id in settings")},
        {"nothing stored", std::nullopt, std::nullopt, {}, false, {}},
    };
    for (const ClientIdRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so that no file or setting carries over from the row before.
        qztest::TempDir dir;
        // The cache folder does not exist yet on a first start.
        const QString relativePath = QStringLiteral("cache/desktop/client_id");
        const QString filePath = dir.filePath(relativePath);
        if (row.fileContent)
            dir.writeFile(relativePath, *row.fileContent);
        pefm::libs::settings::DefaultSettingsStorage settings(
            dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        if (row.legacyValue)
            settings.setValue("deviceid", *row.legacyValue);

        FileSystem fileSystem;
        qztest::CategoryLogCapture log("qz.peapp");
        const QString id = shell::loadClientId(fileSystem, filePath, settings);

        if (row.expectedId.isEmpty())
            EXPECT_TRUE(isNewUuid(id)) << id.toStdString();
        else
            EXPECT_EQ(id, row.expectedId);
        // Holds for every row, whatever the source: the file ends up with the id that was
        // returned. Trimmed because the first row's file ends in a line break.
        EXPECT_EQ(QString::fromUtf8(qztest::readFile(filePath).trimmed()), id);
        EXPECT_EQ(settings.contains("deviceid"), row.legacyKeyRemains);
        if (!row.expectedWarning.isEmpty()) {
            const auto messages = log.messages();
            EXPECT_NE(std::find(messages.begin(), messages.end(), row.expectedWarning),
                      messages.end());
        }
    }
}

TEST(ClientId, ANewIdSurvivesTheNextStart)
{
    qztest::TempDir dir;
    const QString filePath = dir.filePath(QStringLiteral("fresh/cache/client_id"));
    pefm::libs::settings::DefaultSettingsStorage settings(
        dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    FileSystem fileSystem;
    // Neither folder of the path exists yet, so this call has to make them for the id to be
    // stored; the second call agrees only if it finds that id again.
    const QString first = shell::loadClientId(fileSystem, filePath, settings);
    EXPECT_EQ(shell::loadClientId(fileSystem, filePath, settings), first);
}

TEST(ClientId, AFailedWriteIsReported)
{
    qztest::TempDir dir;
    const QString filePath = dir.filePath(QStringLiteral("client_id"));
    pefm::libs::settings::DefaultSettingsStorage settings(
        dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    fstest::FailingFileSystem fileSystem;
    fileSystem.fail(fstest::FailingFileSystem::Operation::WriteFile);
    qztest::CategoryLogCapture log("qz.peapp");
    const QString id = shell::loadClientId(fileSystem, filePath, settings);
    // The caller still gets an id of full length when it cannot be stored, and the failure shows
    // as exactly one warning.
    EXPECT_EQ(id.size(), 36);
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records().front().type, QtWarningMsg);
    EXPECT_TRUE(log.records().front().message.contains(QStringLiteral("Cannot write")));
}

} // namespace
