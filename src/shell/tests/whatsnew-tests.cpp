/*
 * Table-driven checks of when a release note counts as unread and of how its JSON is read. A note
 * that cannot be used comes back as an empty object with a logged warning, so the tests look at
 * both. The last test reads the note built in as a resource through the same reader.
 */
#include "whatsnew.h"

#include "filesystem/file-system.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct VersionRow
{
    QString lastRead;
    QString asked;
    bool unread;
};

TEST(WhatsNew, AVersionIsUnreadUntilTheNoteOfAsNewAVersionWasRead)
{
    // The parts compare as numbers: 3.10 is newer than 3.9, though as text it would sort before
    // it. A last-read version that is not two numbers ("3", "3.28.1", "a.b") leaves 3.28 unread.
    const std::vector<VersionRow> rows = {
        {"0.0", "3.28", true},   {"3.28", "3.28", false},  {"3.27", "3.28", true},
        {"3.28", "3.27", false}, {"3.9", "3.10", true},    {"3.10", "3.9", false},
        {"3.2", "3.28", true},   {"3.28.1", "3.28", true}, {"3", "3.28", true},
        {"a.b", "3.28", true},   {"4.0", "3.28", false},
    };
    for (const VersionRow &row : rows) {
        SCOPED_TRACE("read " + row.lastRead.toStdString() + ", asked " + row.asked.toStdString());
        EXPECT_EQ(shell::isWhatsNewUnread(row.lastRead, row.asked), row.unread);
    }
}

struct NoteRow
{
    std::string name;
    QByteArray content;
    bool empty;
    // The start of the expected log message; when empty, the log is not checked.
    QString warning;
};

TEST(WhatsNew, TheNoteIsAnObjectOrNothing)
{
    const std::vector<NoteRow> rows = {
        {"object", R"({"version": "3.28", "list": ["x"]})", false, {}},
        {"array", "[1, 2]", true, QStringLiteral("Cannot parse WhatsNew JSON data")},
        {"malformed", "{", true, QStringLiteral("Cannot parse WhatsNew JSON data")},
        {"empty file", "", true, QStringLiteral("Cannot read WhatsNew JSON file")},
    };
    FileSystem fileSystem;
    for (const NoteRow &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        const QString path = dir.writeFile(QStringLiteral("note.json"), row.content);
        // Opened before the read, so that it catches the warning the read logs.
        qztest::CategoryLogCapture log("qz.peapp");
        const QJsonObject note = shell::readWhatsNewJson(fileSystem, path);
        EXPECT_EQ(note.isEmpty(), row.empty);
        if (!row.warning.isEmpty()) {
            // Stops here on an empty log, since back() on an empty list is undefined.
            ASSERT_FALSE(log.records().empty());
            EXPECT_TRUE(log.records().back().message.startsWith(row.warning));
        }
    }
}

TEST(WhatsNew, TheShippedNoteDescribesThisVersion)
{
    FileSystem fileSystem;
    const QJsonObject note
        = shell::readWhatsNewJson(fileSystem, QString::fromLatin1(shell::kWhatsNewResource));
    EXPECT_EQ(note.value(QStringLiteral("version")).toString(), QStringLiteral("3.28"));
    // A missing key reads as false too, so this line alone would pass on an empty note; the
    // version and the list size would not.
    EXPECT_FALSE(note.value(QStringLiteral("showFirstTime")).toBool());
    EXPECT_EQ(note.value(QStringLiteral("list")).toArray().size(), 1);
}

} // namespace
