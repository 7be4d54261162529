/*
 * Drives the handler that lets selected text be dragged to a new place with the pen. A selection
 * places up to three hotspot items over the text, a pen press starts the drag, and each larger
 * move asks the worker for a drop target, whose answer positions a caret. Lifting the pen moves
 * the text if a target is known. Because answers come from the worker, the tests settle or wait
 * before they look at the caret, and some of them let an answer arrive late or from the wrong view
 * on purpose. Pen positions are in view coordinates, while targets and hotspot rectangles are in
 * scene coordinates.
 */
#include "documentworker-fixture.h"
#include "standin-sceneview.h"

#include "view/textdroptarget.h"

#include "sceneview/textdraghandler.h"

#include "testsupport/qstring-print.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/editing/sceneparticipant.h"
#include "scene/text/scenetextitem.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using DropTarget = TextDragHandler::DropTarget;

// The Unicode paragraph separator. It takes up one text position, so the paragraph after a
// ten-character one starts at position 11.
const QString kSeparator = QString(QChar(0x2029));

// A page whose text is open in a controller and shown through a tile manager at twice the
// scene's size, with a handler wired as the page's QML wires it: the hotspots, the caret
// (hidden until there is a target) and insertMoved asking for the caret's place.
struct DragFixture : sceneviewtest::DocumentWorkerFixture
{
    // A second page is left blank: it has no text.
    explicit DragFixture(const QString &text) : DocumentWorkerFixture(2)
    {
        // The root document must exist before text can be inserted, and the participant is focused
        // at position 0 first so that the insertion has a place to go.
        controller = SceneController::create(worker.get(), pageId());
        controller->createRootDocument();
        onScene(pageId(), [text](Scene &scene) {
            scene.participant()->focus(scene.rootText()->id, 0);
            scene.participant()->insertText(*scene.rootText(), text);
        });
        tiles = std::make_unique<SceneTileManager>(worker.get(), pageId(), QImage::Format_RGB32);
        tiles->setTileSize(QSize(256, 256));
        tiles->setViewportSize(QSize(800, 1000));
        // Scene point (0, 300) sits in the middle of the view, at pixel (400, 500), and one scene
        // unit is 2 pixels. Scene point (50, 50) is therefore view point (500, 0).
        tiles->setFocalPoint(QPointF(0, 300), 2.0);
        view = sceneviewtest::standInSceneView(controller.get(), tiles.get(), worker.get());
        caret.setVisible(false);
        handler.setSceneView(view.get());
        handler.setTopHotspot(&top);
        handler.setMiddleHotspot(&middle);
        handler.setBottomHotspot(&bottom);
        handler.setVisibleCaret(&caret);
        handler.setActive(true);
        // Without this connection a pen move would only emit insertMoved. Nothing would ask the
        // worker for a target, and the caret would never show.
        QObject::connect(&handler, &TextDragHandler::insertMoved, &handler,
                         &TextDragHandler::updateCaret);
        settle();
    }

    // Selects [from, to) and places the hotspots over it, as QML does when the selection
    // changes.
    void select(int from, int to)
    {
        // The text cursor is read after settling, once the worker has handled the selection. Both
        // positions have to be handed over before updateMouseAreas, which lays out the hotspots
        // from them. from may be larger than to, which gives a backwards selection.
        controller->selectTextRange(from, to);
        settle();
        handler.setAnchorPosition(controller->textCursor()->textCursorAnchorPosition());
        handler.setCursorPosition(controller->textCursor()->textCursorPosition());
        handler.updateMouseAreas();
    }

    // Fetches the text through a job on the worker instead of touching the scene from the test's
    // thread. The reading helpers pass false as the last argument to onScene, unlike the insertion
    // in the constructor.
    QString text()
    {
        QString result;
        onScene(
            pageId(),
            [&result](Scene &scene) {
                SceneTextItem &item = *scene.rootText();
                result = item.textAt(0, item.length());
            },
            false);
        return result;
    }

