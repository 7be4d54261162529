/*
 * Checks what pasting, cutting, automatic lists, styles and image insertion do to the text, and
 * how many undo steps each one costs. Most tests set up paragraphs written as "Style:text", act
 * through the participant, and compare the paragraphs in the same notation. Tests that loop over
 * rows run the fixture's SetUp again for each row, because the expected undo counts cover one row
 * only. Undoing afterwards shows that the counted step holds the whole edit.
 */
#include "editing/editing-test-support.h"

#include "actions/scenetextaction-format.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/items/sceneresourcemanager.h"
#include "scene/model/sceneitem-image.h"
#include "scene/text/textcontainer.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using editingtest::EditingTest;
using scene::ParagraphStyle;
using scene::TextContainer;
namespace CS = scene::CharacterStyle;

TextContainer::StyledParagraph styledParagraph(const ParagraphStyle &style,
                                               std::vector<TextContainer::Run> runs)
{
    TextContainer::StyledParagraph paragraph;
    paragraph.style = style;
    paragraph.runs = std::move(runs);
    return paragraph;
}

TextContainer::Run run(const QString &text, CS::Types styles = CS::None)
{
    return TextContainer::StyledText {text, styles};
}

class PasteTest : public EditingTest
{
protected:
    // Fills only the styled container and leaves the clip's plain text and image unset, so these
    // tests exercise the container path of pasteText. The tests that need plain text or an image
    // build their own clip.
    void paste(std::vector<TextContainer::StyledParagraph> paragraphs,
               SceneParticipant::PasteMode mode)
    {
        SceneClipboardText clip;
        clip.container.paragraphs = std::move(paragraphs);
        participant().pasteText(clip, mode);
    }
};

