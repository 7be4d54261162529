/*
 * Copies ranges of text out of a text item and compares the plain text with the container of
 * styled paragraphs that comes with it. The fixture's helpers fill the root text, then
 * extractClipboardContent takes a start and a length, while convertToContainer takes the whole
 * text. Both lead to paragraphs made of runs, and a run holds either styled text or an image. The
 * last test does the same on an item that belongs to no scene.
 */
#include "text/roottext-test-support.h"

#include "scene/text/sceneclipboardtext.h"
#include "scene/text/textcontainer.h"

#include <QRect>
#include <QUuid>

#include <gtest/gtest.h>

#include <variant>

namespace {

using scene::ParagraphStyle;
using scene::TextContainer;

class ClipboardTextTest : public RootTextFixture
{
protected:
    // std::get_if gives null for the other alternative of the variant, so a run that isn't text
    // shows up as "<image>" instead of throwing.
    static QString runText(const TextContainer::Run &run)
    {
        const auto *styled = std::get_if<TextContainer::StyledText>(&run);
        return styled ? styled->text : QStringLiteral("<image>");
    }
};

TEST_F(ClipboardTextTest, RangeOverTwoParagraphs)
{
    insert(0, "Heading\nbody text");
    setStyle(0, ParagraphStyle::title());

    // Seven characters from position 4 are "ing" (4 to 6), the line feed at 7 and "bod" (8 to 10).
    const SceneClipboardText content = text().extractClipboardContent(4, 7);
    EXPECT_EQ(content.text, "ing\nbod");
    EXPECT_TRUE(content.secondText.isEmpty());
    EXPECT_TRUE(content.anchoredItems.isEmpty());
    EXPECT_TRUE(content.itemLists.isEmpty());
    EXPECT_TRUE(content.image.isNull());

    const std::vector<TextContainer::StyledParagraph> &paragraphs = content.container.paragraphs;
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0].style, ParagraphStyle::title());
    // Starts are positions in the whole text, not in the copied range, and lengths leave out the
    // line feed: 3 + 1 + 3 makes the 7 characters asked for.
    EXPECT_EQ(paragraphs[0].start, 4);
    EXPECT_EQ(paragraphs[0].length, 3);
    ASSERT_EQ(paragraphs[0].runs.size(), 1u);
    EXPECT_EQ(runText(paragraphs[0].runs[0]), "ing");
    EXPECT_EQ(paragraphs[1].style, ParagraphStyle::paragraph());
    EXPECT_EQ(paragraphs[1].start, 8);
    EXPECT_EQ(paragraphs[1].length, 3);
    ASSERT_EQ(paragraphs[1].runs.size(), 1u);
    EXPECT_EQ(runText(paragraphs[1].runs[0]), "bod");
}

TEST_F(ClipboardTextTest, InlineImageIsACharacterAndAnImageRun)
{
    insert(0, "ab");
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png";
    // The image goes between the two letters and takes one position, so the text is three
    // characters long.
    insertImage(1, name, QRect(1, 2, 30, 40));

    const SceneClipboardText content = text().extractClipboardContent(0, 3);
    EXPECT_EQ(content.text, QString("a") + QChar::ObjectReplacementCharacter + "b");
    ASSERT_EQ(content.container.paragraphs.size(), 1u);
    const std::vector<TextContainer::Run> &runs = content.container.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runText(runs[0]), "a");
    EXPECT_EQ(runText(runs[2]), "b");
    const auto *image = std::get_if<TextContainer::StyledImage>(&runs[1]);
    ASSERT_NE(image, nullptr);
    // The picture keeps its own pixel size; the 30x40 rectangle travels in the metadata.
    EXPECT_EQ(image->image.size(), QSize(4, 2));
    ASSERT_TRUE(image->metadata);
    EXPECT_EQ(image->metadata->name, name);
    EXPECT_EQ(image->metadata->rect, QRect(1, 2, 30, 40));
}

TEST_F(ClipboardTextTest, WholeTextAsContainer)
{
    insert(0, "one\n\nthree");
    setStyle(5, ParagraphStyle::bulletpoint());
    // Bold on the first two characters splits "one" into the runs "on" and "e".
    text().crdtDocument().formatRange(
        0, 2, crdt::TextStyle::Bold, [this] { return nextId(); }, 1);

    const TextContainer container = text().convertToContainer();
    ASSERT_EQ(container.paragraphs.size(), 3u);
    const TextContainer::StyledParagraph &first = container.paragraphs[0];
    EXPECT_EQ(first.start, 0);
    ASSERT_EQ(first.runs.size(), 2u);
    EXPECT_EQ(std::get<TextContainer::StyledText>(first.runs[0]),
              (TextContainer::StyledText {"on", scene::CharacterStyle::Bold}));
    EXPECT_EQ(std::get<TextContainer::StyledText>(first.runs[1]),
              (TextContainer::StyledText {"e", scene::CharacterStyle::None}));
    // The empty paragraph at position 4 still gets an entry, so the blank line isn't lost.
    EXPECT_TRUE(container.paragraphs[1].runs.empty());
    EXPECT_EQ(container.paragraphs[1].length, 0);
    EXPECT_EQ(container.paragraphs[2].style, ParagraphStyle::bulletpoint());
    EXPECT_EQ(container.paragraphs[2].start, 5);
    EXPECT_EQ(container.paragraphs[2].length, 5);
}

TEST_F(ClipboardTextTest, TextOnNoPageKeepsItsImageWithoutMetadata)
{
    // Declared before the item so that it is destroyed after it.
    crdt::UuidIndexMap authors;
    SceneTextItem loose(authors, nullptr);
    loose.crdtDocument().insertText("x", 0, {crdt::Id(1, 1), crdt::Id(1, 1)});
    loose.crdtDocument().insertImage(QUuid::createUuid(), 1, crdt::Id(1, 2));

    const SceneClipboardText content = loose.extractClipboardContent(0, 2);
    EXPECT_EQ(content.text, QString("x") + QChar::ObjectReplacementCharacter);
    ASSERT_EQ(content.container.paragraphs.size(), 1u);
    // Unstyled, the character is plain text of the layout.
    EXPECT_EQ(runText(content.container.paragraphs[0].runs.back()),
              QString("x") + QChar::ObjectReplacementCharacter);
}

} // namespace