    // Meant for comparing before and after, since setting up the page may already have left steps
    // on the stack.
    int undoCount()
    {
        int count = 0;
        onScene(
            pageId(), [&count](Scene &scene) { count = scene.actionStack()->undoCount(); }, false);
        return count;
    }

    // Reads the page text's layout on the worker.
    template<typename Read>
    auto layout(Read read)
    {
        // The result type is whatever the reader returns. It must be a value that can be
        // default-constructed and assigned, because it is filled in from inside the job.
        decltype(read(std::declval<SceneTextItem &>())) result {};
        onScene(
            pageId(), [&](Scene &scene) { result = read(*scene.rootText()); }, false);
        return result;
    }

    // The pen moved to a scene point, with the answer of the worker awaited.
    void dragTo(QPointF scenePoint)
    {
        // penDrag expects view coordinates, so the scene point is converted first.
        handler.penDrag(tiles->sceneToView(scenePoint));
        settle();
    }

    // Members are destroyed in reverse order: the handler goes first, while the items, view, tile
    // manager and controller it works with are still alive. The worker in the base class outlives
    // them all.
    std::shared_ptr<SceneController> controller;
    std::unique_ptr<SceneTileManager> tiles;
    std::unique_ptr<QQuickItem> view;
    QQuickItem top;
    QQuickItem middle;
    QQuickItem bottom;
    TextInsertCaret caret;
    TextDragHandler handler;
};