// Each row pastes into the middle of "abcd", at index 2. With KeepStyle a title "T" cannot join
// the body paragraph, so the text splits into "ab" and "Tcd", and the tail "cd" takes the pasted
// style. With MatchStyle the same "T" gives "abTcd". Two pasted paragraphs bring one break between
// them in either mode, and the tail follows the last one.
TEST_F(PasteTest, KeepStyleAndMatchStyle)
{
    using Mode = SceneParticipant::PasteMode;
    struct Row
    {
        const char *name;
        Mode mode;
        std::vector<TextContainer::StyledParagraph> pasted;
        QStringList after;
    };
    const std::vector<Row> rows = {
        {"keep style breaks a paragraph of another style",
         Mode::KeepStyle,
         {styledParagraph(ParagraphStyle::title(), {run("T")})},
         {"Paragraph:ab", "Title:Tcd"}},
        {"match style joins the paragraph",
         Mode::MatchStyle,
         {styledParagraph(ParagraphStyle::title(), {run("T")})},
         {"Paragraph:abTcd"}},
        {"two bullets pasted with their style",
         Mode::KeepStyle,
         {styledParagraph(ParagraphStyle::bulletpoint(), {run("x")}),
          styledParagraph(ParagraphStyle::bulletpoint(), {run("y")})},
         {"Paragraph:ab", "Bulletpoint:x", "Bulletpoint:ycd"}},
        {"two paragraphs matched to the body",
         Mode::MatchStyle,
         {styledParagraph(ParagraphStyle::bulletpoint(), {run("x")}),
          styledParagraph(ParagraphStyle::bulletpoint(), {run("y")})},
         {"Paragraph:abx", "Paragraph:ycd"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EditingTest::SetUp();
        setParagraphs({"Paragraph:abcd"});
        placeCursor(2);
        paste(row.pasted, row.mode);
        EXPECT_EQ(paragraphs(), row.after);
        // A paste that splits paragraphs and sets their styles is several changes, yet it has to
        // count as one step.
        EXPECT_EQ(stack().undoCount(), 1);
        stack().undo();
        EXPECT_EQ(paragraphs(), QStringList({"Paragraph:abcd"}));
    }
}

// Pastes a bold "B" and a plain "i" between "a" and "b", which gives "aBib" in both modes. Index 1
// is the "B": it stays bold with KeepStyle and becomes plain with MatchStyle, since the text at
// the cursor is plain. Index 2 is plain either way, so bold must not spill over onto the next run.
TEST_F(PasteTest, KeepStyleCarriesCharacterStylesAndMatchStyleTakesTheCursors)
{
    for (const auto mode :
         {SceneParticipant::PasteMode::KeepStyle, SceneParticipant::PasteMode::MatchStyle}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EditingTest::SetUp();
        setParagraphs({"Paragraph:ab"});
        placeCursor(1);
        paste({styledParagraph(ParagraphStyle::paragraph(), {run("B", CS::Bold), run("i")})}, mode);
        EXPECT_EQ(plain(), QStringLiteral("aBib"));
        const bool kept = mode == SceneParticipant::PasteMode::KeepStyle;
        EXPECT_EQ(text().stylesAt(1).testFlag(CS::Bold), kept);
        EXPECT_FALSE(text().stylesAt(2).testFlag(CS::Bold));
    }
}

TEST_F(PasteTest, APasteReplacesTheSelectionInOneStep)
{
    setParagraphs({"Paragraph:one two"});
    // Indexes 4 to 7 cover "two". Removing it and inserting "three" must come back with a single
    // undo.
    participant().setSelection(4, 7);
    SceneClipboardText clip;
    clip.text = QStringLiteral("three");
    participant().pasteText(clip, SceneParticipant::PasteMode::KeepStyle);
    EXPECT_EQ(plain(), QStringLiteral("one three"));
    EXPECT_EQ(stack().undoCount(), 1);
    stack().undo();
    EXPECT_EQ(plain(), QStringLiteral("one two"));
}

// Without a selection a copy returns empty text and pushes nothing. With one, the copy leaves both
// the text and the selection alone, so the cut that follows takes the same "two" without selecting
// again. Only the cut adds an undo step.
TEST_F(PasteTest, CopyAndCut)
{
    setParagraphs({"Paragraph:one two"});
    placeCursor(2);
    EXPECT_TRUE(
        participant().cutCopySelectedText(SceneParticipant::CopyOperation::Copy).text.isEmpty());
    EXPECT_EQ(stack().undoCount(), 0);
    participant().setSelection(4, 7);
    const SceneClipboardText copied
        = participant().cutCopySelectedText(SceneParticipant::CopyOperation::Copy);
    EXPECT_EQ(copied.text, QStringLiteral("two"));
    EXPECT_EQ(plain(), QStringLiteral("one two"));
    const SceneClipboardText cut
        = participant().cutCopySelectedText(SceneParticipant::CopyOperation::Cut);
    EXPECT_EQ(cut.text, QStringLiteral("two"));
    EXPECT_EQ(plain(), QStringLiteral("one "));
    EXPECT_EQ(stack().undoCount(), 1);
}

// The image replaces the selected "a" and occupies one character in the text, the object
// replacement character, so the length stays 2 with "b" behind it.
TEST_F(PasteTest, PastedImageGoesInlineAsOneStep)
{
    setParagraphs({"Paragraph:ab"});
    participant().setSelection(0, 1);
    QImage image(20, 10, QImage::Format_ARGB32);
    image.fill(Qt::red);
    SceneClipboardText clip;
    clip.image = image;
    participant().pasteText(clip, SceneParticipant::PasteMode::KeepStyle);
    ASSERT_EQ(images->resources.size(), 1);
    // An ARGB32 image is stored as .png although its fill is opaque, while the RGB32 images in
    // PersistAndInsertImages end up as .jpg.
    EXPECT_TRUE(images->resources.keys().front().endsWith(QLatin1String(".png")));
    EXPECT_EQ(text().length(), 2);
    EXPECT_EQ(text().layoutDocument()->characterAt(0), QChar::ObjectReplacementCharacter);
    EXPECT_EQ(stack().undoCount(), 1);
}

// A marker turns into a list only when the space completes it at the start of a plain paragraph.
// The marker itself disappears and text behind it stays, so "- " typed before "milk" leaves a
// bullet "milk". Of the numbers, "1." starts a list and "2." stays text. In a paragraph that is
// already a bullet, "[] " stays text as well.
TEST_F(PasteTest, ListMarkersBecomeListsOnSpace)
{
    struct Row
    {
        const char *name;
        QStringList before;
        int cursor;
        QString typed;
        QStringList after;
    };
    const std::vector<Row> rows = {
        {"minus", {"Paragraph:"}, 0, "- ", {"Bulletpoint:"}},
        {"asterisk", {"Paragraph:"}, 0, "* ", {"Bulletpoint:"}},
        {"plus", {"Paragraph:"}, 0, "+ ", {"Bulletpoint:"}},
        {"checkbox marker", {"Paragraph:"}, 0, "[] ", {"CheckboxUnchecked:"}},
        {"numbered marker", {"Paragraph:"}, 0, "1. ", {"NumberedList:"}},
        {"marker before text", {"Paragraph:milk"}, 0, "- ", {"Bulletpoint:milk"}},
        {"another number does nothing", {"Paragraph:"}, 0, "2. ", {"Paragraph:2. "}},
        {"not at the paragraph start", {"Paragraph:a "}, 2, "- ", {"Paragraph:a - "}},
        {"already a list item", {"Bulletpoint:"}, 0, "[] ", {"Bulletpoint:[] "}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.name << ": typed '" << row.typed.toStdString() << "'");
        EditingTest::SetUp();
        setParagraphs(row.before);
        placeCursor(row.cursor);
        typeKeys(row.typed);
        EXPECT_EQ(paragraphs(), row.after);
    }
}

TEST_F(PasteTest, AutoFormattingIsAStepOfItsOwn)
{
    typeKeys(QStringLiteral("- "));
    ASSERT_EQ(paragraphs(), QStringList({"Bulletpoint:"}));
    // The first undo takes back only the formatting and leaves the typed "- " in place, so a user
    // who wanted a literal dash can have it.
    stack().undo();
    EXPECT_EQ(paragraphs(), QStringList({"Paragraph:- "}));
}

TEST_F(PasteTest, TwoCharactersEndingInASpaceAtOnceDoNotFormat)
{
    // Both characters arrive in one key stroke here and stay plain text, whereas the same two sent
    // through typeKeys in the test above make a bullet.
    participant().handleKeyStroke(QStringLiteral("- "));
    EXPECT_EQ(paragraphs(), QStringList({"Paragraph:- "}));
}

TEST_F(PasteTest, TextStyles)
{
    // Without a selection only the typing style changes.
    participant().setTextStyle(CS::Bold);
    EXPECT_EQ(stack().undoCount(), 0);
    typeKeys(QStringLiteral("ab"));
    EXPECT_TRUE(text().stylesAt(0).testFlag(CS::Bold));

    EditingTest::SetUp();
    // Only "ab" is made italic before all four characters are selected, so the next toggle meets a
    // selection that is italic in part.
    setParagraphs({"Paragraph:abcd"});
    participant().setSelection(0, 2);
    participant().setTextStyle(CS::Italic);
    participant().setSelection(0, 4);
    // Italic in part: the whole selection becomes italic; again, none of it is.
    participant().setTextStyle(CS::Italic);
    EXPECT_EQ(text().stylesInRange(0, 4).first, CS::Types(CS::Italic));
    participant().setTextStyle(CS::Italic);
    EXPECT_EQ(text().stylesInRange(0, 4).second, CS::Types(CS::None));
    // The cast gives null for any other kind of action, which the assertion catches before the
    // pointer is used. Taking the style off must be recorded as a Remove operation.
    const auto *last = dynamic_cast<const SceneTextRangeFormatAction *>(stack().lastAction().get());
    ASSERT_TRUE(last);
    EXPECT_EQ(last->operation(), SceneTextItem::RangeOperation::Remove);
}

TEST_F(PasteTest, ParagraphStyleOfTheCursorParagraph)
{
    setParagraphs({"Paragraph:ab"});
    placeCursor(1);
    // The paragraph already has this style, so no undo step may appear.
    participant().setParagraphStyle(ParagraphStyle::paragraph());
    EXPECT_EQ(stack().undoCount(), 0);
    participant().setParagraphStyle(ParagraphStyle::title());
    EXPECT_EQ(paragraphs(), QStringList({"Title:ab"}));
    // Below the text end the pending lines become paragraphs and the last one takes it.
    participant().focus(text().id, 2, false, true, 2);
    participant().setParagraphStyle(ParagraphStyle::title());
    EXPECT_EQ(paragraphs(), QStringList({"Title:ab", "Paragraph:", "Title:"}));
    EXPECT_EQ(stack().undoCount(), 2);
}

// persistImage returns either an error text or the id and pixel size of the stored image. A null
// image yields the text and stores nothing. The id and size then go to insertImage, which decides
// how large the image is shown.
TEST_F(PasteTest, PersistAndInsertImages)
{
    EXPECT_EQ(std::get<QString>(participant().persistImage(QImage())),
              QStringLiteral("Attempted to persist a null image"));
    EXPECT_TRUE(images->resources.isEmpty());

    struct Row
    {
        const char *name;
        QSize size;
        std::optional<double> scale;
        QSizeF shown;
    };
    // Without a scale the width is limited to 936 and the height follows: 936 / 1200 is 0.78, and
    // 900 * 0.78 is 702. An explicit scale skips the limit, so 500 * 2.0 is shown 1000 wide.
    // Images are not enlarged to reach the limit, as the 400 wide one shows.
    const std::vector<Row> rows = {
        {"wide image shrinks to 936", QSize(1200, 900), std::nullopt, QSizeF(936, 702)},
        {"scale applies without the limit", QSize(500, 300), 2.0, QSizeF(1000, 600)},
        {"narrow image stays", QSize(400, 100), std::nullopt, QSizeF(400, 100)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EditingTest::SetUp();
        QImage image(row.size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const auto persisted = participant().persistImage(image);
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument in two.
        ASSERT_TRUE((std::holds_alternative<std::pair<QUuid, QSize>>(persisted)));
        const auto [id, size] = std::get<std::pair<QUuid, QSize>>(persisted);
        EXPECT_EQ(size, row.size);
        ASSERT_TRUE(scene->resourceManager().descriptor(id));
        EXPECT_TRUE(scene->resourceManager().descriptor(id)->name.value.endsWith(".jpg"));
        const auto item
            = participant().insertImage(text(), 0, id, size, crdt::Id(), row.scale, 0, 0);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->bounds.rect.size(), row.shown);
        // The item is centred on x = 0, so an image shown 936 wide starts at -468.
        EXPECT_EQ(item->bounds.rect.left(), -row.shown.width() / 2);
        EXPECT_EQ(stack().undoCount(), 1);
        EXPECT_GT(text().length(), 0);
        stack().undo();
        EXPECT_EQ(text().length(), 0);
    }
}

} // namespace
