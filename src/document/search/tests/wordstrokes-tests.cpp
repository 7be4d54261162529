/*
 * Checks the text form of matched words, the id ranges of runs and the extraction of words by
 * token strides. The extraction test builds its expected words by parsing text through wordOf, so
 * it leans on the parser that the first test covers.
 */
#include "search/wordstrokes.h"

#include <gtest/gtest.h>

namespace {

using namespace pefm::libs::search;

// A failed parse is recorded and an empty word returned; EXPECT is used because ASSERT needs a
// function that returns void.
WordStrokes wordOf(std::string_view text)
{
    auto parsed = WordStrokes::parse(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? parsed.unwrap_as() : WordStrokes();
}

TEST(WordStrokes, TextFormAndParsing)
{
    const WordStrokes word({StrokeRun {"1:100", 3}, StrokeRun {"1:107", 2}});
    EXPECT_EQ(word.toString(), "1:100;3,1:107;2,");
    EXPECT_EQ(wordStrokesListText({word, WordStrokes({StrokeRun {"2:5", 1}})}),
              "1:100;3,1:107;2,|2:5;1,|");
    // Width and alignment apply to the whole text: "2:5;1," has 6 characters, so a width of 8 puts
    // two spaces in front.
    EXPECT_EQ(fmt::format("[{:>8}]", WordStrokes({StrokeRun {"2:5", 1}})), "[  2:5;1,]");

    const struct
    {
        const char *text;
        std::vector<StrokeRun> runs;
    } rows[] = {
        {"", {}},
        {"|", {}},
        {"1:100;3,1:107;2,|ignored", {{"1:100", 3}, {"1:107", 2}}},
        {"1:100;3,1:107;2|", {{"1:100", 3}, {"1:107", 2}}},
        {"4:1;9", {{"4:1", 9}}},
    };
    // Parsing ends at the first bar or at the end of the text, and the comma after the last run
    // may be missing.
    for (const auto &row : rows)
        EXPECT_EQ(wordOf(row.text).runs(), row.runs) << row.text;

    const auto noSemicolon = WordStrokes::parse("1:100,|");
    ASSERT_FALSE(noSemicolon.has_value());
    EXPECT_EQ(noSemicolon.unwrap_error_as(), "invalid number near \"\"");
    const auto badCount = WordStrokes::parse("1:100;x,|");
    ASSERT_FALSE(badCount.has_value());
    // The error quotes the text from the count on, since the id and its ';' were already taken.
    EXPECT_EQ(badCount.unwrap_error_as(), "invalid number near \"x,|\"");
}

TEST(WordStrokes, IdRanges)
{
    const struct
    {
        const char *name;
        StrokeRun run;
        crdt::Id first;
        crdt::Id last;
    } rows[] = {
        {"four ids", {"3:10", 4}, crdt::Id(3, 10), crdt::Id(3, 13)},
        {"one id", {"3:10", 1}, crdt::Id(3, 10), crdt::Id(3, 10)},
        {"count 0 ends before the start", {"3:10", 0}, crdt::Id(3, 10), crdt::Id(3, 9)},
        {"count 0 at 0 wraps to no id", {"3:0", 0}, crdt::Id(3, 0), crdt::Id()},
        {"past 48 bits", {"1:281474976710655", 2}, crdt::Id(1, 281474976710655ULL), crdt::Id()},
    };
    // 281474976710655 is 2^48 - 1, the highest counter, so a count of 2 would pass it and the end
    // is a default id.
    for (const auto &row : rows) {
        const IdRange range = row.run.idRange();
        EXPECT_EQ(range.first, row.first) << row.name;
        EXPECT_EQ(range.second, row.last) << row.name;
    }
}

TEST(WordStrokes, ExtractionByStrides)
{
    const std::string fields = "1:1;1,|2:2;2,|3:3;3,|";
    const auto a = wordOf("1:1;1,");
    const auto c = wordOf("3:3;3,");
    const struct
    {
        const char *name;
        std::vector<TokenStride> strides;
        std::vector<WordStrokes> words;
    } rows[] = {
        {"first and last", {{0, 0}, {2, 0}}, {a, c}},
        {"first with the next", {{0, 1}}, {wordOf("1:1;1,2:2;2,")}},
        {"past the end adds nothing", {{1, 5}}, {wordOf("2:2;2,3:3;3,")}},
        {"beyond the last field", {{3, 0}}, {}},
        {"out of order finds nothing after", {{2, 0}, {0, 0}, {1, 0}}, {c}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(WordStrokes::extractAllWordStrokes(fields, row.strides), row.words) << row.name;
    // The empty first field still counts as token 0, so the stride picks it and not the run after
    // it; without runs no word is added.
    EXPECT_TRUE(WordStrokes::extractAllWordStrokes("|1:1;1,|", {{0, 0}}).empty());
}

} // namespace