TEST(TextDragHandler, PenDownStartsADragOnlyOnAnActiveHandlerOverAnActiveView)
{
    struct Row
    {
        const char *name;
        bool handlerActive;
        sceneviewtest::StandInStatus viewStatus;
        bool drags;
    };
    const std::vector<Row> rows = {
        {"both active", true, sceneviewtest::Active, true},
        {"handler inactive", false, sceneviewtest::Active, false},
        {"view updating", true, sceneviewtest::Updating, false},
        {"view inactive", true, sceneviewtest::Inactive, false},
    };
    // One fixture serves all rows, so each row has to restore the active states and end its drag
    // before the next begins.
    DragFixture fixture(QStringLiteral("one two three"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        fixture.handler.setActive(row.handlerActive);
        sceneviewtest::setStandInStatus(*fixture.view, row.viewStatus);
        QSignalSpy dragging(&fixture.handler, &TextDragHandler::draggingChanged);
        fixture.handler.penDown(QPointF(10, 10));
        EXPECT_EQ(fixture.handler.dragging(), row.drags);
        EXPECT_EQ(dragging.count(), row.drags ? 1 : 0);
        sceneviewtest::setStandInStatus(*fixture.view, sceneviewtest::Active);
        fixture.handler.setActive(true);
        // Switching the mouse areas off also ends a running drag. In the rows where none was
        // started it simply leaves dragging false.
        fixture.handler.enableMouseAreas(false);
        EXPECT_FALSE(fixture.handler.dragging());
    }
}

TEST(TextDragHandler, OnlyMovesOfMoreThanTwoSceneUnitsMoveTheDrag)
{
    DragFixture fixture(QStringLiteral("one two three"));
    TextDragHandler &handler = fixture.handler;
    const SceneTileManager &tiles = *fixture.tiles;
    // Not dragging: the pen is not followed.
    handler.penDrag(tiles.sceneToView(QPointF(50, 50)));
    EXPECT_EQ(handler.dragPosition(), QPointF(0, 0));

    // Pressing alone does not set the drag position. The first move, to the very same spot, is
    // still counted and announced, and later moves are measured from there.
    handler.penDown(tiles.sceneToView(QPointF(50, 50)));
    QSignalSpy moved(&handler, &TextDragHandler::insertMoved);
    QSignalSpy position(&handler, &TextDragHandler::dragPositionChanged);
    handler.penDrag(tiles.sceneToView(QPointF(50, 50)));
    EXPECT_EQ(handler.dragPosition(), QPointF(50, 50));
    // Exactly 2 units (4 pixels at this zoom) is not enough.
    handler.penDrag(tiles.sceneToView(QPointF(52, 50)));
    EXPECT_EQ(handler.dragPosition(), QPointF(50, 50));
    // The distance is measured in a straight line from the last accepted position, (50, 50): 1.5
    // on each axis gives about 2.12, which is enough. The refused move to (52, 50) did not become
    // the new reference, otherwise this step would be only about 1.58 long.
    handler.penDrag(tiles.sceneToView(QPointF(51.5, 51.5)));
    EXPECT_EQ(handler.dragPosition(), QPointF(51.5, 51.5));
    // The moves to (50, 50) and (51.5, 51.5) count, and the one of exactly 2 units does not.
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(position.count(), 2);
}

TEST(TextDragHandler, HotspotsCoverTheSelectionLineByLine)
{
    // Three paragraphs of one line each, with room between them.
    const QString paragraphs = QStringLiteral("alpha beta") + kSeparator
        + QStringLiteral("gamma delta") + kSeparator + QStringLiteral("epsilon zeta");
    // 200 characters without a separator, long enough to wrap, so that one paragraph has several
    // lines.
    QString wrapped;
    for (int i = 0; i < 40; ++i)
        wrapped += QStringLiteral("word ");
    struct Row
    {
        const char *name;
        QString text;
        int from;
        // Negative: that many characters into the second line of the text.
        int to;
        bool middle;
        bool bottom;
    };
    // In the three paragraphs the positions 0 to 9, 11 to 21 and 23 to 34 are letters, so 3 to 27
    // runs from the first into the third, and 8 to 13 ends two letters into the second. In the
    // wrapped rows the middle depends on whether the end lies right of the start: 12 to the second
    // line's third character leaves no overlap, while 2 to its thirteenth does.
    const std::vector<Row> rows = {
        {"within one line", paragraphs, 2, 8, false, false},
        {"backwards within one line", paragraphs, 8, 2, false, false},
        {"over three lines", paragraphs, 3, 27, true, true},
        {"over three lines backwards", paragraphs, 27, 3, true, true},
        {"over two paragraphs: the room between them is the middle", paragraphs, 8, 13, true, true},
        {"over two lines of a paragraph, the end left of the start", wrapped, 12, -2, false, true},
        {"over two lines of a paragraph, the end right of the start", wrapped, 2, -12, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        DragFixture fixture(row.text);
        int to = row.to;
        if (to < 0) {
            // Where the text wraps depends on the font, so the start of the second line is found
            // by walking until a position has another height.
            to = fixture.layout([](SceneTextItem &text) {
                const double firstLine = text.cursorPoint(0, 0).y();
                int position = 0;
                while (position < text.length() && text.cursorPoint(position, 0).y() == firstLine)
                    ++position;
                return position;
            });
            ASSERT_LT(to, fixture.layout([](SceneTextItem &text) { return text.length(); }));
            // row.to is negative here, so subtracting it moves forward: with -2 the selection ends
            // two characters into the second line. The assertion before it fails if the text did
            // not wrap at all.
            to -= row.to;
        }
        fixture.select(row.from, to);
        const SceneTileManager &tiles = *fixture.tiles;
        const TextDragHandler &handler = fixture.handler;
        // Normalised because a backwards selection may give a rectangle with negative width or
        // height.
        const QRectF bounds = fixture.controller->textCursor()->textSelectionBounds().normalized();
        ASSERT_TRUE(bounds.isValid());
        const QRectF topRect = handler.topHotspotRect();
        ASSERT_TRUE(topRect.isValid());
        EXPECT_TRUE(fixture.top.isEnabled());
        // The rectangle is kept in scene coordinates and the item in view coordinates, so the two
        // match only after the conversion.
        EXPECT_EQ(QRectF(fixture.top.position(), fixture.top.size()), tiles.sceneToView(topRect));
        EXPECT_EQ(handler.middleHotspotRect().isValid(), row.middle);
        EXPECT_EQ(fixture.middle.isEnabled(), row.middle);
        EXPECT_EQ(handler.bottomHotspotRect().isValid(), row.bottom);
        EXPECT_EQ(fixture.bottom.isEnabled(), row.bottom);
        // A hotspot that is not needed must shrink to nothing as well as be disabled, so that no
        // old area from an earlier selection stays over the text.
        for (QQuickItem *unused : {&fixture.middle, &fixture.bottom}) {
            if (!unused->isEnabled()) {
                EXPECT_EQ(unused->size(), QSizeF(0, 0));
            }
        }
        // With no bottom part the selection is on one line, and the top hotspot alone covers
        // exactly its bounds.
        if (!row.bottom) {
            EXPECT_EQ(topRect, bounds);
            continue;
        }
        // The first line from the start of the selection, the last up to its end, all
        // inside the selection's bounds and stacked in order.
        const QPointF start = std::min(row.from, to) == row.from
            ? fixture.controller->textCursor()->textCursorAnchorPosition()
            : fixture.controller->textCursor()->textCursorPosition();
        const QRectF bottomRect = handler.bottomHotspotRect();
        // The anchor is at row.from and the cursor at the other end, so the start is whichever of
        // them has the smaller position. The top part runs from there to the right edge, and the
        // bottom part begins at the left edge.
        EXPECT_DOUBLE_EQ(topRect.left(), start.x());
        EXPECT_DOUBLE_EQ(topRect.right(), bounds.right());
        EXPECT_DOUBLE_EQ(bottomRect.left(), bounds.left());
        EXPECT_DOUBLE_EQ(bottomRect.bottom(), bounds.bottom());
        EXPECT_LE(topRect.bottom(), bottomRect.top());
        EXPECT_EQ(QRectF(fixture.bottom.position(), fixture.bottom.size()),
                  tiles.sceneToView(bottomRect));
        if (row.middle) {
            const QRectF middleRect = handler.middleHotspotRect();
            // The middle fills exactly the space between the other two, so the pen finds no gap
            // when it presses between lines.
            EXPECT_DOUBLE_EQ(middleRect.top(), topRect.bottom());
            EXPECT_DOUBLE_EQ(middleRect.bottom(), bottomRect.top());
            // The full width between whole lines; between two lines of one paragraph only
            // the band from the start to the end.
            EXPECT_GE(middleRect.left(), bounds.left());
            EXPECT_LE(middleRect.right(), bounds.right());
        }
    }
}

TEST(TextDragHandler, DropTargetsInsideTheTextBetweenParagraphsAndBelowIt)
{
    DragFixture fixture(QStringLiteral("alpha beta") + kSeparator + QStringLiteral("gamma delta"));
    const int length = fixture.layout([](SceneTextItem &text) { return text.length(); });
    const QRectF first
        = fixture.layout([](SceneTextItem &text) { return text.positionRect(0, 0); });
    // Position 11 is the first letter of the second paragraph: ten letters and one separator come
    // before it.
    const QRectF second
        = fixture.layout([](SceneTextItem &text) { return text.positionRect(11, 0); });
    const int fontSize = fixture.layout(
        [](SceneTextItem &text) { return text.fontPixelSize(text.paragraphStyleAt(11)); });
    // The height of one empty line below the text: the font size plus the paragraph's margins, cut
    // to a whole number before they are added. The expected positions further down rely on this
    // same step.
    const double lineStep = fontSize + static_cast<int>(fixture.layout([](SceneTextItem &text) {
                                return text.blockMargins(11);
                            }));
    ASSERT_GT(lineStep, 0);

    // Asks on the worker, as the target depends on the text's layout. The result is empty when
    // there is no target, and also when the target equals the previous one passed in.
    const auto targetAt = [&fixture](QPointF point, DropTarget previous = {}) {
        std::optional<DropTarget> target;
        fixture.onScene(
            fixture.pageId(),
            [&](Scene &scene) { target = textdrag::dropTargetAt(&scene, point, previous); }, false);
        return target;
    };

    // In a word of the first line: a caret standing on that line, as high as its font.
    const QPointF inWord(first.left() + 20, first.center().y());
    const std::optional<DropTarget> inside = targetAt(inWord);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->kind, DropTarget::Insertion);
    // Strictly between 0 and 10, so the caret is inside the first paragraph and not at one of its
    // ends.
    EXPECT_GT(inside->position, 0);
    EXPECT_LT(inside->position, 10);
    // An insertion is drawn as an upright bar, so both ends share the same x. A new paragraph is
    // drawn as a level line, where both share the same y.
    EXPECT_EQ(inside->from.x(), inside->to.x());
    EXPECT_EQ(inside->to.y() - inside->from.y(), fontSize);
    // The same answer again is not announced.
    EXPECT_FALSE(targetAt(inWord, *inside));

    // Below the last paragraph: one more position per whole empty line, the caret a
    // horizontal line a line step lower each time.
    const std::optional<DropTarget> justBelow = targetAt(QPointF(0, second.bottom() + 1));
    const std::optional<DropTarget> threeBelow
        = targetAt(QPointF(0, second.bottom() + 1 + 3 * lineStep));
    ASSERT_TRUE(justBelow && threeBelow);
    EXPECT_EQ(justBelow->kind, DropTarget::NewParagraph);
    EXPECT_EQ(threeBelow->kind, DropTarget::NewParagraph);
    // Positions at or beyond the text's length stand for paragraphs that do not exist yet. Each
    // whole line step further down adds one, so three steps lower gives a position three higher.
    EXPECT_GE(justBelow->position, length);
    EXPECT_EQ(threeBelow->position, justBelow->position + 3);
    EXPECT_EQ(justBelow->from.y(), justBelow->to.y());
    EXPECT_DOUBLE_EQ(threeBelow->from.y(), justBelow->from.y() + 3 * lineStep);
    EXPECT_LT(justBelow->from.x(), justBelow->to.x());

    // A page without text has no target.
    bool answered = true;
    // answered starts as true, so a false result shows that the job really ran and found no target
    // on the blank second page.
    ASSERT_TRUE(fixture.onScene(
        fixture.pageId(1),
        [&](Scene &scene) { answered = textdrag::dropTargetAt(&scene, inWord, {}).has_value(); },
        false));
    EXPECT_FALSE(answered);
}

TEST(TextDragHandler, ADropMovesTheTextAsOneUndoStep)
{
    DragFixture fixture(QStringLiteral("one two three"));
    // Positions 4 to 8 cover "two " including the space after it, which is why the space moves
    // along with the word.
    fixture.select(4, 8);
    const int undoBefore = fixture.undoCount();
    TextDragHandler &handler = fixture.handler;
    const QPointF end = fixture.layout([](SceneTextItem &text) { return text.cursorPoint(13, 0); });

    handler.penDown(QPointF());
    // Aims 4 scene units above the caret point of position 13, the end of the text, and expects
    // the target to be that position.
    fixture.dragTo(end - QPointF(0, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.caret.isVisible(); }, 10000));
    EXPECT_EQ(handler.dropTarget().kind, DropTarget::Insertion);
    EXPECT_EQ(handler.dropTarget().position, 13);
    // A bar 6 pixels wide around the caret's line, in view coordinates.
    EXPECT_EQ(fixture.caret.width(), 6);
    // The caret's x is the left edge of a 6 pixel bar, so adding 3 gives its middle. One pixel of
    // slack allows for rounding.
    EXPECT_NEAR(fixture.caret.x() + 3, fixture.tiles->sceneToView(end).x(), 1);

    QSignalSpy dragging(&handler, &TextDragHandler::draggingChanged);
    handler.penUp(QPointF());
    EXPECT_FALSE(handler.dragging());
    EXPECT_EQ(dragging.count(), 1);
    EXPECT_FALSE(fixture.caret.isVisible());
    // Position 13 refers to the text before the move. Once the four characters of "two " are gone,
    // the same place is position 9, the end of "one three", and the text goes in there.
    EXPECT_EQ(fixture.text(), QStringLiteral("one threetwo "));
    // Removing and inserting have to be grouped, otherwise a single undo would leave the text
    // without the moved word.
    EXPECT_EQ(fixture.undoCount(), undoBefore + 1);

    fixture.controller->undo();
    fixture.settle();
    EXPECT_EQ(fixture.text(), QStringLiteral("one two three"));
}

