/*
 * Checks the text dump and the debug image of a scene. The dump goes out as Qt debug messages, so
 * dumpLines() captures the log around the call and hands the tests a list of lines to search.
 * DebugDumpTest builds one page with live, erased and deleted content, and its tests dump that
 * page under different flags. The last two tests build smaller scenes of their own, one for a
 * stale current layer and one whose rendered pixels are read back.
 */
#include "actions/sceneaction-test-support.h"

#include "scene/actions/sceneitemactions.h"
#include "scene/actions/scenelayeractions.h"
#include "scene/editing/scene-debugdump.h"
#include "scene/text/sceneglyphrange.h"

#include <QImage>
#include <QStringList>

namespace {

using actiontest::ActionSceneTest;
using actiontest::stroke;
using namespace scene::debug;

// Gives one entry per debug message. A message that begins with a line break keeps it, which is
// why the section titles in the tables start with "\n".
QStringList dumpLines(const Scene &scene, unsigned int flags)
{
    // The capture has to exist before dump() runs, or the messages would be gone by the time they
    // are asked for.
    qztest::CategoryLogCapture log("default", true);
    scene::debug::dump(&scene, flags);
    return log.messages(QtDebugMsg);
}

// A page with typed text, a first layer holding a stroke, a highlight and the tombstone of
// an erased pair of strokes, a second layer anchored in an unknown mode, and a deleted
// third layer.
class DebugDumpTest : public ActionSceneTest
{
public:
    // The order matters: ids and indexes taken here are used by later steps and by the expected
    // lines. The ASSERTs stop the set-up at the first step that fails, before a wrong index is
    // used.
    void SetUp() override
    {
        ActionSceneTest::SetUp();
        scene->ensureLayer();
        ASSERT_EQ(scene->addLine(layerId(0), stroke({10, 20}, 3, {5, 0})), 0);
        stack().push(std::make_shared<SceneAddItemActionCrdt>(
            layerId(0),
            std::make_shared<SceneGlyphRangeItem>(0, 5, QStringLiteral("Hello"),
                                                  QList<QRectF> {QRectF(0, 0, 40, 20)},
                                                  Line::HighlighterYellow, 0)));
        ASSERT_EQ(scene->addLine(layerId(0), stroke({10, 60}, 2, {5, 0})), 0);
        ASSERT_EQ(scene->addLine(layerId(0), stroke({10, 80}, 2, {5, 0})), 0);
        // The type filter leaves out the highlight, so the three entries are the strokes, and 1
        // and 2 are the pair to erase.
        const QList<SceneItemPtr> lines = layer(0).items(SceneItem::Line);
        ASSERT_EQ(lines.size(), 3);
        // Both strokes go in one action. They were added back to back, so their ids follow each
        // other and the dump can show them as one run.
        stack().push(std::make_shared<SceneDeleteItemsActionCrdt>(
            layerId(0), QList<SceneItemPtr> {lines[1], lines[2]}));
        erasedFirst = lines[1]->id;

        stack().push(std::make_shared<SceneAddLayerActionCrdt>());
        ASSERT_EQ(scene->layerCount(), 2);
        // 5 stands for a mode the dump has no name for; the group line then ends in mode="n/a".
        layer(1).setAnchorMode(5);
        stack().push(std::make_shared<SceneAddLayerActionCrdt>());
        ASSERT_EQ(scene->layerCount(), 3);
        // Taken before the deletion, since afterwards just two layers are left and index 2 names
        // none.
        deletedLayer = layerId(2);
        stack().push(std::make_shared<SceneDeleteLayerActionCrdt>(deletedLayer));
        ASSERT_EQ(scene->layerCount(), 2);
        scene->setCurrentLayer(1);
        // Typed last, so that the strokes stay in the layer rather than anchored groups.
        scene->createRootDocument();
        // These 11 characters give the focus position 11 and the "11 characters" in the expected
        // lines, while the document's own length is 12. Changing the text means changing all
        // three.
        type(0, QStringLiteral("Hello world"));
    }

