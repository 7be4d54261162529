/*
 * Runs a page of four checkbox paragraphs through toggles, drawn strokes, indentation and debug
 * painting, and reads the outcome back from the paragraph styles. SetUp rebuilds the page and
 * empties the undo stack, and the table-driven tests call it again for every row so that no row
 * sees the ticks of the one before. Positions are character offsets in the root text. Undo counts
 * are compared along with the states, since a change that spreads to several boxes has to remain
 * one step.
 */
#include "anchors/sceneanchormanager-test-support.h"

#include "scene/actions/scenetextaction-paragraph.h"
#include "scene/actions/scenetextedits.h"
#include "scene/anchors/scenecheckboxmanager.h"

namespace {

using actiontest::ActionSceneTest;
using actiontest::stroke;

// Alpha, Bravo and Charlie below it one level in, and Delta.
class CheckboxTest : public ActionSceneTest
{
public:
    // Offset of the first letter of each paragraph: Alpha's five letters and its break put Bravo
    // at 6, six more put Charlie at 12, and Charlie's seven letters and break put Delta at 20.
    // They hold until text is typed before them.
    static constexpr int alpha = 0;
    static constexpr int bravo = 6;
    static constexpr int charlie = 12;
    static constexpr int delta = 20;

    void SetUp() override
    {
        ActionSceneTest::SetUp();
        scene->createRootDocument();
        type(0, QStringLiteral("Alpha\nBravo\nCharlie\nDelta"));
        const scene::ParagraphStyle box = scene::ParagraphStyle::checkboxUnchecked();
        for (const int position : {alpha, delta})
            setParagraphType(text(), position, box);
        for (const int position : {bravo, charlie})
            setParagraphType(text(), position, box.withIndentLevel(1));
        stack().clear();
    }