TEST(TextDragHandler, OverTheDraggedTextThereIsNoTargetAndLiftingMovesNothing)
{
    DragFixture fixture(QStringLiteral("one two three"));
    fixture.select(4, 8);
    TextDragHandler &handler = fixture.handler;
    const QPointF end = fixture.layout([](SceneTextItem &text) { return text.cursorPoint(13, 0); });
    handler.penDown(QPointF());
    // A real target is set up first, so the test shows that moving back over the selection clears
    // it, and not merely that none was ever found.
    fixture.dragTo(end - QPointF(0, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.caret.isVisible(); }, 10000));

    // The hotspot rectangle is already in scene coordinates, as dragTo expects. Dropping text onto
    // itself has no meaning, so the target becomes None and the caret is hidden.
    fixture.dragTo(handler.topHotspotRect().center());
    EXPECT_EQ(handler.dropTarget().kind, DropTarget::None);
    EXPECT_FALSE(fixture.caret.isVisible());
    handler.penUp(QPointF());
    EXPECT_FALSE(handler.dragging());
    EXPECT_EQ(fixture.text(), QStringLiteral("one two three"));
}

TEST(TextDragHandler, APenLiftedBeforeTheAnswerLeavesNoCaretBehind)
{
    DragFixture fixture(QStringLiteral("one two three"));
    fixture.select(4, 8);
    TextDragHandler &handler = fixture.handler;
    const QPointF end = fixture.layout([](SceneTextItem &text) { return text.cursorPoint(13, 0); });
    handler.penDown(QPointF());
    // The worker is asked, and the pen lifts before its answer is in.
    handler.penDrag(fixture.tiles->sceneToView(end - QPointF(0, 4)));
    // No target is known yet at this moment, so lifting the pen ends the drag without moving any
    // text.
    handler.penUp(QPointF());
    // Lets the worker finish and then delivers what is waiting in the event queue, so the late
    // answer really reaches the handler before the caret is checked.
    fixture.settle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(handler.dragging());
    EXPECT_FALSE(fixture.caret.isVisible());
    EXPECT_EQ(fixture.text(), QStringLiteral("one two three"));
}

