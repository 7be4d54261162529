// A notebook page in the program's window, moved about as a person moves it: the wheel and the
// page keys scroll it to its end, where a stroke drawn near the paper's edge is stored where
// the pointer drew it. Where the paper is on screen is read from the picture: white paper on
// a grey desk.

// Last: it brings Xlib's macros.
#include "window-library.h"

#include "scene/sceneitem-line.h"

namespace {

using namespace windowtest;

// The page area of the document view, in window coordinates: below the menu bar and the
// document's bar, the whole width of the window.
constexpr int kPageAreaTop = 88;
constexpr int kPageAreaHeight = 875 - kPageAreaTop;
constexpr int kPageAreaWidth = 1270;
// The page of a notebook in scene units.
constexpr double kPaperWidth = 1404;
constexpr double kPaperHeight = 1872;

bool isPaper(QRgb pixel)
{
    return pixel == qRgb(255, 255, 255);
}

// The paper's rectangle on screen (window coordinates): the bounds of the white pixels of the
// page area, ink and all.
QRect paperOnScreen(const QImage &shown)
{
    int left = shown.width();
    int right = -1;
    int top = shown.height();
    int bottom = -1;
    for (int y = kPageAreaTop; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (!isPaper(shown.pixel(x, y)))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The scene bounds of each stroke of the page file.
QList<QRectF> strokeBoundsOnDisk(const QString &path)
{
    QList<QRectF> bounds;
    Scene scene;
    if (!PageIO::readSceneFile(path, scene, 0).success)
        return bounds;
    for (const auto &node : scene.tree().sortedNodes()) {
        for (const SceneItemPtr &item : node->items(SceneItem::Line)) {
            if (const SceneLineItem *line = asLineItem(item.get()))
                bounds.append(line->line.pointsBoundingRect().translated(node->origin()));
        }
    }
    return bounds;
}

class PageViewWindow : public LibraryWindow
{
protected:
    // Opens the notebook and waits until its page takes input.
    bool openNotes()
    {
        if (!signIn())
            return false;
        opened = openByDoubleClick(kFirstCell);
        if (opened.isNull() || !waitForTitle(x, window.id, QStringLiteral("Corvantine - Notes"))) {
            ADD_FAILURE() << program->output().toStdString();
            return false;
        }
        QTest::qWait(1000);
        opened = windowtest::grabWindow(window);
        return true;
    }

    // The picture once the view has stopped changing after an input.
    QImage settled(const QImage &before)
    {
        const QImage changed = waitForChange(window, before, 0.0005, 10000);
        return changed.isNull() ? windowtest::grabWindow(window) : changed;
    }

    QPoint pageCenter() const { return {kPageAreaWidth / 2, kPageAreaTop + kPageAreaHeight / 2}; }

    QImage opened;
};

TEST_F(PageViewWindow, TheWheelAndThePageKeysReachThePagesEndAndInkLandsWhereItIsDrawn)
{
    ASSERT_TRUE(openNotes());
    // At its start the page is shown at its own size from its top: wider than the window,
    // taller than the page area.
    EXPECT_EQ(paperOnScreen(opened), QRect(0, kPageAreaTop, kPageAreaWidth, kPageAreaHeight));

    // At the end of the scroll the paper's bottom edge stands a fifth of a view height below
    // the top of the page area, with the desk under it.
    x.wheel(onScreen(pageCenter()), 30);
    const QImage end = settled(opened);
    const QRect paper = paperOnScreen(end);
    const int edge = kPageAreaTop + kPageAreaHeight / 5;
    EXPECT_NEAR(paper.bottom() + 1, edge, 2) << program->output().toStdString();
    EXPECT_EQ(paper.left(), 0);
    EXPECT_EQ(paper.top(), kPageAreaTop);
    EXPECT_FALSE(isPaper(end.pixel(pageCenter())));

    // A stroke just above the edge; the stored stroke lies where the pointer went, taking
    // the edge on screen for the paper's bottom at y 1872 and the window's middle for x 0.
    const int bottomEdge = paper.bottom() + 1;
    const QPoint from(300, bottomEdge - 40);
    const QPoint to(700, bottomEdge - 20);
    x.drag(onScreen(from), onScreen(to));
    const QImage inked = settled(end);
    EXPECT_TRUE(inkNear(inked, (from + to) / 2));
    const auto sceneOf = [&](QPoint at) {
        return QPointF(at.x() - kPageAreaWidth / 2, kPaperHeight - (bottomEdge - at.y()));
    };

    // Back to the top with Page Up, and to the end again with Page Down.
    for (int i = 0; i < 4; ++i)
        x.pressKey(XK_Page_Up);
    EXPECT_LT(differingShare(settled(inked), opened), 0.001);
    for (int i = 0; i < 4; ++i)
        x.pressKey(XK_Page_Down);
    EXPECT_LT(differingShare(settled(opened), inked), 0.001);

    // The arrow keys scroll by steps: three up move the edge down by as much as a notch.
    for (int i = 0; i < 3; ++i)
        x.pressKey(XK_Up);
    const QImage stepped = settled(inked);
    EXPECT_NEAR(paperOnScreen(stepped).bottom() + 1, bottomEdge + 120, 1);

    // Ctrl and two notches of the wheel towards the person zoom out by two steps: the paper,
    // narrower than the window now, shows its sides and its end against the desk.
    x.wheel(onScreen(QPoint(kPageAreaWidth / 2, bottomEdge + 100)), 2, {XK_Control_L});
    const QImage zoomed = settled(stepped);
    EXPECT_NEAR(paperOnScreen(zoomed).width(), kPaperWidth / 1.25 / 1.25, 2);
    const auto picture = compareWithReference(zoomed, QStringLiteral("page-end-zoomed-out.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();

    x.click(onScreen(kCloseDocumentButton));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return strokesOnDisk(pagePath(notes)) == 1; }, 20000))
        << program->output().toStdString();
    const QList<QRectF> strokes = strokeBoundsOnDisk(pagePath(notes));
    ASSERT_EQ(strokes.size(), 1);
    const QRectF expected = QRectF(sceneOf(from), sceneOf(to)).normalized();
    EXPECT_NEAR(strokes[0].left(), expected.left(), 3);
    EXPECT_NEAR(strokes[0].right(), expected.right(), 3);
    EXPECT_NEAR(strokes[0].top(), expected.top(), 3);
    EXPECT_NEAR(strokes[0].bottom(), expected.bottom(), 3);
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

} // namespace