    crdt::Id erasedFirst;
    crdt::Id deletedLayer;
};

QString idText(crdt::Id id)
{
    return QString::fromLatin1(id.toString());
}

struct DumpRow
{
    const char *name;
    unsigned int flags;
    // Lines that must be there, in this order (others may stand between them); a wanted
    // line ending in a comma is matched by its beginning.
    QStringList present;
    // Lines that must not be there, matched by their beginning.
    QStringList absent;
};

// Dumps the same page under each row's flags. The dump takes a const scene, so the rows can share
// one set-up and their order doesn't matter.
TEST_F(DebugDumpTest, FlagsChooseTheSections)
{
    const QString layer1 = idText(layerId(0));
    const QString erased = idText(erasedFirst);
    // The second erased stroke isn't stored by the fixture; its id is the first one plus one.
    const QString erasedLast = idText(erasedFirst + 1);
    const QString deleted = idText(deletedLayer);
    const QStringList header {"Scene", " - has undo: yes", " - has redo: no", " - has text: yes",
                              " - focus   : 0:2 @ 11"};
    // Some expected numbers come from the fixture. The first stroke has points at x = 10, 15 and
    // 20 on y = 20, and its rectangle reaches 2 further on each side: x from 8 to 22 and y from 18
    // to 22, printed as "8,18 14x4". The root document is 936 wide and starts at -468, so it is
    // centred on x = 0. Lines with creator ids or sequence numbers depend on the order of the
    // actions in SetUp().
    const std::vector<DumpRow> rows {
        {"no flags: headers, layers, tree nodes and the bare root frame",
         0,
         header
             + QStringList {"\n ***** Root document *****",
                            " - doc(0:2): position=(-468, 234), width=936, blocks=1, lines=1, "
                            "length=12",
                            "\n ***** Layers *****", " - current layer: 1",
                            " - background visible: true", " - root document visible: true",
                            "\n ***** SceneTreeNode structure *****",
                            QStringLiteral("    - TreeNode: \"Layer 1\"  id: %1 visible: true")
                                .arg(layer1),
                            "\n ***** Item structure *****", " TreeNode { \"\"  id: 0:1",
                            " } \"\" id:0:1"},
         {"   - group(", " - creator :", "  - crdt:", "\n - deleted node:", "   - text:"}},
        {"items: groups with their nodes, a line, a highlight, an unknown mode",
         DumpItems,
         {" TreeNode { \"\"  id: 0:1",
          QStringLiteral("     TreeNode { \"Layer 1\"  id: %1").arg(layer1),
          QStringLiteral("       - line(%1) QRectF(8,18 14x4) tool=Line::Ballpointv2 "
                         "color=Line::Black #points=3 sourceId=(none)")
              .arg(idText(layer(0).items(SceneItem::Line).front()->id)),
          "       - other item..", QStringLiteral("     } \"Layer 1\" id:%1").arg(layer1),
          " } \"\" id:0:1"},
         {"  - crdt:", "      - crdt:", "\n - deleted node:"}},
        {"text: its size, never the words",
         DumpText,
         {" - doc(0:2): position=(-468, 234), width=936, blocks=1, lines=1, length=12",
          "   - text: <withheld, 11 characters>"},
         {"   - text: \"Hello"}},
        {"records without deleted: live records only",
         DumpItems | DumpRecords,
         {"    -----------", "    Sequence: 1"},
         {QStringLiteral("      - crdt:Item(%1").arg(erased)}},
        {"deleted and records: the tombstone run of two, then the deleted layer",
         DumpItems | DumpDeleted | DumpRecords,
         {QStringLiteral("      - crdt:Item(%1-%2,").arg(erased, erasedLast),
          "     } \"Layer 1\" id:" + layer1,
          "\n - deleted node:", QStringLiteral("   TreeNode { \"Layer 3\"  id: %1").arg(deleted),
          QStringLiteral("   } \"Layer 3\" id:%1").arg(deleted)},
         {"\n - deleted node:\n"}},
        {"details: creator, counters, authors, resources",
         DumpDetails,
         {" - creator : 00000000-0000-4000-8000-0000000000a1  ver:  1", " - from dev: 0",
          " - loads   : 0", " - merges  : 0", " - keyboard: 0", " - authors : 1",
          "   - uuid:  00000000-0000-4000-8000-0000000000a1  idx:  1",
          " - referenced resources: 0"},
         {}},
    };
    for (const DumpRow &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " (flags " << row.flags << ")");
        const QStringList lines = dumpLines(*scene, row.flags);
        // Index of the first line not yet used up. Starting each search here is what enforces the
        // order of the wanted lines.
        qsizetype from = 0;
        for (const QString &wanted : row.present) {
            qsizetype at = -1;
            for (qsizetype i = from; i < lines.size() && at < 0; ++i)
                if (wanted.endsWith(u',') ? lines[i].startsWith(wanted) : lines[i] == wanted)
                    at = i;
            EXPECT_GE(at, 0) << "missing or out of order: [" << wanted.toStdString() << "]\n"
                             << lines.join(u'\n').toStdString();
            // After a miss the position stays put, so one missing line doesn't make the wanted
            // lines after it fail too.
            if (at >= 0)
                from = at + 1;
        }
        // Unwanted lines are looked for in the whole dump, wherever they stand.
        for (const QString &unwanted : row.absent) {
            for (const QString &line : lines)
                EXPECT_FALSE(line.startsWith(unwanted))
                    << "unexpected [" << line.toStdString() << "]";
        }
    }
}

