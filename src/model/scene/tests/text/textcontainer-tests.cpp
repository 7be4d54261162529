/*
 * Parses ranges of a QTextDocument with TextContainer::parseBlock and compares the paragraphs,
 * text and image runs and link payloads that come out. The plain tests describe a document as
 * pieces, which fill writes and parsePlain reads; viewOf then reduces the container to values that
 * compare and print easily. The image tests take the text, its layout and the image table from
 * InlineImageFixture, as an image run is put together from these. Log records are captured around
 * the parse, because a message that appears or fails to appear is part of the expected result.
 */
#include "text/sceneinlineimage-test-support.h"

#include "scene/text/textcontainer.h"
#include "scene/text/textformats.h"

#include "testsupport/category-log.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using scene::CharacterStyle::Bold;
using scene::CharacterStyle::Italic;
using scene::CharacterStyle::Link;
using scene::CharacterStyle::None;
using Container = scene::TextContainer;

// A text run as (text, styles), an image run as ("<image>", name or empty).
struct RunView
{
    QString text;
    scene::CharacterStyle::Types styles;
    bool image = false;

    friend bool operator==(const RunView &, const RunView &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of RunView.
// Without it a failed comparison would print the bytes of the object.
void PrintTo(const RunView &run, std::ostream *out)
{
    *out << (run.image ? "image " : "text ") << '"' << run.text.toStdString() << "\" "
         << static_cast<int>(run.styles);
}

// The length leaves out the paragraph's separator and counts an image as one character, so the
// next paragraph starts at start + length + 1 when the range goes on.
struct ParagraphView
{
    int start = 0;
    int length = 0;
    std::vector<RunView> runs;

    friend bool operator==(const ParagraphView &, const ParagraphView &) = default;
};

// PrintToString goes through the vector and uses the PrintTo of RunView for its elements.
void PrintTo(const ParagraphView &paragraph, std::ostream *out)
{
    *out << "{start " << paragraph.start << ", length " << paragraph.length << ", runs "
         << ::testing::PrintToString(paragraph.runs) << "}";
}

RunView textRun(const char *text, scene::CharacterStyle::Types styles = None)
{
    return {QString::fromUtf8(text), styles, false};
}
RunView imageRun(const QString &name = {})
{
    return {name, None, true};
}

// Drops what the view has no place for, namely the pixels, the paragraph style and the metadata
// apart from its name; tests that need those read the container itself. An image without metadata
// turns into a run with an empty name, equal to imageRun().
std::vector<ParagraphView> viewOf(const Container &container)
{
    std::vector<ParagraphView> views;
    for (const Container::StyledParagraph &paragraph : container.paragraphs) {
        ParagraphView view {paragraph.start, paragraph.length, {}};
        for (const Container::Run &run : paragraph.runs) {
            if (const auto *text = std::get_if<Container::StyledText>(&run)) {
                view.runs.push_back({text->text, text->styles, false});
            } else {
                const auto &image = std::get<Container::StyledImage>(run);
                view.runs.push_back(imageRun(image.metadata ? image.metadata->name : QString()));
            }
        }
        views.push_back(view);
    }
    return views;
}

// parseBlock ends the process when its style source is empty, so tests that do not care about
// styles still have to pass one.
Container::StyleSource plainStyle()
{
    return [](const QTextBlock &) { return scene::ParagraphStyle::paragraph(); };
}

QTextCharFormat boldFormat()
{
    QTextCharFormat format;
    format.setFontWeight(QFont::Bold);
    return format;
}

// An anchor that lacks the underline or the target does not count as a link, so all three
// properties are set.
QTextCharFormat linkFormat(const QString &href)
{
    QTextCharFormat format;
    format.setAnchor(true);
    format.setFontUnderline(true);
    format.setAnchorHref(href);
    return format;
}

// Pieces of text with their formats; "\n" starts a new block.
struct Piece
{
    const char *text;
    QTextCharFormat format;
};

// The cursor stays at the end of what it has written, so a piece continues the block of the piece
// before it. Splitting "ab\n\ncd" gives "ab", an empty string and "cd": two breaks are inserted,
// and the block between them stays empty.
void fill(QTextDocument &document, const std::vector<Piece> &pieces)
{
    QTextCursor cursor(&document);
    for (const Piece &piece : pieces) {
        const QStringList lines = QString::fromUtf8(piece.text).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(lines.at(i), piece.format);
        }
    }
}

// The debug records are switched on, so that their texts are built too; nothing else may
// be written for well-formed text.
Container parsePlain(const std::vector<Piece> &pieces, int start, std::optional<int> length)
{
    // The document ends with this call, so the returned container has to hold its own copy of the
    // text that the tests read.
    QTextDocument document;
    fill(document, pieces);
    qztest::CategoryLogCapture log("qz.scene.textcontainer", true);
    Container container = Container::parseBlock(document, start, length, plainStyle(), nullptr,
                                                Container::ImageToggle::Enabled);
    for (const qztest::CategoryLogRecord &record : log.records())
        EXPECT_EQ(record.type, QtDebugMsg) << record.message.toStdString();
    return container;
}

TEST(TextContainerTest, RangesOfTheLayout)
{
    const QTextCharFormat plain;
    struct Row
    {
        const char *name;
        std::vector<Piece> pieces;
        int start;
        std::optional<int> length;
        std::vector<ParagraphView> expected;
    };
    // A separator takes one position. In "ab\ncdef" the letter b is at 1, the separator at 2 and c
    // at 3, so start 1 with length 4 gives "b" and "cd". A range that ends just behind a separator
    // still reports the next paragraph, with length 0 and no runs. A negative start is raised to 0
    // without shortening the length, so -3 with length 2 gives "ab". An empty document has one
    // empty paragraph, while length 0 gives none.
    const std::vector<Row> rows = {
        {"one empty block", {}, 0, std::nullopt, {{0, 0, {}}}},
        {"length 0", {{"abc", plain}}, 0, 0, {}},
        {"start past the end", {{"abc", plain}}, 10, std::nullopt, {}},
        {"negative start counts from the beginning",
         {{"abc", plain}},
         -3,
         2,
         {{0, 2, {textRun("ab")}}}},
        {"start inside a block",
         {{"abcd\nef", plain}},
         2,
         std::nullopt,
         {{2, 2, {textRun("cd")}}, {5, 2, {textRun("ef")}}}},
        {"one separator", {{"ab\ncd", plain}}, 2, 1, {{2, 0, {}}, {3, 0, {}}}},
        {"length ends after a separator",
         {{"ab\ncd", plain}},
         0,
         3,
         {{0, 2, {textRun("ab")}}, {3, 0, {}}}},
        {"length ends inside the second block",
         {{"ab\ncdef", plain}},
         1,
         4,
         {{1, 1, {textRun("b")}}, {3, 2, {textRun("cd")}}}},
        {"empty block in the middle",
         {{"ab\n\ncd", plain}},
         0,
         std::nullopt,
         {{0, 2, {textRun("ab")}}, {3, 0, {}}, {4, 2, {textRun("cd")}}}},
        {"styles that the character style ignores join one run",
         {{"ab", boldFormat()},
          {"cd",
           [] {
               // The colour makes the formats differ, so the document keeps "ab" and "cd" as
               // separate fragments. Both read as bold and nothing else, which is why one run is
               // expected.
               QTextCharFormat red = boldFormat();
               red.setForeground(Qt::red);
               return red;
           }()},
          {"ef", plain}},
         0,
         std::nullopt,
         {{0, 6, {textRun("abcd", Bold), textRun("ef")}}}},
        {"a range cut at both ends",
         {{"ab", plain},
          {"cdef",
           [] {
               // The italic letters stand at 2 to 5, and a range of 2 from position 3 cuts one off
               // at each end.
               QTextCharFormat italic;
               italic.setFontItalic(true);
               return italic;
           }()},
          {"gh", plain}},
         3,
         2,
         {{3, 2, {textRun("de", Italic)}}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Container container = parsePlain(row.pieces, row.start, row.length);
        EXPECT_EQ(viewOf(container), row.expected);
        EXPECT_TRUE(container.payloads.empty());
    }
}

TEST(TextContainerTest, EveryBlockAsksTheStyleSource)
{
    QTextDocument document;
    fill(document, {{"a\nb\nc", {}}});
    std::vector<int> asked;
    const Container container = Container::parseBlock(
        document, 0, std::nullopt,
        [&](const QTextBlock &block) {
            asked.push_back(block.blockNumber());
            return block.blockNumber() == 1 ? scene::ParagraphStyle::title()
                                            : scene::ParagraphStyle::paragraph();
        },
        nullptr, Container::ImageToggle::Enabled);
    // Comparing the whole list checks the order of the calls and also that no block is asked
    // twice.
    EXPECT_EQ(asked, (std::vector<int> {0, 1, 2}));
    ASSERT_EQ(container.paragraphs.size(), 3U);
    EXPECT_EQ(container.paragraphs[1].style, scene::ParagraphStyle::title());
    EXPECT_EQ(container.paragraphs[2].style, scene::ParagraphStyle::paragraph());
}

TEST(TextContainerTest, BoldFollowsTheParagraphsWeight)
{
    // A weight of 700 is bold in a plain paragraph but not in a Subheading2 one, whose font
    // is already heavier.
    QTextDocument document;
    // Both blocks get the same weight, so the style that the source returns makes the difference.
    // Bold begins at 700 in a paragraph and at 800 in a Subheading2.
    fill(document, {{"ab\ncd", boldFormat()}});
    const Container container = Container::parseBlock(
        document, 0, std::nullopt,
        [](const QTextBlock &block) {
            return block.blockNumber() == 0 ? scene::ParagraphStyle::paragraph()
                                            : scene::ParagraphStyle::subheading2();
        },
        nullptr, Container::ImageToggle::Enabled);
    EXPECT_EQ(viewOf(container),
              (std::vector<ParagraphView> {{0, 2, {textRun("ab", Bold)}},
                                           {3, 2, {textRun("cd", None)}}}));
}

TEST(TextContainerTest, LinksBecomePayloadsInSourcePositions)
{
    QTextCharFormat boldLink = linkFormat("https://a.example/");
    boldLink.setFontWeight(QFont::Bold);
    struct Row
    {
        const char *name;
        std::vector<Piece> pieces;
        int start;
        std::optional<int> length;
        std::vector<Container::StyledPayload> expected;
    };
    // A payload covers the whole link, even where the range takes only a part: in "xxlinktext" the
    // range from 4 with length 2 reads "nk", yet the payload starts at 2 and has length 8.
    // Touching pieces with one target become a single payload even if their weights differ.
    // Another target or a block's end separates them, so "ab\ncd" gives links at 0 and 3.
    const std::vector<Row> rows = {
        {"range larger than the extract",
         {{"xx", {}}, {"linktext", linkFormat("https://a.example/")}},
         4,
         2,
         {{2, 8, Link, "https://a.example/"}}},
        {"touching ranges of one target",
         {{"ab", linkFormat("https://a.example/")}, {"cd", boldLink}},
         0,
         std::nullopt,
         {{0, 4, Link, "https://a.example/"}}},
        {"touching ranges of two targets",
         {{"ab", linkFormat("https://a.example/")}, {"cd", linkFormat("https://b.example/")}},
         0,
         std::nullopt,
         {{0, 2, Link, "https://a.example/"}, {2, 2, Link, "https://b.example/"}}},
        {"one target in two blocks stays two links",
         {{"ab\ncd", linkFormat("https://a.example/")}},
         0,
         std::nullopt,
         {{0, 2, Link, "https://a.example/"}, {3, 2, Link, "https://a.example/"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Container container = parsePlain(row.pieces, row.start, row.length);
        EXPECT_EQ(container.payloads, row.expected);
    }
}

TEST(TextContainerTest, EmptyStyleSourceIsFatal)
{
    QTextDocument document;
    // The call ends the process, so EXPECT_DEATH runs it in a child process and searches that
    // one's error output for the message.
    EXPECT_DEATH(Container::parseBlock(document, 0, std::nullopt, {}, nullptr,
                                       Container::ImageToggle::Enabled),
                 "paragraph style source");
}

// Images through a text item's layout mirror, with the page's image table.
class TextContainerImageTest : public InlineImageFixture
{
protected:
    // An image character at position, described in the table and styled in the layout.
    QString placeImage(int position, const QString &name = {})
    {
        // Passing a name lets two images share one resource. The name is returned because a fresh
        // one is not known to the test beforehand.
        const QString resource = name.isEmpty() ? freshImageName() : name;
        // The id ties the table's entry, the text's item and the layout's format together, so the
        // same one goes into all three. The character has to be inserted before it can be styled.
        const QUuid id = describe(resource, QRect(1, 2, 3, 4));
        insertImage(position, id);
        styleAt(position, id);
        return resource;
    }

    Container parse(int start, std::optional<int> length,
                    Container::ImageToggle toggle = Container::ImageToggle::Enabled)
    {
        // The lookup holds plain pointers and is built anew for each parse, so a test may replace
        // the image table between inserting and parsing.
        const Container::ImageMetadataLookup lookup {&text(), images.get()};
        return Container::parseBlock(layout(), start, length, plainStyle(), &lookup, toggle);
    }
};

TEST_F(TextContainerImageTest, ImageRunsCarryPixelsAndTheTablesDescription)
{
    insert(0, "abcd");
    const QString first = placeImage(2);
    const Container container = parse(0, std::nullopt);
    EXPECT_EQ(
        viewOf(container),
        (std::vector<ParagraphView> {{0, 5, {textRun("ab"), imageRun(first), textRun("cd")}}}));
    const auto &image = std::get<Container::StyledImage>(container.paragraphs[0].runs[1]);
    // The pixels measure 4 by 2 and the described rectangle 3 by 4, so a size taken from the wrong
    // source would show.
    EXPECT_EQ(image.image.size(), QSize(4, 2));
    ASSERT_TRUE(image.metadata.has_value());
    EXPECT_EQ(image.metadata->rect, QRect(1, 2, 3, 4));
}

TEST_F(TextContainerImageTest, NeighbouringImagesOfOneNameAreTwoRuns)
{
    const QString name = freshImageName();
    insert(0, "ab");
    placeImage(1, name);
    placeImage(2, name);
    qztest::CategoryLogCapture log("qz.scene.textcontainer");
    // Text of equal style is joined into one run, but joining images would lose one of them, even
    // when both show the same resource.
    EXPECT_EQ(viewOf(parse(0, std::nullopt)),
              (std::vector<ParagraphView> {
                  {0, 4, {textRun("a"), imageRun(name), imageRun(name), textRun("b")}}}));
    // The range begins between the two images and takes the second alone. The log has to stay
    // empty here too: an image outside the range is not one that was missed.
    EXPECT_EQ(viewOf(parse(2, 1)), (std::vector<ParagraphView> {{2, 1, {imageRun(name)}}}));
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(TextContainerImageTest, DisabledImagesAreText)
{
    insert(0, "ab");
    placeImage(1);
    const Container container = parse(0, std::nullopt, Container::ImageToggle::Disabled);
    // The image keeps its place as an object replacement character within the text run, so the
    // length is still 3 and later positions do not move.
    const QString expected = QString("a") + QChar::ObjectReplacementCharacter + "b";
    EXPECT_EQ(viewOf(container), (std::vector<ParagraphView> {{0, 3, {{expected, None, false}}}}));
}

TEST_F(TextContainerImageTest, ImagesTheTableOrTheLayoutLacks)
{
    insert(0, "ab");
    // Neither described nor styled: the layout holds a plain character the text has an
    // image item for.
    insertImage(1);
    // Styled, but its description then leaves the table.
    placeImage(3);
    // The new manager knows none of the images described so far, so both lookups fail. The layout
    // is untouched and still has the second image's pixels.
    images = std::make_unique<SceneResourceManager>(std::make_unique<qztest::MemoryResourceIO>());
    qztest::CategoryLogCapture log("qz.scene.textcontainer");
    const Container container = parse(0, std::nullopt);
    const QString plain = QString("a") + QChar::ObjectReplacementCharacter + "b";
    EXPECT_EQ(viewOf(container),
              (std::vector<ParagraphView> {{0, 4, {{plain, None, false}, imageRun()}}}));
    // Losing the description costs the run its metadata but not its picture.
    const auto &image = std::get<Container::StyledImage>(container.paragraphs[0].runs[1]);
    EXPECT_EQ(image.image.size(), QSize(4, 2));
    ASSERT_EQ(log.messages().size(), 2U);
    EXPECT_TRUE(log.messages()[0].startsWith("Image table is missing reference"));
    EXPECT_TRUE(log.messages()[1].startsWith("Image table is missing reference"));
}

TEST_F(TextContainerImageTest, ImageItemWithoutImageCharacterIsCounted)
{
    insert(0, "ab");
    placeImage(1);
    // Described, but its character in the layout is not styled as an image.
    QTextCursor cursor(&layout());
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    // setCharFormat replaces the whole format. Merging an empty one would change nothing, and the
    // character would remain an image.
    cursor.setCharFormat(QTextCharFormat());
    qztest::CategoryLogCapture log("qz.scene.textcontainer");
    parse(0, std::nullopt);
    // The text still has an image item at this position and the table still describes it, so the
    // difference shows only in the count of images found.
    ASSERT_EQ(log.messages().size(), 1U);
    EXPECT_EQ(log.messages()[0],
              "Missed 1 images found in crdt while parsing text into clipboard!");
}

} // namespace
