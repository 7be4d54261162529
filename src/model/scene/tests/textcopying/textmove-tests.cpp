/*
 * Moves selected text to another place in the same text and checks the paragraphs, the selection,
 * the undo stack and whatever is attached to the moved characters. The first fixture compares
 * paragraphs written as "Style:text", the second adds highlights and handwriting to a page and
 * follows them through the move. In both, a selection has to be set on the participant before
 * moveSelectedText() is called, since the function takes the text from there and returns false
 * without one. One undo must take back the whole move.
 */
#include "anchors/sceneanchormanager-test-support.h"
#include "editing/editing-test-support.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/text/sceneglyphrange.h"
#include "scene/textcopying/textmove.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using editingtest::EditingTest;

const QString kPage = QStringLiteral("9a3a3c1e-0c36-4d55-9d3b-2f7f4d1b8e01");

class TextMoveTest : public EditingTest
{
protected:
    // The text between cursor and anchor. Either may be the larger index, as in a selection made
    // backwards, so they are sorted before the length is taken.
    QString selectedText() const
    {
        const int from = std::min(participant().cursorIndex(), participant().anchorIndex());
        const int to = std::max(participant().cursorIndex(), participant().anchorIndex());
        return text().textAt(from, to - from);
    }
};

TEST_F(TextMoveTest, TextLandsWhereItWasDropped)
{
    struct Row
    {
        const char *name;
        QStringList before;
        int from;
        int to;
        // Counted in the text as it was before the move, with one character for each paragraph
        // break. In the first row 13 is the end of "one two three"; "two " is cut from 4 to 8 and
        // still lands behind "three". A position may also lie past the end: "one" and "two" make 7
        // characters, so 9 is two beyond.
        int position;
        // With 1 the moved text becomes a paragraph of its own; with 0 it joins the text at the
        // position, unless it brings another paragraph style along, as the "Title" row shows.
        int newParagraph;
        QStringList after;
    };
    const std::vector<Row> rows = {
        {"dropped behind its own end",
         {"Paragraph:one two three"},
         4,
         8,
         13,
         0,
         {"Paragraph:one threetwo "}},
        {"dropped before its start",
         {"Paragraph:one two three"},
         8,
         13,
         0,
         0,
         {"Paragraph:threeone two "}},
        {"selected backwards",
         {"Paragraph:one two three"},
         13,
         8,
         0,
         0,
         {"Paragraph:threeone two "}},
        {"a whole paragraph leaves none empty; inside another style it starts its own",
         {"Paragraph:aa", "Title:bb", "Bulletpoint:cc"},
         3,
         5,
         1,
         0,
         {"Paragraph:a", "Title:bba", "Bulletpoint:cc"}},
        {"the last paragraph leaves no empty one at the end",
         {"Paragraph:aa", "Paragraph:bb"},
         3,
         5,
         0,
         0,
         {"Paragraph:bbaa"}},
        {"a new paragraph two beyond the end gets a break and two line feeds",
         {"Paragraph:one", "Paragraph:two"},
         1,
         3,
         9,
         1,
         {"Paragraph:o", "Paragraph:two", "Paragraph:", "Paragraph:", "Paragraph:ne"}},
        {"a new paragraph before a paragraph",
         {"Paragraph:ab", "Paragraph:cd", "Paragraph:ef"},
         6,
         8,
         3,
         1,
         {"Paragraph:ab", "Paragraph:ef", "Paragraph:cd"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ": " << row.before.join(u'|').toStdString()
                                        << " [" << row.from << ", " << row.to << ") to "
                                        << row.position << " new paragraph " << row.newParagraph);
        // gtest runs SetUp() once for the whole test, so each row calls it again before setting
        // its paragraphs.
        EditingTest::SetUp();
        setParagraphs(row.before);
        // Read before the move, because afterwards these indexes cover other characters. textAt()
        // takes a start and a length, and a backwards row has its larger index in "from".
        const QString moved
            = text().textAt(std::min(row.from, row.to), std::abs(row.to - row.from));
        const QStringList original = paragraphs();
        participant().setSelection(row.from, row.to);
        // The check below is relative to this count, so it holds whatever the preparation has put
        // on the stack.
        const int steps = stack().undoCount();

        ASSERT_TRUE(moveSelectedText(scene.get(), kPage, row.position, row.newParagraph));
        EXPECT_EQ(paragraphs(), row.after);
        // The moved text is still selected at its new place, so it could be moved again at once.
        EXPECT_EQ(selectedText(), moved);
        // Taking the text out and putting it in count as one step; with two, the single undo below
        // would restore just half of the move.
        EXPECT_EQ(stack().undoCount(), steps + 1);

        stack().undo();
        EXPECT_EQ(paragraphs(), original);
    }
}

TEST_F(TextMoveTest, WithoutSelectionNothingHappens)
{
    setParagraphs({"Paragraph:one two"});
    placeCursor(2);
    // The capture has to exist before the call, or the message would be gone by the time it is
    // looked for.
    qztest::CategoryLogCapture log("qz.scene.textcopying", true);
    EXPECT_FALSE(moveSelectedText(scene.get(), kPage, 5, 1));
    EXPECT_EQ(plain(), QStringLiteral("one two"));
    EXPECT_EQ(stack().undoCount(), 0);
    const std::vector<QString> messages = log.messages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), QStringLiteral("no selection during copy")),
        messages.end());
}

