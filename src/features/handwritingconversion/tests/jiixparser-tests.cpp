// The reader of the service's JIIX replies: lines split at line-end words and element ends,
// elements in the order of their tops, boxes back in page units, pages in ascending order;
// and the text it writes into a page.

#include "handwritingconversion/jiixparser.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/actions/scenetextaction.h"
#include "scene/actions/scenetextedits.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Only the top and the type vary between the rows. The box belongs to the element, not to its
// words, so a word made by `label` still has none.
QJsonObject element(const QJsonArray &words, double top = 0, const QString &type = "Text")
{
    return QJsonObject {
        {"type", type},
        {"bounding-box", QJsonObject {{"x", 0}, {"y", top}, {"width", 10}, {"height", 2}}},
        {"words", words},
    };
}

// The elements sit under a key of a root object; a reply whose root is an array, such as "[1, 2]",
// has to be built without this helper.
QJsonDocument reply(const QJsonArray &elements)
{
    return QJsonDocument(QJsonObject {{"elements", elements}});
}

QJsonObject label(const QString &text)
{
    return QJsonObject {{"label", text}};
}

// Each line as its labels joined, a "|" after a word that ends the line.
QStringList linesOf(const QList<RecognizedLine> &lines)
{
    QStringList texts;
    for (const RecognizedLine &line : lines) {
        QString text;
        // The bar makes the flag visible in a plain string: "Hello", " ", "world" and a line end
        // read back as " " give "Hello world |".
        for (const RecognizedWord &word : line)
            text += word.label + (word.endsLine ? "|" : "");
        texts.append(text);
    }
    return texts;
}

TEST(JiixParser, SplitsLinesAtLineEndWordsAndElementEnds)
{
    // The reflow label is what ends up in the line, hence the space before the bar in the first
    // row; with "\n" alone, nothing is added to "one".
    const QJsonObject lineEnd {{"label", "\n"}, {"reflow-label", " "}};
    // The last word of an element ends its line even with no line-end word after it, as in
    // "again|". The type is matched by case, so "text" is dropped like "Shape", and tops of 30 and
    // 10 swap the two elements.
    const struct
    {
        const char *name;
        QJsonDocument reply;
        QStringList lines;
    } rows[] = {
        {"a line end with its reflow label",
         reply({element({label("Hello"), label(" "), label("world"), lineEnd, label("again")})}),
         {"Hello world |", "again|"}},
        {"a line end without a reflow label",
         reply({element({label("one"), label("\n"), label("two")})}),
         {"one|", "two|"}},
        {"only elements of type Text",
         reply({element({label("kept")}), element({label("lower")}, 0, "text"),
                element({label("shape")}, 0, "Shape")}),
         {"kept|"}},
        {"elements ordered by their tops",
         reply({element({label("lower")}, 30), element({label("upper")}, 10)}),
         {"upper|", "lower|"}},
        {"an element without words", reply({element({})}), {}},
        {"no elements at all", QJsonDocument::fromJson("[1, 2]"), {}},
        {"a null document", QJsonDocument(), {}},
    };
    for (const auto &row : rows) {
        // Replies add up within a parser, so each row needs its own.
        JiixParser parser;
        parser.addResult(0, row.reply);
        EXPECT_EQ(linesOf(parser.allLines()), row.lines) << row.name;
        // A page that got a reply has an entry, read or not.
        EXPECT_EQ(parser.pages().count(0), 1u) << row.name;
    }
}

TEST(JiixParser, BoxesComeBackInPageUnits)
{
    JiixParser parser;
    // The service's units are 0.111404 to a page unit: 11.1404 / 0.111404 = 100, 2.22808 gives 20
    // and 1.11404 gives 10. The division is not exact in binary, hence the tolerance below.
    parser.addResult(
        0,
        reply({element({QJsonObject {
            {"label", "word"},
            {"bounding-box",
             QJsonObject {{"x", 11.1404}, {"y", 2.22808}, {"width", 1.11404}, {"height", 0}}}}})}));
    const QList<RecognizedLine> lines = parser.allLines();
    ASSERT_EQ(lines.size(), 1);
    const QRectF box = lines[0][0].boundingBox;
    EXPECT_NEAR(box.left(), 100, 1e-4);
    EXPECT_NEAR(box.top(), 20, 1e-4);
    EXPECT_NEAR(box.width(), 10, 1e-4);
    // A word without a box has a null one.
    parser.addResult(1, reply({element({label("bare")})}));
    // Index 1 is the line of page 1, after the single line of page 0. The word does not take over
    // its element's box, which is 10 by 2.
    EXPECT_TRUE(parser.allLines()[1][0].boundingBox.isNull());
}

TEST(JiixParser, PagesComeInAscendingOrderAndRepliesOfAPageInTheirOrder)
{
    JiixParser parser;
    parser.addResult(4, reply({element({label("four")})}));
    parser.addResult(2, reply({element({label("two")})}));
    // A second reply for page 4 is appended to the first instead of replacing it.
    parser.addResult(4, reply({element({label("four again")})}));
    EXPECT_EQ(linesOf(parser.allLines()), QStringList({"two|", "four|", "four again|"}));
}

// The root text must exist before `text()` is called, so it is created in `SetUp`, after the
// author that edits need.
class JiixParserScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scene.setAuthor(QUuid::createUuid(), false, false);
        scene.createRootDocument();
    }
    QString text() const { return scene.rootText()->textAt(0, scene.rootText()->length()); }
    Scene scene {scene::makeSceneHelpers};
};

TEST_F(JiixParserScene, AppendsEachPagesParagraphsAndLeavesNothingToUndo)
{
    JiixParser parser;
    // Page 1 is added before page 0 to show that the page number decides the order; the top of 50
    // counts only among elements of one reply.
    parser.addResult(1, reply({element({label("second")}, 50)}));
    parser.addResult(0, reply({element({label("first")})}));
    // A page with an entry but no line is skipped.
    parser.addResult(2, reply({}));
    parser.applyTextToScene(&scene);
    EXPECT_EQ(text(), "first\nsecond\n");
    EXPECT_FALSE(scene.actionStack()->undoAvailable());
}

TEST_F(JiixParserScene, AnEmptyResultStillClearsTheUndoStack)
{
    scene.actionStack()->push(makeInsertAction(*scene.rootText(), 0, "typed"));
    // Without something to undo beforehand, the last check would pass even if the stack were never
    // cleared.
    ASSERT_TRUE(scene.actionStack()->undoAvailable());
    JiixParser().applyTextToScene(&scene);
    EXPECT_EQ(text(), "typed");
    EXPECT_FALSE(scene.actionStack()->undoAvailable());
}

// This stands outside the fixture, whose `SetUp` would create the root text; applying must not
// create one either.
TEST(JiixParserNoRoot, ASceneWithoutRootTextIsLeftAlone)
{
    Scene scene {scene::makeSceneHelpers};
    JiixParser parser;
    parser.addResult(0, reply({element({label("lost")})}));
    parser.applyTextToScene(&scene);
    EXPECT_FALSE(scene.rootText());
}

} // namespace