// The mode stands at the end of a group line, so the checks compare endings and needn't know the
// ids before it. The first layer keeps its default mode, the second has the unknown one from
// SetUp().
TEST_F(DebugDumpTest, GroupLinesNameTheirModeOrShowNoNode)
{
    QStringList groups;
    for (const QString &line : dumpLines(*scene, DumpItems))
        if (line.startsWith(QStringLiteral("   - group(")))
            groups.append(line);
    // The two layers, then the group item of the deleted layer, which links no node.
    ASSERT_EQ(groups.size(), 3) << groups.join(u'\n').toStdString();
    EXPECT_TRUE(groups[0].endsWith(QStringLiteral(" mode=\"none\""))) << groups[0].toStdString();
    EXPECT_TRUE(groups[1].endsWith(QStringLiteral(" mode=\"n/a\""))) << groups[1].toStdString();
    EXPECT_TRUE(groups[2].endsWith(QStringLiteral("):*inactive*"))) << groups[2].toStdString();
}

// Without createRootDocument() the page has no text, so the dump must say so and leave out the
// root document section.
TEST_F(ActionSceneTest, DumpOfAPageWithoutTextAndWithoutItsCurrentLayer)
{
    scene->ensureLayer();
    stack().push(std::make_shared<SceneAddLayerActionCrdt>());
    scene->setCurrentLayer(1);
    // The id must be read while the layer still exists; it is written back below to make the
    // stored value stale.
    const crdt::Id current = layerId(1);
    stack().push(std::make_shared<SceneDeleteLayerActionCrdt>(current));
    // The stored current layer still names the deleted one.
    scene->info().currentLayer.value = current;

    // The stored id matches no remaining layer, so the dump has to print -1 rather than an index.
    const QStringList lines = dumpLines(*scene, DumpItems);
    EXPECT_TRUE(lines.contains(QStringLiteral(" - has text: no")));
    EXPECT_FALSE(lines.contains(QStringLiteral("\n ***** Root document *****")));
    EXPECT_TRUE(lines.contains(QStringLiteral(" - current layer: -1")))
        << lines.join(u'\n').toStdString();
}

TEST_F(ActionSceneTest, DebugImageShowsPaperBehindTheStrokes)
{
    scene->ensureLayer();
    // A thick black stroke across the centre line, near the top of the paper.
    Line line = stroke({-30, 40}, 13, {5, 0});
    // The 13 points run from x = -30 to 30 in steps of 5. The pixel checked at x = 40 lies past
    // the last one and is black because of this width.
    for (LinePoint &point : line.points)
        point.setWidth(40);
    ASSERT_EQ(scene->addLine(layerId(0), line), 0);

    const QImage image = scene::debug::renderImage(*scene, QRectF(-50, -10, 100, 80));
    // A rectangle of 100 by 80 gives as many pixels, one per scene unit, which the pixel sums
    // below rely on.
    ASSERT_EQ(image.size(), QSize(100, 80));
    // Scene (x, y) is pixel (x + 50, y + 10).
    EXPECT_EQ(image.pixel(50 + 40, 10 + 40) & 0xffffff, 0u) << "the stroke";
    EXPECT_EQ(image.pixel(50 + 40, 10 - 5), 0xffffffffu) << "white above the paper";
    // Scene y = 0 is the first row of the paper. Comparing grey values leaves the alpha out of
    // this check.
    EXPECT_EQ(qGray(image.pixel(50 + 40, 10 + 0)), qGray(qRgb(180, 180, 180)))
        << "the paper's top edge";
    // Below the stroke the centre line is dotted: grey and white pixels take turns.
    int grey = 0;
    int white = 0;
    // Covers rows 72 to 79, scene y 62 to 69. Each comparison adds 0 or 1, and one pixel of either
    // kind is enough, so the exact dot pattern isn't fixed here.
    for (int y = 10 + 62; y < 80; ++y) {
        grey += qGray(image.pixel(50, y)) == 180;
        white += image.pixel(50, y) == 0xffffffffu;
    }
    EXPECT_GT(grey, 0) << "the dotted centre line";
    EXPECT_GT(white, 0) << "the gaps of the centre line";
    // Column 51 is scene x = 1, right beside the centre line, so a wider line would turn it grey.
    EXPECT_EQ(image.pixel(51, 10 + 65), 0xffffffffu) << "one pixel wide";
    EXPECT_EQ(qAlpha(image.pixel(50 + 20, 10 + 65)), 255) << "opaque everywhere";
}

} // namespace
