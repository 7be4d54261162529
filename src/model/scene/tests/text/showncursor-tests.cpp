/*
 * Checks how the shown cursor moves, what it repaints and when it reports a new text height. It
 * works on the cursor, selection and typing style held by the fixture, so the tests read results
 * from those and from what its two callbacks wrote down. The tests bring the cursor to a start
 * state, call forget() to drop what that caused, then act and check.
 */
#include "text/showncursor.h"
#include "text/textparts-test-support.h"
#include "text/typingstyle.h"

#include "scene/text/textformats.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

namespace CharacterStyle = scene::CharacterStyle;

// A shown cursor over "abc def" and "ghi", with the areas it marks dirty and the height
// changes it reports written down.
struct ShownCursorFixture : TextParts
{
    // "abc def" fills positions 0 to 6, the paragraph break is 7 and "ghi" fills 8 to 10. Position
    // 11 is therefore the end of the text, where the tests put pending lines.
    ShownCursorFixture()
    {
        QTextCursor text(&document);
        text.insertText(QStringLiteral("abc def"));
        text.insertBlock();
        text.insertText(QStringLiteral("ghi"));
    }

    // Has to run between preparing and acting, or the repaints of the preparation are counted as
    // well.
    void forget()
    {
        dirty.clear();
        heightChanges = 0;
    }

    TypingStyle typingStyle;
    std::vector<QRectF> dirty;
    int heightChanges = 0;
    // Comes last because members are built in order: it is handed typingStyle, and its callbacks
    // write to dirty and heightChanges.
    ShownCursor shown {document,
                       cursor,
                       selection,
                       geometry,
                       composition,
                       typingStyle,
                       [this](const QRectF &area) { dirty.push_back(area); },
                       [this] { ++heightChanges; }};
};

// A cursor placed repaints where it was and where it goes, and the text's height is asked
// again only when the pending lines below it change.
TEST(ShownCursor, PlacingRepaintsBothPlacesAndReportsNewPendingLines)
{
    struct Row
    {
        const char *name;
        // Both pairs hold an index and a number of pending lines; index -1 stands for no cursor.
        std::pair<int, int> from;
        std::pair<int, int> to;
        std::size_t areas;
        int heightChanges;
    };
    // Two areas are expected when there is both an old and a new place, one when either is
    // missing. Going from two pending lines to none is still a single height change.
    const std::vector<Row> rows = {
        {"first place", {-1, 0}, {2, 0}, 1, 0},
        {"along a line", {2, 0}, {5, 0}, 2, 0},
        {"to the next paragraph", {2, 0}, {9, 0}, 2, 0},
        {"onto a pending line", {11, 0}, {11, 1}, 2, 1},
        {"off the pending lines", {11, 2}, {3, 0}, 2, 1},
        {"taken away", {5, 0}, {-1, 0}, 1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ShownCursorFixture f;
        f.cursor.setVisible(true);
        f.shown.place(row.from.first, row.from.second);
        f.forget();
        // Set at the old index after the first placing, so that the second placing is what has to
        // drop it.
        f.typingStyle.set(row.from.first, CharacterStyle::Bold);

        f.shown.place(row.to.first, row.to.second);
        EXPECT_EQ(f.cursor.index(), row.to.first);
        EXPECT_EQ(f.cursor.pendingLines(), row.to.second);
        EXPECT_EQ(f.dirty.size(), row.areas);
        for (const QRectF &area : f.dirty)
            EXPECT_FALSE(area.isEmpty());
        EXPECT_EQ(f.heightChanges, row.heightChanges);
        // Typing styles hold only where they were set.
        EXPECT_EQ(f.typingStyle.at(row.from.first).value_or(CharacterStyle::None),
                  TypingStyle::Types(CharacterStyle::None));
    }
}

// An edit moves the selection when there is one, else a cursor behind it; an edit at or after
// the cursor leaves it where it is.
TEST(ShownCursor, AnEditMovesTheSelectionOrACursorBehindIt)
{
    struct Row
    {
        const char *name;
        std::optional<std::pair<int, int>> selection;
        // The place and size of the edit: a positive delta is text typed, a negative one text
        // removed.
        int index;
        int delta;
        int cursor;
        std::optional<std::pair<int, int>> selected;
        bool repainted;
    };
    // The cursor starts at 5 in all rows. An edit at 1 moves it to 5 + 3 = 8 or 5 - 2 = 3, while
    // an edit at 5 is not before it and leaves it. With the selection from 4 to 6, the range moves
    // to 6 and 8 and the cursor stays.
    const std::vector<Row> rows = {
        {"typed before the cursor", std::nullopt, 1, 3, 8, std::nullopt, true},
        {"removed before the cursor", std::nullopt, 1, -2, 3, std::nullopt, true},
        {"typed at the cursor", std::nullopt, 5, 3, 5, std::nullopt, false},
        {"typed after the cursor", std::nullopt, 7, 3, 5, std::nullopt, false},
        {"typed before a selection", std::pair {4, 6}, 1, 2, 5, std::pair {6, 8}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ShownCursorFixture f;
        f.cursor.setVisible(true);
        f.shown.place(5, 0);
        if (row.selection)
            f.selection.set(row.selection->first, row.selection->second);
        f.forget();

        f.shown.moveOverEdit(row.index, row.delta);
        EXPECT_EQ(f.cursor.index(), row.cursor);
        EXPECT_EQ(f.selection.range(), row.selected);
        EXPECT_EQ(!f.dirty.empty(), row.repainted);
    }
}

TEST(ShownCursor, APendingLineGoesOneAtATimeAndNoneBelowNone)
{
    ShownCursorFixture f;
    f.cursor.setVisible(true);
    f.shown.place(11, 2);
    f.forget();

    // One line goes, 2 to 1, with one height report and two areas: the old place and the new.
    f.shown.removePendingLine();
    EXPECT_EQ(f.cursor.pendingLines(), 1);
    EXPECT_EQ(f.heightChanges, 1);
    EXPECT_EQ(f.dirty.size(), 2u);

    f.shown.removePendingLine();
    // Drops what the second removal reported, so the checks below judge the third call alone,
    // which finds no pending line left.
    f.forget();
    EXPECT_EQ(f.cursor.pendingLines(), 0);
    f.shown.removePendingLine();
    EXPECT_EQ(f.cursor.pendingLines(), 0);
    EXPECT_EQ(f.heightChanges, 0);
    EXPECT_TRUE(f.dirty.empty());
}

TEST(ShownCursor, ShowingItRepaintsOnlyAChange)
{
    ShownCursorFixture f;
    f.shown.place(2, 0);
    f.shown.setVisible(true);
    f.forget();
    // Already visible, so this must not repaint. Hiding it afterwards is a change and repaints its
    // one place.
    f.shown.setVisible(true);
    EXPECT_TRUE(f.dirty.empty());
    f.shown.setVisible(false);
    EXPECT_FALSE(f.cursor.isVisible());
    EXPECT_EQ(f.dirty.size(), 1u);
}

} // namespace
