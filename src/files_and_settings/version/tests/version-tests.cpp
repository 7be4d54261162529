/*
 * Checks how the version text is judged and chosen: one table of candidate strings for the
 * four-part format, one of release-file contents for the value picked out of them, then both
 * together through getVersionFromOsRelease, which must return the built-in text when the file
 * gives no usable version. The fallback cases compare with getVersion() at run time, so they hold
 * whatever version is built in. The system description is checked from fixed values, so its
 * results don't depend on the machine that runs the tests.
 */
#include "version/version.h"

#include "filesystem/file-system.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace pefm::libs::version;

// Takes over the constructors of File, so it is built from a path in the same way; the difference
// is that open() fails in every mode.
class UnopenableFile : public File
{
public:
    using File::File;
    bool open(File::OpenMode) override { return false; }
};

// Finds files but cannot open any.
class UnreadableFileSystem : public FileSystem
{
public:
    // Returns a real object, not null, so the failure comes at open(). Queries such as isFile()
    // aren't overridden and keep their usual answers.
    std::unique_ptr<File> openFile(const QString &path) override
    {
        return std::make_unique<UnopenableFile>(path);
    }
};

TEST(SystemInfo, AddsTheBuildNumberFromWindows10On)
{
    struct Row
    {
        const char *name;
        QString productType;
        QString productVersion;
        QOperatingSystemVersion system;
        std::string text;
    };
    // Both the kind of system and its major number decide: Windows 6.3 gets no build number
    // despite its 9600, and macOS 14 gets none although 14 is above 10.
    const std::vector<Row> rows = {
        {"windows 11",
         "windows",
         "11",
         {QOperatingSystemVersion::Windows, 10, 0, 22631},
         "windows 11 build 22631"},
        {"windows 10",
         "windows",
         "10",
         {QOperatingSystemVersion::Windows, 10, 0, 19045},
         "windows 10 build 19045"},
        {"windows 8.1",
         "windows",
         "8.1",
         {QOperatingSystemVersion::Windows, 6, 3, 9600},
         "windows 8.1"},
        {"linux", "debian", "12", {QOperatingSystemVersion::Unknown, 6, 1, 0}, "debian 12"},
        {"macos with a high micro version",
         "macos",
         "14.1",
         {QOperatingSystemVersion::MacOS, 14, 1, 2},
         "macos 14.1"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(systemInfoText(row.productType, row.productVersion, row.system), row.text)
            << row.name;
    }
}

TEST(Version, BuiltInTextIsValid)
{
    EXPECT_TRUE(isValidVersion(getVersion())) << getVersion();
}

TEST(Version, Validity)
{
    struct Row
    {
        std::string text;
        bool valid;
    };
    // Valid means four runs of digits joined by single dots, with nothing before or after. The
    // last row has the right shape, but 99999999999 doesn't fit in 32 bits.
    const std::vector<Row> rows = {
        {"1.2.3.4", true},
        {"0.0.0.0", true},
        {"3.5.0.1017", true},
        {"3.5.0", false},
        {"1..2.3", false},
        {"1.2.3.-4", false},
        {"1.2.3.4.5", false},
        {"", false},
        {"1.2.3.4.", false},
        {"a.b.c.d", false},
        {"1.2.3.4x", false},
        {" 1.2.3.4", false},
        {"1.2.3.99999999999", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(isValidVersion(row.text), row.valid) << '"' << row.text << '"';
}

TEST(Version, ImageVersionFromReleaseFileContent)
{
    struct Row
    {
        const char *name;
        QByteArray content;
        QString version;
    };
    // A lone quote is both the first and the last character of its value, the edge case when a
    // pair is removed; the result must be empty.
    const std::vector<Row> rows = {
        {"double quotes", "NAME=x\nIMG_VERSION=\"3.5.0.1\"\n", "3.5.0.1"},
        {"single quotes", "IMG_VERSION='3.5.0.1'", "3.5.0.1"},
        {"bare, blanks and carriage return around", "IMG_VERSION=  3.5.0.1 \r\n", "3.5.0.1"},
        {"first line counts", "IMG_VERSION=1.0.0.0\nIMG_VERSION=2.0.0.0\n", "1.0.0.0"},
        {"no such line", "NAME=x\nVERSION=3\n", ""},
        {"key is case-sensitive", "img_version=1.2.3.4\n", ""},
        {"key must begin the line", " IMG_VERSION=1.2.3.4\nXIMG_VERSION=1.2.3.4\n", ""},
        {"lone double quote", "IMG_VERSION=\"\n", ""},
        {"mismatched quotes stay", "IMG_VERSION=\"3.5.0.1'\n", "\"3.5.0.1'"},
        {"empty content", "", ""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(parseImageVersion(row.content), row.version) << row.name;
}

TEST(Version, FromTheReleaseFileOrBuiltIn)
{
    const QString builtIn = QString::fromStdString(getVersion());
    // If the built-in text were the same, the first row couldn't tell the file's version from the
    // fallback.
    ASSERT_NE(builtIn, QStringLiteral("3.5.0.1"));
    struct Row
    {
        const char *name;
        std::optional<QByteArray> content;
        QString version;
    };
    // In the last row the first line is valid and the content is 20 + 10485760 bytes long, so it
    // is the size alone that must lead to the fallback.
    const std::vector<Row> rows = {
        {"valid image version", "NAME=x\nIMG_VERSION=\"3.5.0.1\"\n", "3.5.0.1"},
        {"three parts", "IMG_VERSION=3.5.0\n", builtIn},
        {"no image version", "NAME=x\n", builtIn},
        {"lone quote", "IMG_VERSION=\"\n", builtIn},
        {"no file", std::nullopt, builtIn},
        {"over 10 MiB", "IMG_VERSION=3.5.0.1\n" + QByteArray(10 * 1024 * 1024, '#'), builtIn},
    };
    FileSystem fileSystem;
    const qztest::CategoryLogCapture quiet("qz.filesystem");
    const qztest::TempDir folder;
    for (const Row &row : rows) {
        const QString path = folder.filePath(QString::fromLatin1(row.name));
        // The row without content writes nothing, so its path names no file. Row names serve as
        // file names and must differ, or that row could find another row's file.
        if (row.content)
            folder.writeFile(QString::fromLatin1(row.name), *row.content);
        EXPECT_EQ(getVersionFromOsRelease(path), row.version) << row.name;
    }
}

TEST(Version, UnreadableReleaseFileGivesTheBuiltInText)
{
    const qztest::TempDir folder;
    const QString path = folder.writeFile(QStringLiteral("os-release"), "IMG_VERSION=3.5.0.1\n");
    {
        // This read shows that the content is good, so the fallback below can only come from the
        // failed open. The block ends the ordinary file system before its replacement is made;
        // neither is passed to the function, which takes just the path.
        FileSystem fileSystem;
        EXPECT_EQ(getVersionFromOsRelease(path), QStringLiteral("3.5.0.1"));
    }
    UnreadableFileSystem unreadable;
    const qztest::CategoryLogCapture quiet("qz.filesystem");
    EXPECT_EQ(getVersionFromOsRelease(path), QString::fromStdString(getVersion()));
}

} // namespace
