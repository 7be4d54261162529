/*
 * Pins the text that fmt gives a pefs::Error: a table of errors is formatted and each result
 * compared as a whole string, so a change to any part of the text fails under its row's name.
 */
#include "filesystem/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ErrorFormat, WholeError)
{
    struct Row
    {
        const char *name;
        pefs::Error error;
        std::string expected;
    };
    // The quoted path ends the text even when it is empty. Quotes and newlines in the path are
    // escaped, while the message's own quotes and non-ASCII letters stay as given.
    const std::vector<Row> rows = {
        {"empty path",
         {pefs::Error::Generic, {}, "boom", std::nullopt},
         "pefs::Error(Type::Generic): boom \"\""},
        {"escaped path",
         {pefs::Error::NotFound, "/a/\"b\"\n", "Directory 'x' does not exist", std::error_code {}},
         "pefs::Error(Type::NotFound): Directory 'x' does not exist \"/a/\\\"b\\\"\\n\""},
        {"not accessible",
         {pefs::Error::NotAccessible, "/x", "m", {}},
         "pefs::Error(Type::NotAccessible): m \"/x\""},
        {"utf-8 path",
         {pefs::Error::NotFound, std::filesystem::path(u8"/tmp/\u00fcber"), "m", {}},
         "pefs::Error(Type::NotFound): m \"/tmp/\u00fcber\""},
    };
    for (const Row &row : rows)
        EXPECT_EQ(fmt::format("{}", row.error), row.expected) << row.name;
}

} // namespace
