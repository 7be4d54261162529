/*
 * Checks the fixed 43-byte text at the start of a page file: a 32-character phrase and a version
 * number padded with blanks to 11 characters. versionHeader writes it and parseVersionHeader reads
 * it back strictly, returning either the version or one of four error texts.
 */
#include "scene/pagefile/pagefile-header.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace {

// Does not pad the field, so each row spells out all 11 characters and can also give too few or
// too many.
QByteArray headerWith(const QByteArray &field)
{
    return QByteArray(scenefile::versionPhrase) + field;
}

TEST(PageFileHeader, WrittenHeaderIsThePhraseAndTheBlankPaddedVersion)
{
    const QByteArray header = scenefile::versionHeader(6);
    EXPECT_EQ(header, QByteArray("Corvantine .lines file, version=6          "));
    EXPECT_EQ(header.size(), 43);
    EXPECT_EQ(scenefile::versionHeader(5), headerWith("5          "));
}

TEST(PageFileHeader, StrictCheck)
{
    struct Row
    {
        const char *name;
        QByteArray bytes;
        // Compared only in rows without an error. It is 64 bits wide because eleven digits, as in
        // 12345678901, do not fit into 32.
        std::uint64_t version;
        // Null marks a row that must parse.
        const char *error;
    };
    // The number has to start at the first character, so a leading blank or sign is a parse error.
    // After the digits only blanks may follow, and anything else is a padding error. A field of 10
    // characters makes the header 42 bytes long, which is reported as unreadable, while bytes
    // after the 43rd are ignored.
    const Row rows[] = {
        {"version 6", headerWith("6          "), 6, nullptr},
        {"leading zero", headerWith("06         "), 6, nullptr},
        {"eleven digits", headerWith("12345678901"), 12345678901ull, nullptr},
        {"longer file", headerWith("3          ") + "rest of the file", 3, nullptr},
        {"leading blank", headerWith(" 6         "), 0, "Failed to parse the version header"},
        {"sign", headerWith("+6         "), 0, "Failed to parse the version header"},
        {"letter after digit", headerWith("6x         "), 0,
         "Expected white space padding to complete the version number to 11 characters"},
        {"digit after blank", headerWith("6 1        "), 0,
         "Expected white space padding to complete the version number to 11 characters"},
        {"short", headerWith("6         "), 0, "Failed to read the version header"},
        {"empty", QByteArray(), 0, "Failed to read the version header"},
        {"other phrase", QByteArray("Corvantine .lines file, Version=6          "), 0,
         "Expected, but couldn't find the version header"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = scenefile::parseVersionHeader(row.bytes);
        if (row.error) {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.unwrap_error_as(), QString::fromLatin1(row.error));
        } else {
            // gtest evaluates the streamed message only when the assertion fails, so the error is
            // not taken from a successful result.
            ASSERT_TRUE(result.has_value()) << result.unwrap_error_as().toStdString();
            EXPECT_EQ(result.unwrap_as(), row.version);
        }
    }
}

} // namespace
