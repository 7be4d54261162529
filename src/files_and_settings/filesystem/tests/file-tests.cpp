/*
 * Checks File, the wrapper around a QFile, on real files in temporary folders. The tests cover
 * what each operation reports when the file isn't open, how the open modes treat existing
 * contents, and that copies share one QFile with its position and open state. The last ones deal
 * with the separate display name and the mode flags' meta data, which the open warning's text
 * relies on.
 */
#include "filesystem/file.h"

#include "log-capture.h"

#include "testsupport/fixtures.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(File, OperationsOnAFileNotOpenFailWithAWarning)
{
    qztest::TempDir dir;
    const QString path = dir.writeFile("a.txt", "abc");
    struct Row
    {
        const char *name;
        // Returns true when the operation reported failure in its own way: -1 for read, an empty
        // result for readLine, 0 for write and false for the others.
        std::function<bool(File &)> fails;
    };
    const std::vector<Row> rows = {
        {"read",
         [](File &f) {
             char b[4];
             return f.read(b, 4) == -1;
         }},
        {"readLine", [](File &f) { return f.readLine(10).isEmpty(); }},
        {"write", [](File &f) { return f.write(std::span<const char>("xy", 2)) == 0; }},
        {"flush", [](File &f) { return !f.flush(); }},
        {"setFileTime",
         [](File &f) {
             return !f.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
         }},
    };
    for (const Row &row : rows) {
        // A new capture and a new File for each row, so exactly one warning is expected each time.
        fstest::LogCapture log;
        File file(path);
        EXPECT_TRUE(row.fails(file)) << row.name;
        EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"file '" + path + "' not open.."})
            << row.name;
    }
    EXPECT_EQ(qztest::readFile(path), "abc");
}

TEST(File, OpenModes)
{
    struct Row
    {
        const char *name;
        File::OpenMode mode;
        QByteArray expected;
    };
    // Write alone empties the file first; with Append the new bytes go after the old ones, giving
    // "oldnew".
    const std::vector<Row> rows = {
        {"write truncates", File::Write, "new"},
        {"binary changes nothing", File::Write | File::Binary, "new"},
        {"append keeps the contents", File::Write | File::Append, "oldnew"},
    };
    for (const Row &row : rows) {
        qztest::TempDir dir;
        const QString path = dir.writeFile("f", "old");
        File file(path);
        ASSERT_TRUE(file.open(row.mode)) << row.name;
        EXPECT_EQ(file.write(std::span<const char>("new", 3)), 3) << row.name;
        // Closed before the contents are read back, so that no written bytes are still waiting in
        // a buffer.
        file.close();
        EXPECT_EQ(qztest::readFile(path), row.expected) << row.name;
    }
}

TEST(File, OpenWithBinaryAloneFailsAndNamesTheMode)
{
    qztest::TempDir dir;
    const QString path = dir.writeFile("f", "x");
    fstest::LogCapture log;
    File file(path);
    // Binary only modifies a mode. Without Read or Write there is nothing to open the file for.
    EXPECT_FALSE(file.open(File::Binary));
    EXPECT_FALSE(file.isOpen());
    const QStringList warnings = log.messages(QtWarningMsg);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("open( QFlags<File::OpenModeFlag>(Binary) )"))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains(path)) << warnings[0].toStdString();
}

TEST(File, CopiesShareOneQtFile)
{
    qztest::TempDir dir;
    const QString path = dir.writeFile("f", "0123456789");
    auto first = std::make_unique<File>(path);
    ASSERT_TRUE(first->open(File::Read));
    ASSERT_TRUE(first->seek(4));
    File copy = *first;
    EXPECT_TRUE(copy.isOpen());
    EXPECT_EQ(copy.pos(), 4);
    EXPECT_EQ(copy.device(), first->device());
    // The shared QFile must stay open after the first owner is gone. Its position is still 4, so
    // the next three bytes are "456".
    first.reset();
    char buffer[3] = {};
    EXPECT_EQ(copy.read(buffer, 3), 3);
    EXPECT_EQ(QByteArray(buffer, 3), "456");
}

TEST(File, NameIsTheOneGivenNotTheQtFiles)
{
    qztest::TempDir dir;
    const QString path = dir.writeFile("real", "x");
    // The given name is only reported, while the QFile keeps the real path.
    const File file(QStringLiteral("shown name"), std::make_shared<QFile>(path));
    EXPECT_EQ(file.fileName(), "shown name");
    EXPECT_EQ(file.device()->fileName(), path);
    EXPECT_EQ(File().fileName(), QString());
}

TEST(File, OpenModeHasMetaData)
{
    // Looking the type up by its name works only if it is known to the meta-type system under
    // exactly that name.
    EXPECT_EQ(QMetaType::fromName("File::OpenMode"), QMetaType::fromType<File::OpenMode>());
    const QMetaEnum flags = QMetaEnum::fromType<File::OpenMode>();
    EXPECT_TRUE(flags.isFlag());
    EXPECT_EQ(flags.valueToKeys(File::Read | File::Append), "Read|Append");
}

} // namespace
