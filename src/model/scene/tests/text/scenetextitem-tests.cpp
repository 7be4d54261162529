/*
 * Checks a text item that has no scene: its starting state, line measures, length check, equality,
 * destruction and the way from stored text to shown text. The item keeps its text twice, as a
 * replicated text and as a layout document that mirrors it. Edits through the replicated text
 * reach the mirror at once, while text put straight into the sequence or read from a page shows up
 * when setHost is called. Several tests bring the two apart on purpose to see how the item notices
 * or repairs it.
 */
#include "serialization/tagged-test-support.h"
#include "text/scenetextitem-test-support.h"

#include "serialization/root-text-codec.h"

#include "testsupport/category-log.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextCursor>

namespace {

using scene::ParagraphStyle;

// Stops the build, not just a test, when the item no longer offers what the root text codec asks
// of it.
static_assert(serialization::RootTextItem<SceneTextItem>);

TEST_F(SceneTextItemTest, StartsEmptyInPlainParagraphFormats)
{
    EXPECT_EQ(item->type(), SceneItem::Text);
    EXPECT_EQ(item->length(), 0);
    // An index of -1 means that there is no cursor; the same value below means that nothing is
    // being composed.
    EXPECT_EQ(item->cursorIndex(), -1);
    EXPECT_FALSE(item->selection());
    EXPECT_EQ(item->composeStart(), -1);
    EXPECT_EQ(item->pendingNewlines(), 0);
    EXPECT_EQ(item->requestedTextWidth(), 0);
    EXPECT_EQ(item->position(), QPointF(0, 0));
    EXPECT_FALSE(item->isCursorVisible());
    EXPECT_EQ(item->clone(), nullptr);
    EXPECT_EQ(item->version(), 1);
    EXPECT_EQ(item->minVersion(), 1);

    // An empty document still has one block, and that block must already carry the plain paragraph
    // formats.
    ASSERT_EQ(layout().blockCount(), 1);
    const QTextBlock block = layout().firstBlock();
    EXPECT_EQ(block.blockFormat(), item->formats().blockFormat(ParagraphStyle::paragraph()));
    EXPECT_EQ(block.charFormat(), item->formats().charFormat(ParagraphStyle::paragraph()));
    EXPECT_EQ(layout().indentWidth(), 48);
    EXPECT_EQ(layout().defaultTextOption().tabStopDistance(), 48);
}

TEST_F(SceneTextItemTest, PendingLineIsOnePlainLineWithTheLargerMargin)
{
    const ParagraphStyle plain = ParagraphStyle::paragraph();
    const QTextBlockFormat blockFormat = item->formats().blockFormat(plain);
    const QFontMetricsF metrics(item->formats().charFormat(plain).font());
    // A line of a plain paragraph as the layout document lays it out, leading included.
    insert(0, "x");
    // Measured on a line really laid out. Font metrics come close but may differ by rounding,
    // hence the tolerance of 1 in the next check.
    const double lineHeight = layout().firstBlock().layout()->lineAt(0).height();
    EXPECT_NEAR(lineHeight, metrics.height() + metrics.leading(), 1);
    // The larger margin is added, not the sum: margins of 10 and 4 would add 10 to the line
    // height, not 14.
    EXPECT_DOUBLE_EQ(item->pendingLineHeight(),
                     blockFormat.lineHeight(lineHeight, 1.0)
                         + std::max(blockFormat.topMargin(), blockFormat.bottomMargin()));
    EXPECT_DOUBLE_EQ(item->pendingLineAscent(), metrics.ascent());
    EXPECT_DOUBLE_EQ(item->pendingLineDescent(), metrics.descent());
}

TEST_F(SceneTextItemTest, CheckboxImagesAreDrawnAndDiffer)
{
    const auto draw = [](const char *file) {
        QSvgRenderer renderer {QString(file)};
        EXPECT_TRUE(renderer.isValid()) << file;
        QImage image(40, 40, QImage::Format_ARGB32);
        // Gives the drawings the same background, so a difference between two of them comes from
        // the files.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        return image;
    };
    const QImage unchecked = draw(":/images/checkbox_unchecked.svg");
    const QImage checked = draw(":/images/checkbox_checked.svg");
    const QImage indeterminate = draw(":/images/checkbox_indeterminate.svg");
    EXPECT_NE(unchecked, QImage(40, 40, QImage::Format_ARGB32));
    EXPECT_NE(unchecked, checked);
    EXPECT_NE(unchecked, indeterminate);
    EXPECT_NE(checked, indeterminate);
}

TEST_F(SceneTextItemTest, DestructionLogsOnceAndEmitsNothing)
{
    insert(0, "abc");
    // Typing has already counted signals. The map must be empty here, since the last check takes
    // any entry as a signal sent during destruction.
    signalCount.clear();
    qztest::CategoryLogCapture log("qz.scenetextitem", true);
    item.reset();
    int destroyed = 0;
    for (const QString &message : log.messages())
        destroyed += message.startsWith("text destroyed: 0x") ? 1 : 0;
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(signalCount.empty());
}

TEST_F(SceneTextItemTest, AttachingReplaysTextReadIntoTheReplicatedText)
{
    // A page-file reader fills the sequence directly; no notification reaches the mirror.
    auto &sequence = text().sequence();
    // Takes the ids 11 to 13 for "ab" and the line break; "cd" gets 14 and 15.
    const crdt::IdRange first = nextIds(3);
    sequence.insertLocal(crdt::Text("ab\n"), first.first, sequence.end(), 0);
    const crdt::IdRange second = nextIds(2);
    sequence.insertLocal(crdt::Text("cd"), second.first, sequence.end(), 0);
    // A paragraph's style is stored under the id of the line break before it. Here that is 11 + 2
    // = 13, so the title style belongs to "cd", which starts at position 3.
    text().paragraphs().set(crdt::Id(author, first.first.counter() + 2),
                            ParagraphStyle::title().textProperties(), nextId());
    ASSERT_EQ(item->length(), 0);

    qztest::CategoryLogCapture log("qz.scenetextitem");
    // Setting a host replays the stored text into the layout, even when the host is null.
    item->setHost(nullptr);
    EXPECT_EQ(blockTexts(), (QStringList {"ab", "cd"}));
    EXPECT_EQ(item->paragraphStyleAt(3), ParagraphStyle::title());
    EXPECT_TRUE(log.messages().empty());
}

TEST_F(SceneTextItemTest, ItemReadFromAPageShowsTheStoredText)
{
    // "bold" fills positions 6 to 9, so the later checks at 8 and 3 look inside and outside the
    // bold run.
    insert(0, "plain\nbold");
    format(6, 4, crdt::TextStyle::Bold);
    setStyle(6, ParagraphStyle::title());
    item->setPosition(QPointF(-370, 234));
    item->updateTextWidth(740, nextId());
    const QByteArray payload
        = taggedtest::writeMemory([&](auto &w) { serialization::writeRootText(w, *item); });

    // Shares the author map with the written item, so author indexes mean the same in both.
    SceneTextItem read(authors, nullptr);
    serialization::MemoryReader reader(payload.constData(), payload.size());
    serialization::readRootText(reader, read, payload.size());
    read.setHost(nullptr);
    EXPECT_EQ(read.layoutDocument()->toPlainText(), "plain\nbold");
    EXPECT_EQ(read.paragraphStyleAt(6), ParagraphStyle::title());
    EXPECT_EQ(read.characterStyleAt(8), scene::CharacterStyle::Bold);
    EXPECT_EQ(read.characterStyleAt(3), scene::CharacterStyle::None);
    EXPECT_EQ(read.position(), QPointF(-370, 234));
    EXPECT_EQ(read.requestedTextWidth(), 740);
    // Holds because the ids of the characters are read back too; equal letters alone would not do.
    EXPECT_TRUE(read.isEqual(*item));
}

TEST_F(SceneTextItemTest, LengthMismatchIsReported)
{
    insert(0, "abc");
    EXPECT_TRUE(item->checkLength());
    // Writes to the layout document behind the replicated text's back, which leaves 3 characters
    // against 4.
    QTextCursor(&layout()).insertText("x");
    qztest::CategoryLogCapture log("qz.scenetextitem");
    EXPECT_FALSE(item->checkLength());
    EXPECT_EQ(log.messages(),
              std::vector<QString> {"mismatch between crdt length '3' and document length '4'"});
}

TEST_F(SceneTextItemTest, RemovedImageLeavesWithItsCharacterOnly)
{
    insert(0, "ab");
    insertImage(1);
    // The image counts as one character in the layout, so removing one position must take it and
    // leave both letters.
    ASSERT_EQ(layout().toPlainText(), QString("a") + QChar::ObjectReplacementCharacter + "b");
    remove(1, 1);
    EXPECT_EQ(layout().toPlainText(), "ab");
    EXPECT_TRUE(item->checkLength());
}

TEST_F(SceneTextItemTest, Equality)
{
    SceneTextItem other(authors, nullptr);
    insert(0, "abc");
    // The same characters under other ids are another text.
    other.crdtDocument().insertText("abc", 0, nextIds(3));
    EXPECT_TRUE(item->isEqual(*item));
    EXPECT_FALSE(item->isEqual(other));

    SceneTextItem kept(authors, nullptr);
    // Both texts are empty, so the kept bytes alone make the difference.
    kept.crdtDocument().trailingBytes = {0x7A};
    EXPECT_FALSE(SceneTextItem(authors, nullptr).isEqual(kept));

    SceneTextItem empty(authors, nullptr);
    SceneTextItem moved(authors, nullptr);
    // A shift this small falls within the tolerance for positions, while the width of 1e-6 set
    // below counts as a difference.
    moved.translate(QPointF(1e-13, 0));
    EXPECT_TRUE(empty.isEqual(moved));
    moved.setTextWidth(1e-6);
    EXPECT_FALSE(empty.isEqual(moved));
}

} // namespace
