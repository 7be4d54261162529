/*
 * Pins the exact text that the formatters produce for an error type and for a whole error,
 * including numbers without a name and paths that need escaping.
 */
#include "filesystem/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ErrorFormat, TypeByPresentation)
{
    struct Row
    {
        const char *name;
        std::string text;
        std::string expected;
    };
    const std::string outOfRange = " /* <-- The value must be in the interval [-128, 127]. Use "
                                   "magic_enum::customize::enum_range to set a different range "
                                   "for Type. */";
    // 5 is within the range but names no enumerator, so just the prefix remains. 128 and -129 are
    // the first values past either end; the last row asks for the bare number and still gets the
    // long text, because format() checks the range before the presentation.
    const std::vector<Row> rows = {
        {"qualified", fmt::format("{}", pefs::Error::NotFound), "Type::NotFound"},
        {"number", fmt::format("{:n}", pefs::Error::Generic), "2"},
        {"bare name", fmt::format("{:s}", pefs::Error::NotAccessible), "NotAccessible"},
        {"no enumerator", fmt::format("{}", static_cast<pefs::Error::Type>(5)), "Type::"},
        {"above range", fmt::format("{}", static_cast<pefs::Error::Type>(128)), "128" + outOfRange},
        {"below range", fmt::format("{:n}", static_cast<pefs::Error::Type>(-129)),
         "-129" + outOfRange},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.text, row.expected) << row.name;
}

TEST(ErrorFormat, WholeError)
{
    struct Row
    {
        const char *name;
        pefs::Error error;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"empty path",
         {pefs::Error::Generic, {}, "boom", std::nullopt},
         "pefs::Error(Type::Generic): boom \"\""},
        {"escaped path",
         {pefs::Error::NotFound, "/a/\"b\"\n", "Directory 'x' does not exist", std::error_code {}},
         "pefs::Error(Type::NotFound): Directory 'x' does not exist \"/a/\\\"b\\\"\\n\""},
        {"utf-8 path",
         {pefs::Error::NotFound, std::filesystem::path(u8"/tmp/\u00fcber"), "m", {}},
         "pefs::Error(Type::NotFound): m \"/tmp/\u00fcber\""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(fmt::format("{}", row.error), row.expected) << row.name;
}

} // namespace