TEST(TextDragHandler, ACancelledDragEndsOnceAndNeedsEveryPart)
{
    DragFixture fixture(QStringLiteral("one two three"));
    fixture.select(4, 8);
    TextDragHandler &handler = fixture.handler;
    const QPointF end = fixture.layout([](SceneTextItem &text) { return text.cursorPoint(13, 0); });

    // Without a caret the mouse areas are left alone and the drag goes on.
    handler.penDown(QPointF());
    // Taking the caret away makes the handler incomplete, and enableMouseAreas then returns
    // without effect: the drag continues and the hotspots stay enabled.
    handler.setVisibleCaret(nullptr);
    handler.enableMouseAreas(false);
    EXPECT_TRUE(handler.dragging());
    EXPECT_TRUE(fixture.top.isEnabled());
    handler.setVisibleCaret(&fixture.caret);

    fixture.dragTo(end - QPointF(0, 4));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.caret.isVisible(); }, 10000));
    // Created after the drag has begun, so it counts only the signal for its end.
    QSignalSpy dragging(&handler, &TextDragHandler::draggingChanged);
    handler.enableMouseAreas(false);
    EXPECT_FALSE(handler.dragging());
    EXPECT_EQ(dragging.count(), 1);
    EXPECT_FALSE(fixture.caret.isVisible());
    EXPECT_FALSE(fixture.top.isEnabled());
    EXPECT_EQ(handler.dropTarget().kind, DropTarget::None);
    // The pen is normally lifted after a cancel as well. With the target already cleared, that
    // lift must not move the text.
    handler.penUp(QPointF());
    fixture.settle();
    EXPECT_EQ(fixture.text(), QStringLiteral("one two three"));

    // A view that stops being active ends a drag at the next pen move, moving nothing.
    handler.penDown(QPointF());
    sceneviewtest::setStandInStatus(*fixture.view, sceneviewtest::Updating);
    handler.penDrag(fixture.tiles->sceneToView(end));
    EXPECT_FALSE(handler.dragging());
}