    SceneTextItem &text() const { return *scene->rootText(); }
    SceneCheckboxManager &boxes() const { return *scene->checkboxManager(); }
    // "u", "c", "i" or "p" for each box, in order.
    QString states() const
    {
        QString out;
        for (const int position : {alpha, bravo, charlie, delta}) {
            const scene::ParagraphStyle style = text().paragraphStyleAt(position);
            out += style.isChecked()          ? u'c'
                : style.isImplicitlyChecked() ? u'i'
                : style.isPartiallyChecked()  ? u'p'
                                              : u'u';
        }
        return out;
    }
    QRectF boxAt(int position) const
    {
        for (const CheckboxRow &row : boxes().checkboxes()) {
            if (row.position == position)
                return row.box;
        }
        ADD_FAILURE() << "no checkbox at " << position;
        return {};
    }
    Line tickIn(const QRectF &box, Line::Tool tool = Line::Ballpointv2) const
    {
        // Five points from 10 left of and above the centre, in four steps of (4, 6), so the last
        // one lies at (6, 14) from the centre.
        return stroke(box.center() - QPointF(10, 10), 5, {4, 6}, tool);
    }
};

TEST_F(CheckboxTest, TableFollowsTheText)
{
    ASSERT_EQ(boxes().checkboxes().size(), 4u);
    EXPECT_EQ(boxes().checkboxes()[1].parentPosition, alpha);
    // Charlie hangs under Alpha, not under Bravo, which stands on the same level; a top-level box
    // has parent -1.
    EXPECT_EQ(boxes().checkboxes()[2].parentPosition, alpha);
    EXPECT_EQ(boxes().checkboxes()[3].parentPosition, -1);
    type(0, QStringLiteral("xy"));
    EXPECT_EQ(boxes().checkboxes()[1].position, bravo + 2);
    const SceneLink link = boxes().checkboxLink(boxAt(bravo + 2).center());
    EXPECT_EQ(link.destinationUrl, QStringLiteral("qzcheckbox://index=%1").arg(bravo + 2));
    EXPECT_TRUE(boxes().checkboxLink(QPointF(-2000, -2000)).destinationUrl.isEmpty());
}

TEST_F(CheckboxTest, TogglesSpreadThroughTheList)
{
    struct Row
    {
        const char *name;
        std::vector<int> toggles;
        const char *states;
    };
    // States read Alpha, Bravo, Charlie, Delta. Ticking Bravo alone makes its parent partial,
    // pcuu; ticking Charlie as well makes the parent implicitly checked. Toggling Bravo under a
    // ticked Alpha clears Bravo, leaves Charlie implicit and turns Alpha from c to p: puiu.
    const Row rows[] = {
        {"parent ticks its children implicitly", {alpha}, "ciiu"},
        {"one child of two", {bravo}, "pcuu"},
        {"both children",
         {bravo, charlie},
         "icc"
         "u"},
        {"child unticked under a ticked parent", {alpha, bravo}, "puiu"},
        {"ticked then unticked", {alpha, alpha}, "uuuu"},
        {"a box of its own", {delta}, "uuuc"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        for (const int position : row.toggles)
            boxes().toggleCheckbox(position);
        EXPECT_EQ(states(), QString::fromLatin1(row.states));
        EXPECT_EQ(stack().undoCount(), static_cast<int>(row.toggles.size()));
        while (stack().undoCount() > 0)
            stack().undo();
        EXPECT_EQ(states(), QStringLiteral("uuuu"));
    }
    SetUp();
    // Offset -1 is outside the text and 3 is in the middle of Alpha, where no checkbox starts.
    boxes().toggleCheckbox(-1);
    boxes().toggleCheckbox(3);
    EXPECT_EQ(stack().undoCount(), 0);
}

TEST_F(CheckboxTest, DrawnStrokesToggleTheBoxesTheyHit)
{
    struct Row
    {
        const char *name;
        // A function and not a finished line, because the box rectangles are known only after
        // SetUp has built the page for the row.
        std::function<Line(CheckboxTest &)> line;
        int result;
        const char *states;
    };
    const Row rows[] = {
        {"tick on a box", [](CheckboxTest &t) { return t.tickIn(t.boxAt(delta)); }, 2, "uuuc"},
        {"cross on a child box", [](CheckboxTest &t) { return t.tickIn(t.boxAt(bravo)); }, 2,
         "pcuu"},
        {"long stroke down the column",
         [](CheckboxTest &t) {
             // Thirty points have 29 gaps, from 5 below the top of Alpha's box to 5 above the
             // bottom of Delta's. Bravo and Charlie end as i because they take their state from
             // Alpha's tick and are not ticked themselves.
             const QRectF top = t.boxAt(alpha);
             const QRectF bottom = t.boxAt(delta);
             return stroke({top.center().x(), top.top() + 5}, 30,
                           {0, (bottom.bottom() - 5 - top.top() - 5) / 29});
         },
         2, "ciic"},
        {"short stroke beside the column",
         [](CheckboxTest &t) {
             return stroke(t.boxAt(alpha).topLeft() + QPointF(-400, 0), 5, {4, 6});
         },
         1, "uuuu"},
        {"eraser on unticked boxes",
         [](CheckboxTest &t) { return t.tickIn(t.boxAt(delta), Line::Eraser); }, 3, "uuuu"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        const int result = scene->addLine(layerId(0), row.line(*this));
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(states(), QString::fromLatin1(row.states));
        // A stroke taken as a toggle leaves no ink on the layer, and one undo reverts it all, also
        // for the long stroke that ticks both Alpha and Delta.
        if (result == 2) {
            EXPECT_TRUE(layer(0).items().isEmpty());
            EXPECT_EQ(stack().undoCount(), 1);
            stack().undo();
            EXPECT_EQ(states(), QStringLiteral("uuuu"));
        }
    }
}

TEST_F(CheckboxTest, EraserUnticksOnlyTickedBoxes)
{
    boxes().toggleCheckbox(delta);
    EXPECT_TRUE(boxes().checkboxHitByLine(tickIn(boxAt(delta), Line::Eraser)));
    EXPECT_EQ(states(), QStringLiteral("uuuu"));
    EXPECT_FALSE(boxes().checkboxHitByLine(tickIn(boxAt(delta), Line::Eraser)));
}

// A tick that the stack does not take is no toggle: the stroke goes the way of ink, and is
// refused as ink is.
TEST_F(CheckboxTest, RefusedToggleIsNotReportedAsOne)
{
    // The flag is set through the class, not through this scene's stack, so it must be reset
    // before the test ends or later tests would be refused too.
    SceneActionStack::setReadOnly(true);
    EXPECT_FALSE(boxes().checkboxHitByLine(tickIn(boxAt(delta))));
    EXPECT_EQ(scene->addLine(layerId(0), tickIn(boxAt(delta))), 3);
    SceneActionStack::setReadOnly(false);
    EXPECT_EQ(states(), QStringLiteral("uuuu"));
    EXPECT_FALSE(boxes().checkboxHitByLine(Line()));
}

TEST_F(CheckboxTest, IndentingUnderATickedBoxIsOneStep)
{
    boxes().toggleCheckbox(alpha);
    ASSERT_EQ(states(), QStringLiteral("ciiu"));
    const int steps = stack().undoCount();
    // One level in, Delta falls under Alpha. Delta is unticked, so Alpha can no longer count as
    // checked and becomes partial within the same step, which one undo takes back whole.
    stack().push(makeParagraphIndentAction(text(), 1, delta));
    EXPECT_EQ(stack().undoCount(), steps + 1);
    EXPECT_EQ(boxes().checkboxes()[3].parentPosition, alpha);
    EXPECT_EQ(states().at(0), u'p');
    stack().undo();
    EXPECT_EQ(states(), QStringLiteral("ciiu"));
}

TEST_F(CheckboxTest, DebugPaintingOutlinesEveryBox)
{
    ASSERT_EQ(boxes().checkboxes().size(), 4u);
    const QRect area(-1000, 0, 2000, 700);
    const QImage image = anchortest::paintOverlay(
        [this](SceneRenderContext &context) { boxes().paintDebug(context); }, area);
    for (const CheckboxRow &row : boxes().checkboxes()) {
        SCOPED_TRACE(row.position);
        const QPoint top = QPointF(row.box.center().x(), row.box.top()).toPoint() - area.topLeft();
        const QPoint left
            = QPointF(row.box.left(), row.box.center().y()).toPoint() - area.topLeft();
        EXPECT_EQ(image.pixelColor(top), QColor(Qt::blue));
        EXPECT_EQ(image.pixelColor(left), QColor(Qt::blue));
        // Four units wide: mostly blue still one unit inside the edge, white well inside.
        const QColor inside = image.pixelColor(top + QPoint(0, 1));
        EXPECT_EQ(inside.blue(), 255);
        // Blue is 255 in both pure blue and white, so the red channel tells them apart: 0 for
        // blue, 255 for white.
        EXPECT_LT(inside.red(), 128);
        EXPECT_EQ(image.pixelColor(row.box.center().toPoint() - area.topLeft()), QColor(Qt::white));
    }
}

} // namespace
