/*
 * Checks the markers in front of list paragraphs: how the numbers run across levels and styles,
 * and how a number is written at each level. The number of a paragraph is kept in the userState of
 * its layout block, and the marker text is worked out from the paragraph's style and that number.
 * The fixture types all paragraphs in one insertion, styles them one after another and then reads
 * a marker for each block, so a wrong count shows up as a wrong string.
 */
#include "text/scenetextitem-test-support.h"
#include "text/textlistmarkers.h"

#include <QTextBlock>

#include <string>
#include <vector>

namespace {

using scene::ParagraphStyle;

ParagraphStyle numbered(int level)
{
    return ParagraphStyle::numberedList().withIndentLevel(level);
}

ParagraphStyle bullet(int level)
{
    return ParagraphStyle::bulletpoint().withIndentLevel(level);
}

class ListMarkerTest : public SceneTextItemTest
{
protected:
    // One paragraph per style, each holding one letter, styled in text order.
    void makeParagraphs(const std::vector<ParagraphStyle> &styles)
    {
        QString text;
        for (std::size_t i = 0; i < styles.size(); ++i)
            text += i == 0 ? QStringLiteral("p") : QStringLiteral("\np");
        insert(0, text);
        // Each paragraph is one letter and, except for the last, a line feed, so paragraph i
        // starts at position 2 * i: the third starts at 4.
        for (std::size_t i = 0; i < styles.size(); ++i)
            setStyle(static_cast<int>(2 * i), styles[i]);
    }

    // Walks the blocks in order and adds an entry for each, with an empty string where a paragraph
    // has no marker, so list indices match paragraph numbers.
    QStringList markers()
    {
        QStringList texts;
        for (QTextBlock block = layout().begin(); block.isValid(); block = block.next())
            texts << TextListMarkers::markerText(item->paragraphStyleOfBlock(block),
                                                 block.userState());
        return texts;
    }
};

TEST_F(ListMarkerTest, NumbersFollowLevelsAndRestartRules)
{
    struct Row
    {
        std::string name;
        std::vector<ParagraphStyle> styles;
        QStringList markers;
    };
    const QString dot(QChar(0x2022));
    // Deeper items leave the count of their parent alone, but an item of a shallower level resets
    // the deeper ones: after "2." the next level-1 item is "a." again. A plain paragraph or a
    // bullet at the same level also makes the next number start at 1.
    const std::vector<Row> rows {
        {"decimal at level 0", {numbered(0), numbered(0), numbered(0)}, {"1.", "2.", "3."}},
        {"letters at level 1", {numbered(1), numbered(1), numbered(1)}, {"a.", "b.", "c."}},
        {"roman at level 2", {numbered(2), numbered(2), numbered(2)}, {"i.", "ii.", "iii."}},
        {"a deeper list does not interrupt its parent",
         {numbered(0), numbered(1), numbered(1), numbered(0)},
         {"1.", "a.", "b.", "2."}},
        {"a level-1 list restarts after each level-0 item",
         {numbered(0), numbered(1), numbered(1), numbered(0), numbered(1)},
         {"1.", "a.", "b.", "2.", "a."}},
        {"a shallower item ends the deeper list",
         {numbered(1), numbered(0), numbered(1)},
         {"a.", "1.", "a."}},
        {"a plain paragraph restarts the count",
         {numbered(0), ParagraphStyle::paragraph(), numbered(0)},
         {"1.", "", "1."}},
        {"a bullet restarts the count", {numbered(0), bullet(0), numbered(0)}, {"1.", dot, "1."}},
        {"bullets by level", {bullet(0), bullet(1), bullet(2)}, {dot, QString(QChar(0x25E6)), "-"}},
        {"checkboxes carry no text marker",
         {ParagraphStyle::checkboxUnchecked(), ParagraphStyle::checkboxChecked()},
         {"", ""}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Empties the text again, since markers() reads the whole layout and would also list the
        // paragraphs of earlier rows.
        SetUp();
        makeParagraphs(row.styles);
        EXPECT_EQ(markers(), row.markers);
    }
}

TEST_F(ListMarkerTest, RestylingAParagraphRenumbersTheParagraphsAfterIt)
{
    makeParagraphs({numbered(0), ParagraphStyle::paragraph(), numbered(0), numbered(0)});
    ASSERT_EQ(markers(), (QStringList {"1.", "", "1.", "2."}));
    // Position 2 is the second paragraph. Only that one is restyled, yet the two behind it must go
    // from 1 and 2 to 3 and 4, because the plain paragraph no longer splits the list. Turning it
    // into a bullet splits the list again.
    setStyle(2, numbered(0));
    EXPECT_EQ(markers(), (QStringList {"1.", "2.", "3.", "4."}));
    setStyle(2, bullet(0));
    EXPECT_EQ(markers(), (QStringList {"1.", QString(QChar(0x2022)), "1.", "2."}));
}

TEST_F(ListMarkerTest, TheThousandthItemStartsAgainAtOne)
{
    makeParagraphs({numbered(0), numbered(0), numbered(0)});
    // Set the count just below the limit instead of typing 998 paragraphs.
    layout().firstBlock().setUserState(998);
    // The argument is a text position, here the start of the second paragraph. Renumbering goes on
    // from the 998 stored in the block before it, so that value stays, and the next two paragraphs
    // get 999 and 1.
    TextListMarkers(layout(), item->formats()).renumber(2);
    EXPECT_EQ(markers(), (QStringList {"998.", "999.", "1."}));
}

TEST_F(ListMarkerTest, EachLevelWritesItsKindInLowerCase)
{
    struct Row
    {
        int level;
        int number;
        QString text;
    };
    // Letters have no zero digit, so 27 follows z as aa, and 1994 is m, cm, xc, iv. A number below
    // 1 gives no marker at all, not even the full stop.
    const std::vector<Row> rows {
        {0, 999, "999."}, {1, 27, "aa."}, {2, 1994, "mcmxciv."}, {0, 0, ""}, {1, -1, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "level " << row.level << ", " << row.number);
        EXPECT_EQ(TextListMarkers::markerText(numbered(row.level), row.number), row.text);
    }
}

} // namespace
