/*
 * Checks the tables behind paragraph styles and the way a style is stored in a document and read
 * back. The first tests look at values alone: fonts, margins, line heights, list markers, and how
 * a character format translates into bold, italic and link. The block tests write styles to a
 * three-block document with applyParagraphStyle and read them with paragraphStyleOf. A style is
 * kept twice, as formats and as a ParagraphStyleUserData record on the block, and the last tests
 * give blocks formats without a record to show what can be recovered from them alone.
 */
#include "scene/text/textformats.h"
#include "text/pagefonts-test-support.h"

#include <QBrush>
#include <QColor>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using scene::ParagraphStyle;
using Type = ParagraphStyle::Type;
namespace CharacterStyle = scene::CharacterStyle;

class TextFormatsTest : public ::testing::Test
{
protected:
    // Runs once for each suite, the derived one included, and before its first test. Without the
    // fonts Qt would substitute another family, and the heights measured here would belong to that
    // one.
    static void SetUpTestSuite() { ensureTextFontsLoaded(); }

    // Ascent plus descent without the leading. Measuring it keeps the expected line heights free
    // of numbers that belong to a particular font file.
    static double fontHeight(const QFont &font) { return QFontMetricsF(font).height(); }
};

TEST_F(TextFormatsTest, FontsOfTheStyles)
{
    struct Row
    {
        const char *name;
        ParagraphStyle style;
        QLatin1String family;
        int pixelSize;
        int weight;
        bool strikeOut;
    };
    // Strikeout goes with a box that is checked or implicitly checked, but not with a partially
    // checked one. Styles without a font of their own get the paragraph's: sans, 32 pixels, weight
    // 400.
    const std::vector<Row> rows = {
        {"paragraph", ParagraphStyle::paragraph(), kTextSansFamily, 32, 400, false},
        {"title", ParagraphStyle::title(), kTextSerifFamily, 64, 300, false},
        {"subheading", ParagraphStyle::subheading(), kTextSerifFamily, 46, 400, false},
        {"subheading 2", ParagraphStyle::subheading2(), kTextSansFamily, 36, 500, false},
        {"bullet", ParagraphStyle::bulletpoint(), kTextSansFamily, 32, 400, false},
        {"checked", ParagraphStyle::checkboxCheckedIndented(), kTextSansFamily, 32, 400, true},
        {"implicitly checked", ParagraphStyle::checkboxUnchecked().withImplicitlyChecked(),
         kTextSansFamily, 32, 400, true},
        {"partially checked", ParagraphStyle::checkboxUnchecked().withPartiallyChecked(),
         kTextSansFamily, 32, 400, false},
        {"image block", ParagraphStyle::imageBlock(), kTextSansFamily, 32, 400, false},
        // Fonts compare whole styles: an indented title is not the title.
        {"indented title", ParagraphStyle::title().withIndentLevel(1), kTextSansFamily, 32, 400,
         false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QFont font = fontForStyle(row.style);
        EXPECT_EQ(font.families(), QStringList {row.family});
        EXPECT_EQ(font.pixelSize(), row.pixelSize);
        EXPECT_EQ(font.weight(), row.weight);
        EXPECT_EQ(fontWeightForStyle(row.style), row.weight);
        EXPECT_EQ(font.strikeOut(), row.strikeOut);
        EXPECT_EQ(font.hintingPreference(), QFont::PreferNoHinting);
        EXPECT_FALSE(font.italic());
        // The checks above see only what was requested and would pass without the font. QFontInfo
        // names the family that Qt really resolved.
        EXPECT_EQ(QFontInfo(font).family(), row.family);
    }
}

TEST_F(TextFormatsTest, BlockFormatsAndLineHeights)
{
    const TextFormats formats = defaultTextFormats();
    struct Row
    {
        const char *name;
        ParagraphStyle style;
        // The style whose font sets the line height. It differs from the row's own where
        // fontForStyle and the formats disagree: an indented title gets the paragraph's font from
        // fontForStyle but the title's height here.
        ParagraphStyle fontStyle;
        double lineDistance; // 0: a single line
        double topMargin;
        int headingLevel;
        double extraHeight; // added to the font height
    };
    const double paragraphHeight = fontHeight(fontForStyle(ParagraphStyle::paragraph()));
    // What lineHeight adds depends on the entry. Headings add their top margin, so a title is its
    // font height plus 88. The image block adds its line distance and its margin, 20 + 24. A
    // paragraph adds neither its fifth of the font height nor its margin of 24, and list items and
    // the type -1 follow the paragraph.
    const std::vector<Row> rows = {
        {"paragraph", ParagraphStyle::paragraph(), ParagraphStyle::paragraph(),
         0.2 * paragraphHeight, 24, 0, 0},
        {"title", ParagraphStyle::title(), ParagraphStyle::title(), 0, 88, 1, 88},
        {"subheading", ParagraphStyle::subheading(), ParagraphStyle::subheading(), 0, 56, 2, 56},
        {"subheading 2", ParagraphStyle::subheading2(), ParagraphStyle::subheading2(), 0, 40, 3,
         40},
        {"image block", ParagraphStyle::imageBlock(), ParagraphStyle::paragraph(), 20, 24, 0,
         20 + 24},
        // Text entries go by font size, so an indented title is laid out as a title.
        {"indented title", ParagraphStyle::title().withIndentLevel(2), ParagraphStyle::title(), 0,
         88, 1, 88},
        {"bullet", ParagraphStyle::bulletpoint(), ParagraphStyle::paragraph(),
         0.2 * paragraphHeight, 24, 0, 0},
        {"numbered", ParagraphStyle::numberedListIndented(), ParagraphStyle::paragraph(),
         0.2 * paragraphHeight, 24, 0, 0},
        {"no style", ParagraphStyle(static_cast<Type>(-1)), ParagraphStyle::paragraph(),
         0.2 * paragraphHeight, 24, 0, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QTextBlockFormat block = formats.blockFormat(row.style);
        if (row.lineDistance == 0) {
            // A single line means that the properties are absent. Formats are compared property by
            // property, so a stored 0 would make two otherwise equal formats differ.
            EXPECT_FALSE(block.hasProperty(QTextFormat::LineHeight));
            EXPECT_FALSE(block.hasProperty(QTextFormat::LineHeightType));
        } else {
            EXPECT_DOUBLE_EQ(block.doubleProperty(QTextFormat::LineHeight), row.lineDistance);
            EXPECT_EQ(block.intProperty(QTextFormat::LineHeightType),
                      QTextBlockFormat::LineDistanceHeight);
        }
        EXPECT_DOUBLE_EQ(block.doubleProperty(QTextFormat::BlockTopMargin), row.topMargin);
        EXPECT_EQ(block.intProperty(QTextFormat::HeadingLevel), row.headingLevel);
        // The shared entries carry no indent; applyParagraphStyle adds it for the block that it
        // formats.
        EXPECT_FALSE(block.hasProperty(QTextFormat::BlockIndent));
        EXPECT_DOUBLE_EQ(formats.lineHeight(row.style),
                         fontHeight(fontForStyle(row.fontStyle)) + row.extraHeight);
    }
}

TEST_F(TextFormatsTest, CharacterFormatsAndMarkers)
{
    const TextFormats formats = defaultTextFormats();
    struct Row
    {
        const char *name;
        ParagraphStyle style;
        ParagraphStyle fontStyle;
        int marker; // 0: none
    };
    const ParagraphStyle box = ParagraphStyle::checkboxUnchecked();
    // A marker tells the kinds of list item apart but not their details. An unchecked box keeps 5
    // at indent level 2, a partially checked one also has 5, and an implicitly checked one shares
    // 6 with a checked one. The exact style therefore cannot be recovered from the marker.
    const std::vector<Row> rows = {
        {"paragraph", ParagraphStyle::paragraph(), ParagraphStyle::paragraph(), 0},
        {"title", ParagraphStyle::title(), ParagraphStyle::title(), 0},
        {"subheading", ParagraphStyle::subheading(), ParagraphStyle::subheading(), 0},
        {"subheading 2", ParagraphStyle::subheading2(), ParagraphStyle::subheading2(), 0},
        {"image block", ParagraphStyle::imageBlock(), ParagraphStyle::paragraph(), 0},
        {"bullet", ParagraphStyle::bulletpointIndented(), ParagraphStyle::bulletpoint(), 3},
        {"unchecked", box.withIndentLevel(2), box, 5},
        {"partially checked", box.withPartiallyChecked(), box, 5},
        {"checked", box.withChecked(), ParagraphStyle::checkboxChecked(), 6},
        {"implicitly checked", box.withImplicitlyChecked(), ParagraphStyle::checkboxChecked(), 6},
        {"numbered", ParagraphStyle::numberedListIndented(), ParagraphStyle::numberedList(), 9},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QTextCharFormat format = formats.charFormat(row.style);
        const QFont expected = fontForStyle(row.fontStyle);
        EXPECT_EQ(format.fontFamilies().toStringList(), expected.families());
        EXPECT_EQ(format.intProperty(QTextFormat::FontPixelSize), expected.pixelSize());
        EXPECT_EQ(format.fontWeight(), expected.weight());
        EXPECT_EQ(format.fontStrikeOut(), expected.strikeOut());
        EXPECT_EQ(format.fontHintingPreference(), QFont::PreferNoHinting);
        // intProperty returns 0 for an absent property too, so its presence is checked separately.
        EXPECT_EQ(format.hasProperty(QTextFormat::UserProperty), row.marker != 0);
        EXPECT_EQ(format.intProperty(QTextFormat::UserProperty), row.marker);
    }
    EXPECT_TRUE(formats.checkboxCheckedMarker.fontStrikeOut());
    EXPECT_FALSE(formats.checkboxUncheckedMarker.fontStrikeOut());
}

TEST_F(TextFormatsTest, BoldWeightsAndCharacterStyles)
{
    // Subheading2 already has weight 500 and becomes bold at 800. The others share 700, although
    // their own weights range from 300 for the title to 400.
    EXPECT_EQ(boldWeightFor(ParagraphStyle::subheading2()), 800);
    EXPECT_EQ(boldWeightFor(ParagraphStyle::paragraph()), 700);
    EXPECT_EQ(boldWeightFor(ParagraphStyle::title()), 700);
    EXPECT_EQ(boldWeightFor(ParagraphStyle::subheading()), 700);

    const auto weighted = [](int weight) {
        QTextCharFormat format;
        format.setFontWeight(weight);
        return format;
    };
    // Underline and target are parameters, so that each can be left out while the anchor flag
    // stays set.
    const auto link = [](bool underline, const QString &href) {
        QTextCharFormat format;
        format.setAnchor(true);
        format.setFontUnderline(underline);
        format.setAnchorHref(href);
        return format;
    };
    QTextCharFormat italic;
    italic.setFontItalic(true);
    QTextCharFormat boldItalicLink = link(true, "https://example.org/");
    // Lies above the threshold of 800 in its row, so weights beyond the threshold have to count as
    // bold as well.
    boldItalicLink.setFontWeight(900);
    boldItalicLink.setFontItalic(true);

    struct Row
    {
        const char *name;
        QTextCharFormat format;
        int boldWeight;
        CharacterStyle::Types expected;
    };
    // Bold starts at the threshold itself: 700 is bold against 700 but not against 800. A format
    // without a weight reads as 400, which is bold against 400 and not against 401. An anchor
    // needs both its underline and a target to be a link.
    const std::vector<Row> rows = {
        {"700 in a subheading 2", weighted(700), 800, CharacterStyle::None},
        {"800 in a subheading 2", weighted(800), 800, CharacterStyle::Bold},
        {"700 in a paragraph", weighted(700), 700, CharacterStyle::Bold},
        {"600 in a paragraph", weighted(600), 700, CharacterStyle::None},
        {"no weight with threshold 400", QTextCharFormat(), 400, CharacterStyle::Bold},
        {"no weight with threshold 401", QTextCharFormat(), 401, CharacterStyle::None},
        {"italic", italic, 700, CharacterStyle::Italic},
        {"link", link(true, "https://example.org/"), 700, CharacterStyle::Link},
        {"underlined anchor without target", link(true, QString()), 700, CharacterStyle::None},
        {"anchor without underline", link(false, "https://example.org/"), 700,
         CharacterStyle::None},
        {"everything", boldItalicLink, 800,
         CharacterStyle::Bold | CharacterStyle::Italic | CharacterStyle::Link},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(characterStyleFromFormat(row.format, row.boldWeight), row.expected);
    }
}

TEST_F(TextFormatsTest, LinkFormatOnAndOff)
{
    // Stands for the text's look without a link; taking the link off brings back the underline and
    // colour found here.
    QTextCharFormat base;
    base.setFontUnderline(false);
    base.setForeground(QColor(10, 20, 30));

    QTextCharFormat format;
    format.setFontWeight(700);
    applyLinkFormat(format, true, base);
    // applyLinkFormat is given no target, so the caller sets it afterwards. Until then the text
    // does not read as a link.
    format.setAnchorHref("https://example.org/");
    EXPECT_EQ(characterStyleFromFormat(format, 700), CharacterStyle::Bold | CharacterStyle::Link);
    // The underline style is stored as a number, where 1 is a single underline and 0 none.
    EXPECT_EQ(format.intProperty(QTextFormat::TextUnderlineStyle), 1);
    EXPECT_EQ(format.foreground(), QBrush(QColor(0, 0, 255)));

    applyLinkFormat(format, false, base);
    EXPECT_EQ(characterStyleFromFormat(format, 700), CharacterStyle::Bold);
    EXPECT_FALSE(format.isAnchor());
    EXPECT_EQ(format.intProperty(QTextFormat::TextUnderlineStyle), 0);
    EXPECT_EQ(format.foreground(), QBrush(QColor(10, 20, 30)));
    // The target is emptied and not removed. When the format is merged into a document, an empty
    // value overwrites the old target, whereas an absent property would leave it in place.
    EXPECT_TRUE(format.hasProperty(QTextFormat::AnchorHref));
    EXPECT_TRUE(format.anchorHref().isEmpty());

    // Taking the link look off restores the base's underline, and a base without a colour
    // leaves no colour behind.
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    // Puts the link look back on, so that the next call has something to take off.
    applyLinkFormat(format, true, base);
    applyLinkFormat(format, false, underlined);
    EXPECT_EQ(format.intProperty(QTextFormat::TextUnderlineStyle), 1);
    EXPECT_EQ(format.foreground().style(), Qt::NoBrush);
}

class TextFormatsBlockTest : public TextFormatsTest
{
protected:
    TextFormatsBlockTest() : formats(defaultTextFormats())
    {
        // The blocks start at positions 0, 6 and 13.
        document.setPlainText("first\nsecond\nthird");
    }

    // Stands at the start of the block without a selection. Blocks count from 0.
    QTextCursor cursorInBlock(int block) { return QTextCursor(document.findBlockByNumber(block)); }

    TextFormats formats;
    QTextDocument document;
};

TEST_F(TextFormatsBlockTest, AppliedStylesReadBackUnchanged)
{
    const ParagraphStyle box = ParagraphStyle::checkboxCheckedIndented();
    const std::vector<ParagraphStyle> styles = {
        ParagraphStyle::paragraph(),
        ParagraphStyle::title(),
        ParagraphStyle::subheading().withIndentLevel(3),
        ParagraphStyle::subheading2(),
        ParagraphStyle::imageBlock(),
        ParagraphStyle::bulletpoint(),
        ParagraphStyle::numberedList().withIndentLevel(2),
        box,
        box.withIndentLevel(2).withImplicitlyChecked(),
        ParagraphStyle::checkboxUnchecked().withPartiallyChecked(),
    };
    for (const ParagraphStyle &style : styles) {
        SCOPED_TRACE(static_cast<int>(style.type()));
        // All styles go onto the same block one after another, so anything a former style left
        // behind would show in the comparisons below.
        QTextCursor cursor = cursorInBlock(1);
        applyParagraphStyle(formats, cursor, style);
        const QTextBlock block = document.findBlockByNumber(1);
        // Details such as implicitly checked at level 2 can come back only from the record, as the
        // formats do not tell them apart from a plain checked box.
        EXPECT_EQ(paragraphStyleOf(formats, block), style);

        QTextBlockFormat expected = formats.blockFormat(style);
        // Setting an indent of 0 would store the property, and the format would no longer equal
        // one that never had it.
        if (style.isVisuallyIndented())
            expected.setIndent(style.visualIndentLevel());
        EXPECT_EQ(block.blockFormat(), expected);
        EXPECT_EQ(block.charFormat(), formats.charFormat(style));
        // A list item is always indented one step beyond its level, so its block format
        // never equals the Paragraph entry that it is built from.
        if (style.isListItem()) {
            EXPECT_NE(block.blockFormat(), formats.paragraph.blockFormat);
        }
    }
}

TEST_F(TextFormatsBlockTest, CheckedIndentedCheckboxGetsIndentMarkerAndRecord)
{
    const ParagraphStyle style = ParagraphStyle::checkboxCheckedIndented();
    QTextCursor cursor = cursorInBlock(0);
    applyParagraphStyle(formats, cursor, style);
    const QTextBlock block = document.firstBlock();
    QTextBlockFormat expected = formats.paragraph.blockFormat;
    // One step for being a list item and one for its indent level of 1.
    expected.setIndent(2);
    EXPECT_EQ(block.blockFormat(), expected);
    EXPECT_EQ(block.charFormat(), formats.checkboxCheckedMarker);
    // userData() returns a pointer to the base class. The cast gives null both when the block has
    // no record and when it has one of another type, so the assertion below covers both.
    const auto *data = dynamic_cast<const ParagraphStyleUserData *>(block.userData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->style, style);
}

TEST_F(TextFormatsBlockTest, StyleFromFormatsWithoutRecord)
{
    struct Row
    {
        const char *name;
        QTextBlockFormat blockFormat;
        QTextCharFormat charFormat;
        ParagraphStyle expected;
    };
    QTextBlockFormat indentedTitle = formats.title.blockFormat;
    indentedTitle.setIndent(1);
    QTextBlockFormat indentedParagraph = formats.paragraph.blockFormat;
    indentedParagraph.setIndent(1);
    // The block format is looked at first. If it equals the entry of a heading or the image block,
    // that decides, even with an empty character format as in the subheading rows. If it equals
    // the paragraph's entry, the marker in the character format chooses the kind of list item. Any
    // difference, such as an indent of 1 on the title's format, leads to a plain paragraph.
    const std::vector<Row> rows = {
        {"paragraph", formats.paragraph.blockFormat, formats.paragraph.charFormat,
         ParagraphStyle::paragraph()},
        {"title", formats.title.blockFormat, formats.title.charFormat, ParagraphStyle::title()},
        {"subheading", formats.subheading.blockFormat, QTextCharFormat(),
         ParagraphStyle::subheading()},
        {"subheading 2", formats.subheading2.blockFormat, QTextCharFormat(),
         ParagraphStyle::subheading2()},
        {"image block", formats.imageBlock.blockFormat, formats.imageBlock.charFormat,
         ParagraphStyle::imageBlock()},
        {"title with an indent", indentedTitle, formats.title.charFormat,
         ParagraphStyle::paragraph()},
        {"bullet marker", formats.paragraph.blockFormat, formats.bulletMarker,
         ParagraphStyle::bulletpoint()},
        {"unchecked marker", formats.paragraph.blockFormat, formats.checkboxUncheckedMarker,
         ParagraphStyle::checkboxUnchecked()},
        {"checked marker", formats.paragraph.blockFormat, formats.checkboxCheckedMarker,
         ParagraphStyle::checkboxChecked()},
        {"numbered marker", formats.paragraph.blockFormat, formats.numberedMarker,
         ParagraphStyle::numberedList()},
        // Once indented, as every applied list item is, the marker no longer decides.
        {"indented checked marker", indentedParagraph, formats.checkboxCheckedMarker,
         ParagraphStyle::paragraph()},
        {"foreign block format", QTextBlockFormat(), formats.bulletMarker,
         ParagraphStyle::paragraph()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(styleFromFormats(formats, row.blockFormat, row.charFormat), row.expected);

        // The formats are set directly and not through applyParagraphStyle, so block 2 gets no
        // record and paragraphStyleOf has to work from the formats. It must then agree with
        // styleFromFormats.
        QTextCursor cursor = cursorInBlock(2);
        cursor.setBlockFormat(row.blockFormat);
        cursor.setBlockCharFormat(row.charFormat);
        EXPECT_EQ(paragraphStyleOf(formats, document.findBlockByNumber(2)), row.expected);
    }
}

TEST_F(TextFormatsBlockTest, SelectionTakesFormatsAndTheCursorBlockTakesTheRecord)
{
    QTextCursor cursor = cursorInBlock(0);
    applyParagraphStyle(formats, cursor, ParagraphStyle::numberedList());
    cursor.setPosition(document.findBlockByNumber(2).position());
    // The anchor stays at 13, the start of block 2, and the position goes back to 8 inside block
    // 1. As the selection runs backwards, it can be seen that the record follows the cursor's
    // position and not the anchor.
    cursor.setPosition(document.findBlockByNumber(1).position() + 2, QTextCursor::KeepAnchor);
    applyParagraphStyle(formats, cursor, ParagraphStyle::title());

    // The record of block 0 is untouched; blocks 1 and 2 both carry the title's formats,
    // and only the block at the cursor's position carries the new record.
    EXPECT_EQ(paragraphStyleOf(formats, document.findBlockByNumber(0)),
              ParagraphStyle::numberedList());
    // Block 2 reads as a title without a record because the title's block format is recognized by
    // itself. An indented list item without a record would read as a paragraph.
    for (int number : {1, 2}) {
        SCOPED_TRACE(number);
        const QTextBlock block = document.findBlockByNumber(number);
        EXPECT_EQ(block.blockFormat(), formats.title.blockFormat);
        EXPECT_EQ(paragraphStyleOf(formats, block), ParagraphStyle::title());
    }
    EXPECT_NE(document.findBlockByNumber(1).userData(), nullptr);
    EXPECT_EQ(document.findBlockByNumber(2).userData(), nullptr);

    // A new style replaces the record.
    cursor = cursorInBlock(1);
    // Shows that the record is really exchanged: with the title's record still there the block
    // would read as a title, and with none its indented format would read as a paragraph.
    applyParagraphStyle(formats, cursor, ParagraphStyle::bulletpointIndented());
    EXPECT_EQ(paragraphStyleOf(formats, document.findBlockByNumber(1)),
              ParagraphStyle::bulletpointIndented());
}

} // namespace