TEST(TextDragHandler, OnlyAnswersForThisViewDuringADragShowTheCaret)
{
    DragFixture fixture(QStringLiteral("one two three"));
    TextDragHandler &handler = fixture.handler;
    handler.penDown(QPointF());
    // An item that is not the handler's view, used as the sender of answers that belong to some
    // other page.
    QQuickItem other;
    // Built by hand and passed straight to handleDragResult, so this test depends on neither the
    // text's layout nor the worker's timing.
    DropTarget caretTarget;
    caretTarget.kind = DropTarget::Insertion;
    caretTarget.position = 3;
    caretTarget.from = QPointF(10, 10);
    caretTarget.to = QPointF(10, 30);

    handler.handleDragResult(caretTarget, &other);
    EXPECT_FALSE(fixture.caret.isVisible());
    EXPECT_EQ(handler.dropTarget().kind, DropTarget::None);
    handler.handleDragResult(caretTarget, nullptr);
    EXPECT_FALSE(fixture.caret.isVisible());

    handler.handleDragResult(caretTarget, fixture.view.get());
    EXPECT_TRUE(fixture.caret.isVisible());
    EXPECT_EQ(handler.dropTarget().position, 3);
    // An empty target takes the caret away even when it names another view, whereas a target with
    // a place is accepted only from the handler's own view.
    handler.handleDragResult(DropTarget(), &other);
    EXPECT_FALSE(fixture.caret.isVisible());
    EXPECT_EQ(handler.dropTarget().kind, DropTarget::None);

    // A horizontal line between paragraphs is padded 3 pixels above and below.
    DropTarget lineTarget;
    lineTarget.kind = DropTarget::NewParagraph;
    lineTarget.position = 8;
    lineTarget.from = QPointF(-100, 50);
    lineTarget.to = QPointF(100, 50);
    handler.handleDragResult(lineTarget, fixture.view.get());
    // Both ends share the same y, so the rectangle has no height before the padding. With this
    // view the line runs from pixel 200 to 600 at y = 0, and the caret becomes 402 wide and 6
    // high, starting at (199, -3).
    const QRect line = QRectF(fixture.tiles->sceneToView(lineTarget.from),
                              fixture.tiles->sceneToView(lineTarget.to))
                           .toRect();
    EXPECT_EQ(QRectF(fixture.caret.position(), fixture.caret.size()),
              QRectF(line.adjusted(-1, -3, 1, 3)));

    // An answer that arrives after the drag ended shows nothing.
    handler.enableMouseAreas(false);
    handler.handleDragResult(caretTarget, fixture.view.get());
    EXPECT_FALSE(fixture.caret.isVisible());
}

TEST(TextDragHandler, AViewThatIsDestroyedReadsNullAndNotifies)
{
    TextDragHandler handler;
    auto view = std::make_unique<QQuickItem>();
    QSignalSpy changed(&handler, &TextDragHandler::sceneViewChanged);
    handler.setSceneView(view.get());
    // The same view again is no change, so only the first call signals.
    handler.setSceneView(view.get());
    EXPECT_EQ(changed.count(), 1);
    // The handler does not own the view. When the view is destroyed, the handler must drop it by
    // itself and announce the change, which is the second signal.
    view.reset();
    EXPECT_EQ(handler.sceneView(), nullptr);
    EXPECT_EQ(changed.count(), 2);
    // Without a view nothing starts.
    handler.setActive(true);
    handler.penDown(QPointF());
    EXPECT_FALSE(handler.dragging());
}

} // namespace
