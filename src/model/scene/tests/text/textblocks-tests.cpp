#include "text/textblocks.h"

#include "scene/text/textformats.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

namespace CharacterStyle = scene::CharacterStyle;
using scene::ParagraphStyle;
using Styles = TextBlocks::Styles;

// "ab cd", an empty paragraph and "efg": positions 0-4 and the separator at 5, the empty
// paragraph's separator at 6, then 7-9 and the text's end at 10.
struct BlocksFixture
{
    BlocksFixture()
    {
        QTextCursor cursor(&document);
        cursor.insertText(QStringLiteral("ab cd"));
        cursor.insertBlock();
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("efg"));
    }

    // Gives [start, end) the weight and slant.
    void format(int start, int end, QFont::Weight weight, bool italic = false)
    {
        QTextCursor cursor(&document);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontWeight(weight);
        format.setFontItalic(italic);
        cursor.mergeCharFormat(format);
    }

    QTextDocument document;
    TextFormats formats;
    TextBlocks blocks {document, formats};
};

TEST(TextBlocks, ParagraphsAroundAPositionUpToTheTextsEnds)
{
    struct Row
    {
        int position;
        std::optional<int> block;
        std::optional<int> next;
        std::optional<int> previous;
        bool start;
        bool empty;
    };
    const std::vector<Row> rows = {
        {0, 0, 6, std::nullopt, true, false},
        {3, 0, 6, std::nullopt, false, false},
        // A paragraph's separator is its own.
        {5, 0, 6, std::nullopt, false, false},
        {6, 6, 7, 0, true, true},
        {7, 7, std::nullopt, 6, true, false},
        {10, 7, std::nullopt, 6, false, false},
    };
    BlocksFixture f;
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "position " << row.position);
        EXPECT_EQ(f.blocks.blockPosition(row.position), row.block);
        EXPECT_EQ(f.blocks.nextBlockPosition(row.position), row.next);
        EXPECT_EQ(f.blocks.previousBlockPosition(row.position), row.previous);
        EXPECT_EQ(f.blocks.isBlockStart(row.position), row.start);
        EXPECT_EQ(f.blocks.isEmptyBlock(row.position), row.empty);
    }
}

TEST(TextBlocks, TheParagraphsARangeTouchesIncludeTheOneAtItsEnd)
{
    struct Row
    {
        int position;
        int length;
        std::vector<int> starts;
    };
    const std::vector<Row> rows = {
        {1, 2, {0}},
        {0, 0, {0}},
        // Up to the separator of the first paragraph, then just past it.
        {3, 2, {0}},
        {3, 3, {0, 6}},
        {3, 4, {0, 6, 7}},
        {6, 0, {6}},
        {7, 3, {7}},
    };
    BlocksFixture f;
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.position << " + " << row.length);
        EXPECT_EQ(f.blocks.blockPositions(row.position, row.length), row.starts);
    }
}

TEST(TextBlocks, TextAndWordsStayInTheirParagraphs)
{
    BlocksFixture f;
    // Paragraph breaks are line feeds, as the clipboard and the recognizer take them.
    EXPECT_EQ(f.blocks.textAt(3, 5), QStringLiteral("cd\n\ne"));
    EXPECT_EQ(f.blocks.textAt(0, 10), QStringLiteral("ab cd\n\nefg"));
    EXPECT_EQ(f.blocks.blockText(4), QStringLiteral("ab cd"));
    EXPECT_EQ(f.blocks.blockText(6), QString());

    struct Row
    {
        int position;
        QString word;
    };
    const std::vector<Row> rows = {
        {2, QStringLiteral("ab")},
        {3, QString()},
        {5, QStringLiteral("cd")},
        {4, QStringLiteral("c")},
        {6, QString()},
        {7, QString()},
        {9, QStringLiteral("ef")},
        {10, QStringLiteral("efg")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "word before " << row.position);
        EXPECT_EQ(f.blocks.wordBefore(row.position), row.word);
    }
}

// The styles of a range are those of its letters: a paragraph break between two bold words
// leaves the range bold, and a heading set in a heavier weight is bold only above it.
TEST(TextBlocks, TheStylesOfARangeAreThoseOfItsLetters)
{
    struct Row
    {
        const char *name;
        int position;
        int length;
        Styles fully;
        Styles partially;
    };
    const std::vector<Row> rows = {
        {"plain letters", 0, 2, CharacterStyle::None, CharacterStyle::None},
        {"bold across a paragraph break", 4, 4, CharacterStyle::Bold, CharacterStyle::Bold},
        {"bold beside plain", 2, 3, CharacterStyle::None, CharacterStyle::Bold},
        {"bold and italic letters", 7, 2, CharacterStyle::Bold,
         CharacterStyle::Bold | CharacterStyle::Italic},
        {"an empty range", 3, 0, CharacterStyle::None, CharacterStyle::None},
        {"past the end", 9, 5, CharacterStyle::None, CharacterStyle::None},
    };
    BlocksFixture f;
    f.format(3, 5, QFont::Bold);
    f.format(7, 9, QFont::Bold);
    f.format(8, 9, QFont::Bold, true);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto [fully, partially] = f.blocks.stylesInRange(row.position, row.length);
        EXPECT_EQ(fully, row.fully);
        EXPECT_EQ(partially, row.partially);
    }
}

TEST(TextBlocks, BoldIsCountedFromTheWeightOfTheParagraphsStyle)
{
    BlocksFixture f;
    f.formats = defaultTextFormats();
    QTextCursor cursor(&f.document);
    cursor.setPosition(8);
    applyParagraphStyle(f.formats, cursor, ParagraphStyle::subheading2());
    f.format(0, 2, QFont::Bold);
    f.format(7, 8, QFont::Bold);
    f.format(8, 9, QFont::ExtraBold);
    EXPECT_EQ(f.blocks.formatStylesAt(1), Styles(CharacterStyle::Bold));
    // The subheading is set in a medium weight: a bold one is its own weight, not bold.
    EXPECT_EQ(f.blocks.formatStylesAt(8), Styles(CharacterStyle::None));
    EXPECT_EQ(f.blocks.formatStylesAt(9), Styles(CharacterStyle::Bold));
    EXPECT_EQ(f.blocks.boldWeightAt(8), QFont::ExtraBold);
    EXPECT_EQ(f.blocks.boldWeightAt(1), QFont::Bold);
}

} // namespace
