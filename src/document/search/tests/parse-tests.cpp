/*
 * Checks the parse steps for their values, their error texts and the rest they leave, partly with
 * tables of inputs. The number cases sit on both sides of the 32-bit and 64-bit limits, and the
 * list test runs listUntil with readInt32 as its element step.
 */
#include "search/parse.h"

#include <gtest/gtest.h>

namespace {

using namespace pefm::libs::search;

TEST(ParseSteps, Numbers)
{
    const struct
    {
        const char *input;
        bool ok;
        std::int64_t value;
        const char *rest;
    } rows[] = {
        {"007x", true, 7, "x"},
        {"-2147483648tail", true, -2147483648LL, "tail"},
        {"2147483647", true, 2147483647, ""},
        {"2147483648", false, 0, "2147483648"},
        {"-2147483649", false, 0, "-2147483649"},
        {"-", false, 0, "-"},
        {"+1", false, 0, "+1"},
        {" 1", false, 0, " 1"},
        {"", false, 0, ""},
    };
    for (const auto &row : rows) {
        const auto parsed = readInt32(row.input);
        // Stops here on a mismatch, since the lines below unwrap either the value or the error
        // according to row.ok.
        ASSERT_EQ(parsed.ok(), row.ok) << row.input;
        EXPECT_EQ(parsed.rest, row.rest) << row.input;
        if (row.ok)
            EXPECT_EQ(parsed.result.unwrap_as(), row.value) << row.input;
        else
            EXPECT_EQ(parsed.result.unwrap_error_as(),
                      "invalid number near \"" + std::string(row.input) + "\"")
                << row.input;
    }
    EXPECT_EQ(readUInt64("18446744073709551615").result.unwrap_as(), UINT64_MAX);
    EXPECT_FALSE(readUInt64("18446744073709551616").ok());
    // Unlike readInt32, this reader takes no sign: '-' is not a digit, so the digit run has length
    // 0.
    EXPECT_FALSE(readUInt64("-1").ok());
}

TEST(ParseSteps, CharactersAndTexts)
{
    const auto empty = expectChar("", '(');
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.result.unwrap_error_as(), "expected char ( here \"\"");
    EXPECT_TRUE(empty.rest.empty());

    const auto noSeparator = takeUntil("abc", ';');
    EXPECT_EQ(noSeparator.result.unwrap_as(), "abc");
    EXPECT_TRUE(noSeparator.rest.empty());
    // A separator at the very start gives an empty text and is itself consumed.
    const auto leading = takeUntil(";abc", ';');
    EXPECT_EQ(leading.result.unwrap_as(), "");
    EXPECT_EQ(leading.rest, "abc");

    EXPECT_EQ(expectString("x", "").result.unwrap_error_as(), "cant parse for an empty string");
    EXPECT_EQ(expectString("a-b", "-b").result.unwrap_error_as(),
              "expected string \"-b\" here \"a-b\"");
    EXPECT_EQ(expectString("abc", "ab").rest, "c");
    EXPECT_EQ(optionalChar(",x", ','), "x");
    EXPECT_EQ(optionalChar("x", ','), "x");
}

TEST(ParseSteps, ListsEndAtTheTerminatorOrTheEnd)
{
    const auto element = [](std::string_view text) { return readInt32(text); };
    const struct
    {
        const char *input;
        std::vector<std::int32_t> values;
        const char *rest;
    } rows[] = {
        {"|", {}, ""},        {"", {}, ""},     {"1,2|3|", {1, 2}, "3|"},
        {"1,2,", {1, 2}, ""}, {"12", {12}, ""},
    };
    // In "1,2|3|" the first bar ends the list and "3|" is left unread; "1,2," shows that a comma
    // at the end does not call for another element.
    for (const auto &row : rows) {
        const auto parsed = listUntil(row.input, '|', element);
        ASSERT_TRUE(parsed.ok()) << row.input;
        EXPECT_EQ(parsed.result.unwrap_as(), row.values) << row.input;
        EXPECT_EQ(parsed.rest, row.rest) << row.input;
    }
    const auto bad = listUntil("1,x|", '|', element);
    ASSERT_FALSE(bad.ok());
    // The rest starts at the element that failed, not at the start of the list.
    EXPECT_EQ(bad.rest, "x|");
}

} // namespace
