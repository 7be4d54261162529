// A notebook page in the program's window, moved about as a person moves it: the wheel and the
// page keys scroll it to its end, where a stroke drawn near the paper's edge is stored where
// the pointer drew it; the View menu zooms and fits it, offering only what would change the
// view. Where the paper is on screen is read from the picture: white paper on a grey desk.

// Last: it brings Xlib's macros.
#include "road-page-steps.h"

#include "scene/model/sceneitem-line.h"

#include <QPainter>
#include <QPdfWriter>

#include <array>
#include <optional>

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

using roadsteps::darkBox;
using roadsteps::kViewMenu;
using roadsteps::ViewItem;
using roadsteps::viewMenuItem;

bool isPaper(QRgb pixel)
{
    return pixel == qRgb(255, 255, 255);
}

int darkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return dark;
}

class PageViewWindow : public LibraryWindow
{
protected:
    // Opens the notebook and waits until its page takes input.
    bool openNotes()
    {
        if (!signIn())
            return false;
        opened = openForInput(kFirstCell, QStringLiteral("Notes"));
        return !opened.isNull();
    }

    // The picture once the view has stopped changing after an input.
    QImage settled(const QImage &before)
    {
        const QImage changed = waitForChange(window, before, 0.0005, 10000);
        return changed.isNull() ? windowtest::grabWindow(window) : changed;
    }

    QPoint pageCenter() const { return {kPageAreaWidth / 2, kPageAreaTop + kPageAreaHeight / 2}; }

    void chooseFromViewMenu(ViewItem item) { roadsteps::chooseFromViewMenu(x, window, item); }

    // Which of the View menu's zoom and fit items are offered, as the open menu shows them:
    // an offered item's text is dark, one that is not is light grey.
    std::array<bool, 5> offeredInViewMenu()
    {
        const QImage closed = windowtest::grabWindow(window);
        x.click(onScreen(kViewMenu));
        const QImage open = waitForChange(window, closed, 0.001, 5000);
        std::array<bool, 5> offered {};
        for (int i = 0; i < 5; ++i) {
            const QPoint at = viewMenuItem(static_cast<ViewItem>(i));
            int darkest = 255;
            for (int y = at.y() - 8; y <= at.y() + 8; ++y) {
                for (int x = at.x() - 40; x <= at.x() + 60; ++x)
                    darkest = std::min(darkest, qGray(open.pixel(x, y)));
            }
            offered[i] = darkest < 100;
        }
        // Closed as it was opened, by its title in the bar.
        x.click(onScreen(kViewMenu));
        x.moveTo(onScreen(pageCenter()));
        waitForChange(window, open, 0.001, 5000);
        return offered;
    }

    QImage opened;
};

