/*
 * Checks which ranges a selection asks to repaint when it is set, cleared or shifted by an edit,
 * and which ends it then reports. A recording callback collects the ranges, and each test empties
 * that record after its preparation so that just the step under test is compared. The ends keep
 * their direction, so a selection made backwards reads back with the larger index first.
 */
#include "text/textselection.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Range = std::pair<int, int>;

// A selection that records the ranges it repaints, in the order it asks.
struct SelectionWithRepaints
{
    std::vector<Range> repainted;
    // The callback captures this fixture's address, so the fixture must not be copied or moved.
    TextSelection selection {[this](int start, int end) { repainted.emplace_back(start, end); }};
};

TEST(TextSelection, ChangeRepaintsOnlyWhatChanged)
{
    struct Row
    {
        const char *name;
        std::optional<Range> before;
        Range after;
        std::vector<Range> repainted;
        Range stored;
    };
    const std::vector<Row> rows = {
        {"first selection", std::nullopt, {7, 3}, {{3, 7}}, {7, 3}},
        // Nothing changed on screen: the ends keep the order they had.
        {"same ends, other order", Range {2, 6}, {6, 2}, {}, {2, 6}},
        {"right end grows", Range {2, 6}, {2, 9}, {{6, 9}}, {2, 9}},
        {"right end shrinks", Range {2, 6}, {4, 2}, {{4, 6}}, {4, 2}},
        {"left end moves", Range {2, 6}, {6, 0}, {{0, 2}}, {6, 0}},
        {"both ends move, overlapping", Range {2, 6}, {4, 8}, {{2, 8}}, {4, 8}},
        {"both ends move, apart", Range {2, 4}, {6, 9}, {{2, 4}, {6, 9}}, {6, 9}},
        {"both ends move, touching", Range {2, 4}, {4, 9}, {{2, 4}, {4, 9}}, {4, 9}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SelectionWithRepaints fixture;
        if (row.before)
            fixture.selection.set(row.before->first, row.before->second);
        // Setting the earlier selection repainted too; those ranges are not part of the row.
        fixture.repainted.clear();
        fixture.selection.set(row.after.first, row.after.second);
        EXPECT_EQ(fixture.repainted, row.repainted);
        EXPECT_EQ(fixture.selection.range(), row.stored);
    }
}

TEST(TextSelection, ClearRepaintsTheSelectionOnce)
{
    SelectionWithRepaints fixture;
    fixture.selection.clear();
    EXPECT_TRUE(fixture.repainted.empty());

    fixture.selection.set(5, 1);
    fixture.repainted.clear();
    fixture.selection.clear();
    // Clearing passes the ends in their stored order, while a first set(7, 3) asks for the sorted
    // range 3 to 7.
    EXPECT_EQ(fixture.repainted, (std::vector<Range> {{5, 1}}));
    EXPECT_FALSE(fixture.selection.isActive());
}

TEST(TextSelection, EditsBehindTheSelectionNeitherMoveNorRepaintIt)
{
    SelectionWithRepaints fixture;
    fixture.selection.set(2, 5);
    fixture.repainted.clear();
    // Position 6 lies past the end at 5, so neither adding nor removing three characters there
    // shifts an end.
    fixture.selection.adjust(6, 3);
    fixture.selection.adjust(6, -3);
    EXPECT_TRUE(fixture.repainted.empty());
    EXPECT_EQ(fixture.selection.range(), Range(2, 5));

    // An edit in it repaints the old extent and keeps the order of the ends.
    fixture.selection.clear();
    // Cleared first, because set(5, 2) over the same ends in the other order would keep (2, 5).
    fixture.selection.set(5, 2);
    fixture.repainted.clear();
    fixture.selection.adjust(0, 2);
    EXPECT_EQ(fixture.repainted, (std::vector<Range> {{5, 2}}));
    // Both ends lie behind position 0 and move by two: 5 to 7 and 2 to 4.
    EXPECT_EQ(fixture.selection.range(), Range(7, 4));
}

} // namespace
