/*
 * Tells a TextComposition about edits and preedit text and reads the effect back from the layout
 * of a one-paragraph document. The underline of the compose range and the preedit area both live
 * in that layout, not in the text, so the tests look at its format ranges and preedit position. A
 * counter behind the repaint callback shows whether a call asked for a new picture. Edits are
 * reported by position and length alone; the tests leave the document's twelve characters as they
 * are.
 */
#include "text/textcomposition.h"

#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A composition over a one-paragraph document, counting the areas it asks to repaint.
struct CompositionFixture
{
    CompositionFixture() { document.setPlainText(QStringLiteral("abcdefghijkl")); }

    QList<QTextLayout::FormatRange> formats() const
    {
        return document.firstBlock().layout()->formats();
    }

    QTextDocument document;
    int repaints = 0;
    // Declared last, so that the document and the counter it refers to exist before it and outlive
    // it.
    TextComposition composition {document, [this](const QRectF &) { ++repaints; }};
};

TEST(TextComposition, ComposeRangeFollowsEdits)
{
    struct Row
    {
        const char *name;
        int at;
        int delta;
        int start;
        int length;
    };
    // The range covers 4 to 8 before each edit. Removing 5 characters from 2 takes two in front of
    // it and three of its own, which leaves start 2 and length 2. Text inserted at either edge
    // joins the range: two more at 4 or at 9 give length 7.
    const std::vector<Row> rows = {
        {"insert in front", 2, 1, 5, 5},
        {"insert at its start", 4, 2, 4, 7},
        {"insert at its end", 9, 2, 4, 7},
        {"insert behind", 10, 2, 4, 5},
        {"remove in front", 0, -1, 3, 5},
        {"remove up to its start", 1, -3, 1, 5},
        {"remove over its start", 2, -5, 2, 2},
        {"remove inside", 6, -1, 4, 4},
        {"remove over its end", 7, -4, 4, 3},
        {"remove all of it and more", 3, -8, 3, 0},
        {"remove behind", 10, -2, 4, 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CompositionFixture fixture;
        fixture.composition.setComposeRange(4, 5);
        // Taken after setComposeRange, so that repaints for setting the range are not credited to
        // the edit.
        const int repaintsBefore = fixture.repaints;
        if (row.delta > 0)
            fixture.composition.textInserted(row.at, row.delta);
        else
            fixture.composition.textRemoved(row.at, -row.delta);
        EXPECT_EQ(fixture.composition.composeStart(), row.start);
        EXPECT_EQ(fixture.composition.composeLength(), row.length);
        // An edit that leaves the range alone repaints nothing; a moved underline is
        // repainted.
        if (row.start == 4 && row.length == 5) {
            EXPECT_EQ(fixture.repaints, repaintsBefore);
        } else if (row.length > 0) {
            EXPECT_GT(fixture.repaints, repaintsBefore);
        }
        const QList<QTextLayout::FormatRange> formats = fixture.formats();
        if (row.length > 0) {
            // An assertion, because front() on an empty list is undefined.
            ASSERT_EQ(formats.size(), 1);
            EXPECT_EQ(formats.front().start, row.start);
            EXPECT_EQ(formats.front().length, row.length);
            EXPECT_TRUE(formats.front().format.fontUnderline());
        } else {
            EXPECT_TRUE(formats.isEmpty());
        }
    }
}

TEST(TextComposition, EditsWithoutAComposeRangeLeaveTheLayoutAlone)
{
    CompositionFixture fixture;
    QTextCharFormat mark;
    mark.setFontItalic(true);
    // A format the composition did not set has to survive, as no range is there to be redrawn.
    fixture.document.firstBlock().layout()->setFormats({{0, 2, mark}});
    fixture.composition.textInserted(0, 3);
    fixture.composition.textRemoved(0, 3);
    EXPECT_EQ(fixture.composition.composeStart(), -1);
    EXPECT_EQ(fixture.formats().size(), 1);
    EXPECT_EQ(fixture.repaints, 0);
}

TEST(TextComposition, PreeditAnswersWhetherTheCursorShows)
{
    struct Row
    {
        const char *name;
        int index;
        std::optional<int> cursor;
        std::optional<bool> shown;
        int offset;
    };
    // Without a cursor the offset falls behind all three letters of "xyz". Index 40 lies past the
    // text, so there is no answer, no repaint and no preedit area.
    const std::vector<Row> rows = {
        {"the input method places the cursor", 2, 1, true, 1},
        {"no cursor: it stands behind the preedit text", 2, std::nullopt, false, 3},
        {"outside the document", 40, 1, std::nullopt, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        CompositionFixture fixture;
        QTextCharFormat typing;
        typing.setFontWeight(700);
        EXPECT_EQ(fixture.composition.showPreedit(row.index, QStringLiteral("xyz"), {},
                                                  row.cursor, typing),
                  row.shown);
        EXPECT_EQ(fixture.composition.preeditCursorOffset(), row.offset);
        EXPECT_EQ(fixture.repaints, row.shown.has_value() ? 1 : 0);
        const QTextLayout *layout = fixture.document.firstBlock().layout();
        if (row.shown.has_value()) {
            EXPECT_EQ(layout->preeditAreaPosition(), row.index);
            ASSERT_EQ(fixture.formats().size(), 1);
            EXPECT_EQ(fixture.formats().front().format.fontWeight(), 700);
        } else {
            EXPECT_EQ(layout->preeditAreaPosition(), -1);
        }
    }
}

} // namespace