TEST_F(PageViewWindow, TheWheelAndThePageKeysReachThePagesEndAndInkLandsWhereItIsDrawn)
{
    ASSERT_TRUE(openNotes());
    // At its start the page is shown at its own size from its top: wider than the window,
    // taller than the page area.
    EXPECT_EQ(roadsteps::paperOnScreen(opened),
              QRect(0, kPageAreaTop, kPageAreaWidth, kPageAreaHeight));

    // At the end of the scroll the paper's bottom edge stands a fifth of a view height below
    // the top of the page area, with the desk under it: 1,715 pixels down, which the fifteenth
    // notch reaches. A notch more would turn to the notebook's second page.
    x.wheel(onScreen(pageCenter()), 15);
    const QImage end = settled(opened);
    const QRect paper = roadsteps::paperOnScreen(end);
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

    // Back to the top with Page Up, and to the end again with Page Down, a key at a time until
    // the view shows it: a key more would turn to the other page.
    const auto pressUntilShown = [&](KeySym key, const QImage &view) {
        QImage now = windowtest::grabWindow(window);
        for (int i = 0; i < 4 && differingShare(now, view) >= 0.001; ++i) {
            x.pressKey(key);
            now = waitUntilShown(
                window, [&](const QImage &shown) { return differingShare(shown, now) > 0.0005; });
            now = waitForSteady(window, 500);
        }
        return now;
    };
    EXPECT_LT(differingShare(pressUntilShown(XK_Page_Up, opened), opened), 0.001);
    EXPECT_LT(differingShare(pressUntilShown(XK_Page_Down, inked), inked), 0.001);

    // The arrow keys scroll by steps: three up move the edge down by as much as a notch.
    for (int i = 0; i < 3; ++i)
        x.pressKey(XK_Up);
    const QImage stepped = settled(inked);
    EXPECT_NEAR(roadsteps::paperOnScreen(stepped).bottom() + 1, bottomEdge + 120, 1);

    // Ctrl and two notches of the wheel towards the person zoom out by two steps: the paper,
    // narrower than the window now, shows its sides and its end against the desk.
    x.wheel(onScreen(QPoint(kPageAreaWidth / 2, bottomEdge + 100)), 2, {XK_Control_L});
    const QImage zoomed = settled(stepped);
    EXPECT_NEAR(roadsteps::paperOnScreen(zoomed).width(), kPaperWidth / 1.25 / 1.25, 2);
    const auto picture = compareWithReference(zoomed, QStringLiteral("page-end-zoomed-out.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();

    x.click(onScreen(kCloseDocumentButton));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    ASSERT_TRUE(windowtest::waitFor([&] { return strokesOnDisk(pagePath(notes)) == 1; }, 20000))
        << program->output().toStdString();
    const QList<QRectF> strokes = roadsteps::storedStrokeBounds(pagePath(notes));
    ASSERT_EQ(strokes.size(), 1);
    const QRectF expected = QRectF(sceneOf(from), sceneOf(to)).normalized();
    EXPECT_NEAR(strokes[0].left(), expected.left(), 3);
    EXPECT_NEAR(strokes[0].right(), expected.right(), 3);
    EXPECT_NEAR(strokes[0].top(), expected.top(), 3);
    EXPECT_NEAR(strokes[0].bottom(), expected.bottom(), 3);
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The page is wider than the window at its own size: the wheel with Shift held scrolls it
// sideways, as far as each of its sides and no further; resetting the zoom shows the page as
// it opened, however it was scrolled and zoomed. Where the page is, is read off a stroke.
TEST_F(PageViewWindow, TheShiftedWheelReachesThePagesSidesAndResettingTheZoomShowsItAsOpened)
{
    ASSERT_TRUE(openNotes());
    const QRect pageArea(0, kPageAreaTop, kPageAreaWidth, kPageAreaHeight);
    x.drag(onScreen(QPoint(300, 300)), onScreen(QPoint(900, 500)));
    const QImage marked = settled(opened);
    const QRect stroke = darkBox(marked, pageArea);
    ASSERT_FALSE(stroke.isEmpty());
    // What the window hides of the paper on each side.
    const int hidden = qRound((kPaperWidth - kPageAreaWidth) / 2);

    // Towards the person shows what lies right, until the paper's right edge is the
    // window's; then away from the person as far as its left edge.
    const struct
    {
        const char *name;
        int notches;
        int strokeMoved;
    } sideways[] = {
        {"to the right side", 1, -hidden},
        {"to the left side", -3, hidden},
    };
    QImage before = marked;
    for (const auto &step : sideways) {
        x.wheel(onScreen(pageCenter()), step.notches, {XK_Shift_L});
        before = settled(before);
        const QRect moved = darkBox(before, pageArea);
        EXPECT_EQ(moved.left() - stroke.left(), step.strokeMoved) << step.name;
        EXPECT_EQ(moved.top(), stroke.top()) << step.name;
        EXPECT_EQ(roadsteps::paperOnScreen(before), pageArea) << step.name;
    }

    // Ctrl+0 after each way of moving the page about.
    const struct
    {
        const char *name;
        // A zoom key pressed with Ctrl first (the plus of a US keyboard with Shift), or none.
        KeySym zoomKey;
        // Then notches of the wheel, with Shift held or not.
        int notches;
        bool sideways;
    } moves[] = {
        {"scrolled sideways", 0, 2, true},
        {"scrolled down", 0, 3, false},
        {"zoomed in and scrolled", XK_equal, 2, false},
        {"zoomed out", XK_minus, 0, false},
    };
    for (const auto &move : moves) {
        if (move.zoomKey == XK_equal)
            x.pressChord({XK_Control_L, XK_Shift_L}, XK_equal);
        else if (move.zoomKey != 0)
            x.pressChord({XK_Control_L}, move.zoomKey);
        if (move.sideways)
            x.wheel(onScreen(pageCenter()), move.notches, {XK_Shift_L});
        else if (move.notches != 0)
            x.wheel(onScreen(pageCenter()), move.notches);
        before = settled(before);
        EXPECT_GT(differingShare(before.copy(pageArea), marked.copy(pageArea)), 0.0) << move.name;
        x.pressChord({XK_Control_L}, XK_0);
        before = settled(before);
        EXPECT_LT(differingShare(before.copy(pageArea), marked.copy(pageArea)), 0.0005)
            << move.name;
        EXPECT_EQ(darkBox(before, pageArea), stroke) << move.name;
    }
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// The View menu's zoom and fits, each step read off the screen: where the paper is, and
// which of the menu's items are offered (greyed out items are not).
TEST_F(PageViewWindow, TheViewMenuZoomsAndFitsThePageAndOffersWhatWouldChangeTheView)
{
    ASSERT_TRUE(openNotes());
    const double heightFit = double(kPageAreaHeight) / kPaperHeight;
    const struct
    {
        const char *name;
        // The View menu's item to click; none at the start.
        std::optional<ViewItem> item;
        // The paper's width on screen, no wider than the window; it stays centred.
        double paperWidth;
        // Offered afterwards, in the order of ViewItem.
        std::array<bool, 5> offered;
    } steps[] = {
        {"opened", {}, kPageAreaWidth, {true, true, false, true, true}},
        {"fit to height",
         ViewItem::FitToHeight,
         kPaperWidth * heightFit,
         {true, true, true, true, false}},
        {"zoom in",
         ViewItem::ZoomIn,
         kPaperWidth * heightFit * 1.25,
         {true, true, true, true, true}},
        {"zoom out", ViewItem::ZoomOut, kPaperWidth * heightFit, {true, true, true, true, false}},
        {"fit to width", ViewItem::FitToWidth, kPageAreaWidth, {true, true, true, false, true}},
        {"reset zoom", ViewItem::ResetZoom, kPageAreaWidth, {true, true, false, true, true}},
    };
    QImage before = opened;
    for (const auto &step : steps) {
        if (step.item) {
            chooseFromViewMenu(*step.item);
            before = settled(before);
        }
        const QRect paper = roadsteps::paperOnScreen(before);
        EXPECT_NEAR(paper.width(), step.paperWidth, 2) << step.name;
        EXPECT_NEAR(paper.center().x(), kPageAreaWidth / 2.0, 2) << step.name;
        EXPECT_EQ(offeredInViewMenu(), step.offered) << step.name;
        const QRect pageArea(0, kPageAreaTop, kPageAreaWidth, kPageAreaHeight);
        EXPECT_LT(
            differingShare(windowtest::grabWindow(window).copy(pageArea), before.copy(pageArea)),
            0.0005)
            << step.name << ": looking at the menu changed the view";
    }

    // The zoom-out shortcut goes down to a quarter of the page's own size and no further;
    // then zooming out is no longer offered.
    for (int i = 0; i < 8; ++i) {
        x.pressChord({XK_Control_L}, XK_minus);
        before = settled(before);
    }
    EXPECT_NEAR(roadsteps::paperOnScreen(before).width(), kPaperWidth / 4, 2);
    EXPECT_EQ(offeredInViewMenu(), (std::array<bool, 5> {true, false, true, true, true}));
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

// A PDF page opens fitted to the window's width, which shows less than half of it: the wheel
// reaches its end and Page Up its top again, and fitting it to its height shows all of it.
TEST_F(PageViewWindow, APdfPageScrollsToItsEndAndFitsItsHeight)
{
    {
        QPdfWriter pdf(home.path() + QStringLiteral("/Travel plan.pdf"));
        QPainter painter(&pdf);
        painter.setFont(QFont(QStringLiteral("Sans"), 40));
        painter.drawText(QPointF(1000, 1500), QStringLiteral("Day one"));
    }
    ASSERT_TRUE(signIn());
    x.click(onScreen(kImportButton));
    ASSERT_FALSE(waitForChange(window, library).isNull());
    x.doubleClick(onScreen(kImportFileRow));
    // The imported document is the newest: the first of the grid.
    ASSERT_FALSE(waitForChange(window, library, 0.002).isNull());
    // Its thumbnail comes in the background.
    library = windowtest::waitForSteady(window, 1500);
    ASSERT_FALSE(library.isNull());
    QImage top = openForInput(kFirstCell, QStringLiteral("Travel plan"));
    ASSERT_FALSE(top.isNull());
    const QRect topArea(0, kPageAreaTop, kPageAreaWidth, kPageAreaHeight / 3);
    // The PDF's page is drawn after the view shows, which a loaded machine can leave standing
    // blank for longer than the second the opening waits for.
    const auto pageDrawn = [&] {
        return roadsteps::paperOnScreen(top)
            == QRect(0, kPageAreaTop, kPageAreaWidth, kPageAreaHeight)
            && darkPixels(top.copy(topArea)) > 50;
    };
    if (!pageDrawn()) {
        // The checks below say what was shown when the wait ran out.
        (void)windowtest::waitFor(
            [&] {
                top = windowtest::grabWindow(window);
                return pageDrawn();
            },
            20000);
        if (const QImage steady = windowtest::waitForSteady(window, 1000); !steady.isNull())
            top = steady;
    }
    EXPECT_EQ(roadsteps::paperOnScreen(top),
              QRect(0, kPageAreaTop, kPageAreaWidth, kPageAreaHeight));
    EXPECT_GT(darkPixels(top.copy(topArea)), 50);

    // At the end the view is still all paper, without the text at the page's top.
    x.wheel(onScreen(pageCenter()), 30);
    const QImage end = settled(top);
    EXPECT_EQ(roadsteps::paperOnScreen(end),
              QRect(0, kPageAreaTop, kPageAreaWidth, kPageAreaHeight));
    EXPECT_EQ(darkPixels(end.copy(topArea)), 0);
    for (int i = 0; i < 4; ++i)
        x.pressKey(XK_Page_Up);
    // Back where it began, within the fraction of a pixel by which the steps may land apart
    // (that much moves the antialiasing of every glyph edge, not the text).
    const QImage back = settled(end);
    const QRect textAtTop = darkBox(top, topArea);
    const QRect textBack = darkBox(back, topArea);
    ASSERT_FALSE(textAtTop.isEmpty());
    EXPECT_LE((textBack.topLeft() - textAtTop.topLeft()).manhattanLength(), 1);
    EXPECT_LE((textBack.bottomRight() - textAtTop.bottomRight()).manhattanLength(), 1);
    EXPECT_LT(differingShare(back, top), 0.005);

    // The whole A4 page, on the desk.
    chooseFromViewMenu(ViewItem::FitToHeight);
    const QImage fitted = settled(top);
    const QRect whole = roadsteps::paperOnScreen(fitted);
    // Within a pixel: the fit's scale need not put the page's edges on whole pixels.
    EXPECT_NEAR(whole.top(), kPageAreaTop, 1);
    EXPECT_NEAR(whole.height(), kPageAreaHeight, 1);
    EXPECT_NEAR(double(whole.width()) / whole.height(), 210.0 / 297.0, 0.01);
    EXPECT_NEAR(whole.center().x(), kPageAreaWidth / 2.0, 2);
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

} // namespace