class TextMoveAttachmentsTest : public anchortest::AnchorTest
{
public:
    // The base setup has to come first, as it provides the scene whose participant gets the focus
    // here.
    void SetUp() override
    {
        AnchorTest::SetUp();
        scene->participant()->focus(text().id, 0);
    }
    // Adds a highlight over "length" characters from "start" to the first layer. It is bound to
    // the text and its position resolved before it joins the layer, so that it follows its
    // characters and not fixed indexes.
    void highlight(int start, int length)
    {
        auto item
            = std::make_shared<SceneGlyphRangeItem>(start, length, text().textAt(start, length),
                                                    QList<QRectF>(), Line::HighlighterYellow, 0);
        item->bindToText(text());
        item->resolveVisualPosition(text(), true);
        layer(0).appendItem(item);
    }
    // "start+length" of every highlight that marks any text, in layer order.
    QStringList highlights() const
    {
        QStringList ranges;
        for (const SceneItemPtr &item : layer(0).items(SceneItem::GlyphRange)) {
            const auto &glyph = static_cast<const SceneGlyphRangeItem &>(*item);
            // A highlight whose characters were removed has collapsed to length 0 but is still in
            // the layer; it is left out here.
            if (glyph.length > 0)
                ranges << QStringLiteral("%1+%2").arg(glyph.start).arg(glyph.length);
        }
        return ranges;
    }
    QString range(int start, int length) const
    {
        return QStringLiteral("%1+%2").arg(start).arg(length);
    }
};

// "brown fox " moves to the start of the second line, its highlight over "brown" and the
// scribble over "fox" with it; one undo puts the text and the scribble back.
TEST_F(TextMoveAttachmentsTest, HighlightsAndHandwritingMoveWithTheText)
{
    const QString page = text().crdtDocument().plainText();
    const int brown = static_cast<int>(page.indexOf(u"brown"));
    const int fox = static_cast<int>(page.indexOf(u"fox"));
    const int second = static_cast<int>(page.indexOf(u"Second"));
    highlight(brown, 5);
    ASSERT_EQ(scene->addLine(layerId(0), scribbleAt(fox)), 1);
    ASSERT_EQ(anchors().anchors().size(), 1u);
    const int anchoredAt = record().index;
    const QRectF scribble = groupBounds();
    // Adding the scribble must not count, as the test expects exactly one step after the move.
    stack().clear();

    scene->participant()->setSelection(brown, brown + 10);
    ASSERT_TRUE(moveSelectedText(scene.get(), kPage, second, 0));
    // The ten characters are taken from in front of "Second", which slides back by ten. Were it at
    // 30, the moved text would start at 20.
    const int landed = second - 10;
    EXPECT_EQ(text().textAt(landed, 10), QStringLiteral("brown fox "));
    // One entry alone: the copy over the landed "brown". The highlight at the old place must be
    // gone or collapsed.
    EXPECT_EQ(highlights(), QStringList {range(landed, 5)});
    ASSERT_EQ(anchors().anchors().size(), 1u);
    // The anchor keeps its distance from the start of the moved text. If it stood 6 characters
    // behind the start of "brown", it now stands 6 behind the landing place.
    EXPECT_EQ(record().index, anchoredAt - brown + landed);
    // On the next line now.
    EXPECT_GT(groupBounds().top(), scribble.bottom());
    EXPECT_EQ(stack().undoCount(), 1);

    stack().undo();
    EXPECT_EQ(text().crdtDocument().plainText(), page);
    // The moved copy goes with the undo. (The original stays collapsed: undoing a removal
    // makes the text anew, which no highlight bound to the old characters follows.)
    EXPECT_FALSE(highlights().contains(range(landed, 5)));
    // Still the same single anchor: the undo must move it back and not add a second one.
    ASSERT_EQ(anchors().anchors().size(), 1u);
    EXPECT_EQ(record().index, anchoredAt);
    EXPECT_EQ(groupBounds(), scribble);
}

} // namespace
