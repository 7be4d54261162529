/*
 * Checks the text that describes the operating system, the rule for a valid version and the
 * reading of an image version from release file content. Most tests loop over a table of rows,
 * each an input with its expected result, so a new case is one more row. The version built into
 * the program must pass the same validity check as the table's texts.
 */
#include "version.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pefm::libs::version;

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
    // The name comes from the product type and version, while the system value only decides on the
    // build number: Windows 11 also reports system version 10.0, so 10.0.22631 gives "windows 11
    // build 22631". Windows 8.1 is 6.3 and gets no build, nor does macOS, whatever its micro
    // version.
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
        // The row name goes into the message because a failure in any row reports the same source
        // position.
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
    // Valid means exactly four unsigned decimal numbers joined by dots, with nothing before or
    // after. The last row has the right shape but fails because 99999999999 does not fit a 32-bit
    // integer.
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
    // Blanks and one matching pair of quotes around the value are dropped. A lone quote gives
    // empty text, but a mismatched pair is kept as part of the value. Since QString compares null
    // and empty as equal, the rows expecting "" accept either.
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

} // namespace
