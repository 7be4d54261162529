/*
 * Checks the counting of open styles and the merging of changed ranges, both without a document.
 * FormatState holds one signed count for bold, italic and link; markers step it up or down, and a
 * style is on while its count is above zero. The range helpers collect half-open ranges from
 * either end.
 */
#include "crdt/format-ranges.h"
#include "crdt/textstyle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using crdt::FormatState;
using crdt::TextStyle;
using crdt::VisualRange;

TEST(FormatStateTest, NoneNeverChangesTheCounts)
{
    FormatState state {1, 2, 3};
    state += TextStyle::None;
    state -= TextStyle::None;
    state.setStyleCount(TextStyle::None, 5);
    state += static_cast<TextStyle>(9);
    EXPECT_EQ(state, (FormatState {1, 2, 3}));
    EXPECT_EQ(state.styleCount(TextStyle::None), 0);
    EXPECT_FALSE(state.hasStyle(TextStyle::None));
}

TEST(FormatStateTest, MarkersStepTheirStyleForwardAndBack)
{
    struct Row
    {
        const char *name;
        int marker;
        FormatState afterApply;
    };
    // Odd codes open a style and the even code after each closes it; anything outside 1 to 6
    // leaves the counts alone. Reverting must undo applying exactly, even for an end marker: 0
    // goes to -1 and back to 0, which a count stopped at zero could not do.
    const std::vector<Row> rows = {
        {"bold start", 1, {1, 0, 0}},   {"bold end", 2, {-1, 0, 0}},
        {"italic start", 3, {0, 1, 0}}, {"italic end", 4, {0, -1, 0}},
        {"link start", 5, {0, 0, 1}},   {"link end", 6, {0, 0, -1}},
        {"unknown", 7, {0, 0, 0}},      {"text run", 0, {0, 0, 0}},
        {"image", -1, {0, 0, 0}},       {"stored garbage", -40, {0, 0, 0}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FormatState state;
        state.applyMarker(row.marker);
        EXPECT_EQ(state, row.afterApply);
        state.revertMarker(row.marker);
        EXPECT_EQ(state, FormatState {});
    }
}

TEST(FormatStateTest, DanglingEndReadsAsInactive)
{
    FormatState state;
    state.applyMarker(2);
    EXPECT_EQ(state.bold, -1);
    EXPECT_FALSE(state.hasStyle(TextStyle::Bold));
    EXPECT_TRUE(state.sameStyles(FormatState {}));
    EXPECT_FALSE(state.sameStyles(FormatState {1, 0, 0}));
    // Only on or off is compared: bold 2 and 1 are both on, italic 0 and -3 both off.
    EXPECT_TRUE((FormatState {2, 0, 1}).sameStyles(FormatState {1, -3, 4}));
    EXPECT_FALSE((FormatState {0, 0, 1}).sameStyles(FormatState {0, 0, 0}));
}

TEST(FormatStateTest, DebugForm)
{
    EXPECT_EQ(fmt::format("{}", FormatState {1, 0, 0}), "FormatState(b:1,i:0,a:0)");
    EXPECT_EQ(fmt::format("{}", TextStyle::Italic), "TextStyle::Italic");
    EXPECT_EQ(fmt::format("{:n}", TextStyle::Link), "3");
    QString text;
    QDebug(&text) << FormatState {-1, 2, 0};
    EXPECT_EQ(text.toStdString(), "FormatState(b:-1,i:2,a:0) ");
}

TEST(FormatRangesTest, AppendAndPrepend)
{
    struct Row
    {
        const char *name;
        bool prepend;
        std::vector<VisualRange> steps;
        std::vector<VisualRange> expected;
    };
    // Append expects steps from left to right and joins a range that begins at or before the last
    // end, so 1-2 after 4-6 vanishes into it. Prepend joins only when the new end equals the first
    // start: 0-3 merges with 3-6, but 0-4 stays separate. Empty ranges are dropped.
    const std::vector<Row> rows = {
        {"append touching", false, {{0, 3}, {3, 6}}, {{0, 6}}},
        {"append contained", false, {{0, 5}, {2, 4}}, {{0, 5}}},
        {"append out of order keeps start", false, {{4, 6}, {1, 2}}, {{4, 6}}},
        {"append apart", false, {{0, 2}, {3, 4}}, {{0, 2}, {3, 4}}},
        {"append empty", false, {{5, 5}}, {}},
        {"prepend touching", true, {{3, 6}, {0, 3}}, {{0, 6}}},
        {"prepend overlapping stays apart", true, {{3, 6}, {0, 4}}, {{0, 4}, {3, 6}}},
        {"prepend empty", true, {{3, 6}, {2, 2}}, {{3, 6}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<VisualRange> ranges;
        for (const VisualRange &step : row.steps) {
            if (row.prepend)
                crdt::formatRangesPrepend(ranges, step.start, step.end);
            else
                crdt::formatRangesAppend(ranges, step.start, step.end);
        }
        EXPECT_EQ(ranges, row.expected);
    }
}

} // namespace
