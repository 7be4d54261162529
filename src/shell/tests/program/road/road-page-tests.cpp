// A person's roads through the pages of a document, on the program that tools/run started
// from a fresh home and that was paired with the code it printed; then only the X server's
// mouse and keyboard. A notebook made in the window takes typed text and strokes at the top
// and the end of its page and on a page added from the bar, and holds all of it once closed
// and opened again; a PDF imported by its typed path is searched, each hit turning to its
// page; another is read with the keys, the page-turn buttons and page numbers typed into the
// page counter. The window at each road's end is kept as a committed picture (checked by
// eye; QZ_UPDATE_REFERENCES=1 rewrites it).

#include "road-page-steps.h"

#include "pdf-builder.h"

#include <QDateTime>
#include <QDirIterator>

#include <algorithm>
#include <functional>
#include <map>

namespace {

using windowtest::XInput;

// The library's header and the document's bar (window coordinates), as the committed
// pictures show them.
const QPoint kRoadSearchButton(646, 63);
// The search header under the bar: the hit buttons, and the page below it.
const QPoint kRoadPreviousHitButton(661, 111);
const QPoint kRoadNextHitButton(816, 111);
constexpr int kRoadSearchPageTop = 136;

std::string describe(const QList<QRectF> &rects)
{
    std::string text;
    for (const QRectF &rect : rects)
        text += "(" + std::to_string(rect.x()) + " " + std::to_string(rect.y()) + " "
            + std::to_string(rect.width()) + "x" + std::to_string(rect.height()) + ") ";
    return text;
}

class RoadPage : public ::testing::Test
{
protected:
    bool start()
    {
        if (!x.isReady()) {
            ADD_FAILURE() << "no X test extension";
            return false;
        }
        program = std::make_unique<windowtest::RoadProgram>(home.path());
        const auto paired = roadsteps::pairWithPrintedCode(*program, x);
        if (!paired)
            return false;
        window = paired->window;
        library = paired->library;
        return true;
    }

    QPoint onScreen(QPoint inWindow) const { return window.position + inWindow; }
    QString pagePath(const QString &documentId, const QString &pageId) const
    {
        return windowtest::libraryRoot(home.path()) + QLatin1Char('/') + documentId
            + QLatin1Char('/') + pageId + QStringLiteral(".qz");
    }
    // Opens the newest document, the first of the library's grid, once its thumbnail is
    // drawn; the window once its page is up, a null picture when the document did not open.
    QImage openNewest(const QString &name)
    {
        if (!windowtest::waitForCard(window, windowtest::kFirstCell)) {
            ADD_FAILURE() << "no card of " << name.toStdString() << "\n" << output();
            return {};
        }
        library = windowtest::waitForSteady(window, 1000);
        x.doubleClick(onScreen(windowtest::kFirstCell));
        if (!windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine - ") + name)
            || windowtest::waitForChange(window, library).isNull()) {
            ADD_FAILURE() << name.toStdString() << " did not open\n" << output();
            return {};
        }
        // The page takes input once its tiles are drawn.
        return windowtest::waitForSteady(window, 1500);
    }
    // Imports the file by its path typed over the folder the import dialog's field shows,
    // Return taking the file at once, and opens it; as openNewest.
    QImage importAndOpen(const QString &path, const QString &name)
    {
        // A click that lands while the window is still busy with the pairing is taken as
        // nothing, and the keys would go to the library: the dialog must be seen open first.
        if (windowtest::openImportDialog(x, window).isNull()) {
            ADD_FAILURE() << "no import dialog\n" << output();
            return {};
        }
        // The program takes the click (which gives the field the keyboard) before the keys.
        x.click(onScreen(windowtest::kImportPathField));
        x.pressChord({XK_Control_L}, XK_a);
        x.type(path);
        x.pressReturn();
        // The import runs on the document workers, which yield to everything else: a loaded
        // machine can hold them for a while.
        if (!windowtest::waitFor(
                [&] { return !roadsteps::storedEntryId(home.path(), name).isEmpty(); }, 60000)) {
            ADD_FAILURE() << name.toStdString() << " was not imported\n" << output();
            return {};
        }
        return openNewest(name);
    }
    // A notebook named in the dialog, the only entry of the fresh library, opened: its id,
    // and the window once its page is up; an empty id when it was not made or did not open.
    std::pair<QString, QImage> makeAndOpenNotebook(const QString &name)
    {
        if (windowtest::openModalDialog(x, window, roadsteps::kNotebookButton).isNull()) {
            ADD_FAILURE() << "no naming dialog";
            return {};
        }
        const QString id = roadsteps::nameNewNotebook(*program, x, home.path(), name);
        if (id.isEmpty())
            return {};
        QImage opened = openNewest(name);
        return {opened.isNull() ? QString() : id, opened};
    }
    // The picture once the window has stopped changing after an input.
    QImage settled(const QImage &before)
    {
        const QImage changed = windowtest::waitForChange(window, before, 0.0005, 10000);
        return changed.isNull() ? windowtest::grabWindow(window) : changed;
    }
    // A stroke with the mouse; the window once it shows the ink.
    QImage drawStroke(QPoint from, QPoint to, const QImage &before)
    {
        x.drag(onScreen(from), onScreen(to));
        const QImage drawn = settled(before);
        EXPECT_TRUE(windowtest::inkNear(drawn, (from + to) / 2)) << "no ink where it was drawn";
        return drawn;
    }
    void chooseFromViewMenu(roadsteps::ViewItem item)
    {
        roadsteps::chooseFromViewMenu(x, window, item);
    }
    std::string output() { return program->output().toStdString(); }

    qztest::TempDir home;
    // The page reader reads through it.
    FileSystem fileSystem;
    XInput x;
    std::unique_ptr<windowtest::RoadProgram> program;
    windowtest::ShownWindow window;
    QImage library;
};

TEST_F(RoadPage, ANotebookMadeInTheWindowKeepsItsTextAndStrokesThroughAReopening)
{
    ASSERT_TRUE(start());
    // Not a structured binding: the lambdas below take the id, which clang does not allow
    // of a binding.
    const auto made = makeAndOpenNotebook(QStringLiteral("Road notes"));
    const QString id = made.first;
    const QImage opened = made.second;
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(
        roadsteps::paperOnScreen(opened),
        QRect(0, roadsteps::kPageAreaTop, roadsteps::kPageAreaWidth, roadsteps::kPageAreaHeight));

    x.type(QStringLiteral("Hello"));
    x.pressReturn();
    x.type(QStringLiteral("second line"));
    const QImage typed = settled(opened);
    const QPoint topFrom(400, 560);
    const QPoint topTo(900, 600);
    const QImage drawn = drawStroke(topFrom, topTo, typed);
    // At the page's own size, from its top: the window's middle is the paper's.
    const auto sceneAtTop = [](QPoint at) {
        return QPointF(at.x() - roadsteps::kPageAreaWidth / 2, at.y() - roadsteps::kPageAreaTop);
    };

    // Part of the way with the wheel, the rest with Page Down: the paper's bottom edge then
    // stands a fifth of a view height below the top of the page area.
    x.wheel(onScreen(roadsteps::pageAreaCenter()), 5);
    const QImage wheeled = settled(drawn);
    EXPECT_FALSE(windowtest::inkNear(wheeled, (topFrom + topTo) / 2));
    for (int i = 0; i < 3; ++i)
        x.pressKey(XK_Page_Down);
    const QImage end = settled(wheeled);
    const QRect endPaper = roadsteps::paperOnScreen(end);
    const int bottomEdge = endPaper.bottom() + 1;
    EXPECT_NEAR(bottomEdge, roadsteps::kPageAreaTop + roadsteps::kPageAreaHeight / 5, 2)
        << output();
    EXPECT_EQ(endPaper.left(), 0);
    const QPoint endFrom(300, bottomEdge - 60);
    const QPoint endTo(700, bottomEdge - 30);
    const QImage endDrawn = drawStroke(endFrom, endTo, end);
    const auto sceneAtEnd = [&](QPoint at) {
        return QPointF(at.x() - roadsteps::kPageAreaWidth / 2,
                       roadsteps::kPaperHeight - (bottomEdge - at.y()));
    };

    // The zoom and the fits, from the View menu and the keys, each read off the paper's width
    // on screen; the whole page shows when it is fitted to the height.
    const double heightFit = roadsteps::kPageAreaHeight / roadsteps::kPaperHeight;
    const struct
    {
        const char *name;
        std::optional<roadsteps::ViewItem> item;
        // Otherwise the key, with Ctrl held (and Shift, for the plus of a US keyboard).
        KeySym key;
        bool shifted;
        double paperWidth;
    } zooms[] = {
        {"fit to height", roadsteps::ViewItem::FitToHeight, 0, false,
         roadsteps::kPaperWidth * heightFit},
        {"Ctrl+plus", {}, XK_equal, true, roadsteps::kPaperWidth * heightFit * 1.25},
        {"zoom out", roadsteps::ViewItem::ZoomOut, 0, false, roadsteps::kPaperWidth * heightFit},
        {"Ctrl+minus", {}, XK_minus, false, roadsteps::kPaperWidth * heightFit / 1.25},
        {"zoom in", roadsteps::ViewItem::ZoomIn, 0, false, roadsteps::kPaperWidth * heightFit},
        {"fit to width", roadsteps::ViewItem::FitToWidth, 0, false, roadsteps::kPageAreaWidth},
    };
    QImage zoomed = endDrawn;
    QImage wholePage;
    for (const auto &zoom : zooms) {
        if (zoom.item)
            chooseFromViewMenu(*zoom.item);
        else if (zoom.shifted)
            x.pressChord({XK_Control_L, XK_Shift_L}, zoom.key);
        else
            x.pressChord({XK_Control_L}, zoom.key);
        zoomed = settled(zoomed);
        const QRect paper = roadsteps::paperOnScreen(zoomed);
        EXPECT_NEAR(paper.width(), zoom.paperWidth, 2) << zoom.name;
        EXPECT_NEAR(paper.center().x(), roadsteps::kPageAreaWidth / 2.0, 2) << zoom.name;
        if (zoom.item == roadsteps::ViewItem::FitToHeight)
            wholePage = zoomed;
    }

    // A page added from the bar comes after the one shown and is shown; a stroke on it.
    const QString root = windowtest::libraryRoot(home.path());
    x.click(onScreen(windowtest::kAddPageButton));
    QStringList pages;
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return (pages = windowtest::pagesOnDisk(root, id)).size() == 2; }, 10000))
        << pages.join(u' ').toStdString() << "\n"
        << output();
    // The view moves to the new page, and takes input once that page's tiles are drawn: on a
    // loaded machine the move can pause longer than a settling window.
    settled(zoomed);
    const QImage added = windowtest::waitForSteady(window, 1500);
    ASSERT_FALSE(added.isNull()) << "the added page does not settle\n" << output();
    const QPoint secondFrom(300, 300);
    const QPoint secondTo(700, 340);
    const qint64 secondStrokeStart = QDateTime::currentMSecsSinceEpoch();
    const QImage secondDrawn = drawStroke(secondFrom, secondTo, added);

    // Closed, the pages are stored: the text and both strokes on the first, one on the second.
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    const QString firstPage = pagePath(id, pages[0]);
    const QString secondPage = pagePath(id, pages[1]);
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            return windowtest::strokesOnDisk(firstPage) == 2
                && windowtest::strokesOnDisk(secondPage) == 1;
        },
        20000))
        << windowtest::strokesOnDisk(firstPage) << " " << windowtest::strokesOnDisk(secondPage)
        << "\n"
        << output();
    EXPECT_EQ(windowtest::textOnDisk(firstPage), QStringLiteral("Hello\nsecond line"));
    // The close came before the last stroke's store had waited its while: the stored time of
    // the last change, which orders the library, still counts that stroke.
    const auto storedLastModified = [&] {
        return windowtest::metadataOnDisk(root, id).value("lastModified").toString().toLongLong();
    };
    EXPECT_TRUE(
        windowtest::waitFor([&] { return storedLastModified() >= secondStrokeStart; }, 20000))
        << storedLastModified() << " < " << secondStrokeStart << "\n"
        << output();
    const QList<QRectF> strokes = roadsteps::storedStrokeBounds(firstPage);
    ASSERT_EQ(strokes.size(), 2);
    const QRectF expected[] = {QRectF(sceneAtTop(topFrom), sceneAtTop(topTo)).normalized(),
                               QRectF(sceneAtEnd(endFrom), sceneAtEnd(endTo)).normalized()};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(strokes[i].left(), expected[i].left(), 3);
        EXPECT_NEAR(strokes[i].right(), expected[i].right(), 3);
        EXPECT_NEAR(strokes[i].top(), expected[i].top(), 3);
        EXPECT_NEAR(strokes[i].bottom(), expected[i].bottom(), 3);
    }

    // Opened again: the pages show what was drawn on them.
    // It opens where it was left, on the second page, as the library's cover says.
    const QImage reopened = openNewest(QStringLiteral("Road notes"));
    ASSERT_FALSE(reopened.isNull());
    const QRect pageArea(0, roadsteps::kPageAreaTop, roadsteps::kPageAreaWidth,
                         roadsteps::kPageAreaHeight);
    EXPECT_LT(windowtest::differingShare(reopened.copy(pageArea), secondDrawn.copy(pageArea)),
              0.001);
    EXPECT_TRUE(windowtest::inkNear(reopened, (secondFrom + secondTo) / 2));

    // The first page from its top as it was drawn (without the text cursor), and all of it
    // when fitted to the height.
    x.click(onScreen(windowtest::kPreviousPageButton));
    const QImage first = settled(reopened);
    EXPECT_LT(windowtest::differingShare(first.copy(pageArea), drawn.copy(pageArea)), 0.002);
    EXPECT_GT(roadsteps::inkIn(first, QRect(60, 320, 170, 110)), 200) << "the text";
    EXPECT_TRUE(windowtest::inkNear(first, (topFrom + topTo) / 2));
    chooseFromViewMenu(roadsteps::ViewItem::FitToHeight);
    const QImage whole = settled(first);
    EXPECT_LT(windowtest::differingShare(whole.copy(pageArea), wholePage.copy(pageArea)), 0.002);
    const QRect paper = roadsteps::paperOnScreen(whole);
    const double scale = paper.width() / roadsteps::kPaperWidth;
    const auto onPaper = [&](QPointF scene) {
        return QPoint(qRound(paper.left() + (scene.x() + roadsteps::kPaperWidth / 2) * scale),
                      qRound(paper.top() + scene.y() * scale));
    };
    EXPECT_TRUE(windowtest::inkNear(whole, onPaper(expected[0].center())));
    EXPECT_TRUE(windowtest::inkNear(whole, onPaper(expected[1].center())));
    const auto picture
        = windowtest::compareWithReference(whole, QStringLiteral("road-page-reopened.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();

    EXPECT_EQ(program->terminate(), 0) << output();
}

// A click and a press held still each leave a dot where they were, as a pen's tap does; text
// typed then starts below the stroke near the bottom of the view, which scrolls to keep the
// text cursor in sight, a few lines above its bottom. The page holds the dots and the text.
// The page overview's cells of its first row, from the left.
QPoint overviewCellAt(int index)
{
    return {136 + 240 * index, 260};
}

// A page added from the bar, pages picked in the overview copied and pasted after the last of
// them, and pages deleted: Undo takes back each of these page operations; deleted with the
// page shown, the view stands on a page that is there and takes what is typed.
TEST_F(RoadPage, UndoTakesBackAddedPastedAndDeletedPagesAndAPastePlacesAfterThePick)
{
    ASSERT_TRUE(start());
    const auto made = makeAndOpenNotebook(QStringLiteral("Road undo"));
    const QString id = made.first;
    ASSERT_FALSE(id.isEmpty());
    const QString root = windowtest::libraryRoot(home.path());
    const auto pages = [&] { return windowtest::pagesOnDisk(root, id); };
    const auto waitForPages = [&](const std::function<bool(const QStringList &)> &wanted) {
        QStringList now;
        const bool reached = windowtest::waitFor([&] { return wanted(now = pages()); }, 60000);
        return reached ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << now.join(u' ').toStdString() << "\n"
                                                       << output();
    };
    // Five pages, each added after the one shown: the view ends on the last.
    QImage shown = made.second;
    for (int count = 2; count <= 5; ++count) {
        x.click(onScreen(windowtest::kAddPageButton));
        ASSERT_TRUE(waitForPages([&](const QStringList &now) { return now.size() == count; }));
        shown = settled(shown);
    }
    // The last page added goes again with Undo, and comes back with the bar's button.
    const QStringList added = pages();
    x.pressChord({XK_Control_L}, XK_z);
    ASSERT_TRUE(waitForPages([&](const QStringList &now) { return now == added.mid(0, 4); }));
    shown = settled(shown);
    x.click(onScreen(windowtest::kAddPageButton));
    ASSERT_TRUE(waitForPages([&](const QStringList &now) { return now.size() == 5; }));
    shown = settled(shown);
    const QStringList original = pages();
    x.click(onScreen(windowtest::kPagesButton));
    shown = settled(shown);
    const auto pick = [&](int from, int to) {
        x.clickWith({XK_Control_L}, onScreen(overviewCellAt(from)));
        if (to != from)
            x.clickWith({XK_Shift_L}, onScreen(overviewCellAt(to)));
        shown = settled(shown);
    };

    // Pages 2 and 3 copied with page 5 shown: the copies come after page 3, and the pick
    // stays for the paste.
    pick(1, 2);
    x.pressChord({XK_Control_L}, XK_c);
    x.pressChord({XK_Control_L}, XK_v);
    ASSERT_TRUE(waitForPages([&](const QStringList &now) {
        return now.size() == 7 && now.mid(0, 3) == original.mid(0, 3)
            && now.mid(5) == original.mid(3);
    }));
    x.pressChord({XK_Control_L}, XK_z);
    ASSERT_TRUE(waitForPages([&](const QStringList &now) { return now == original; }));

    // The next pick starts anew. Pages 4 and 5 deleted, page 5 shown; then all five, which
    // leaves a blank page in their place; each comes back with Undo, the blank page gone.
    const struct
    {
        const char *name;
        int from;
        int to;
        int left;
    } deletions[] = {{"pages 4-5", 3, 4, 3}, {"every page", 0, 4, 1}};
    for (const auto &row : deletions) {
        SCOPED_TRACE(row.name);
        pick(row.from, row.to);
        x.pressKey(XK_Delete);
        ASSERT_TRUE(waitForPages([&](const QStringList &now) {
            return now.size() == row.left && (row.left == 1 || now == original.mid(0, row.left));
        }));
        shown = settled(shown);
        x.pressChord({XK_Control_L}, XK_z);
        ASSERT_TRUE(waitForPages([&](const QStringList &now) { return now == original; }));
        shown = settled(shown);
    }

    // Deleted again, the page shown with them: the view goes to page 3 of 3, where typed
    // letters are stored.
    pick(3, 4);
    x.pressKey(XK_Delete);
    ASSERT_TRUE(waitForPages([&](const QStringList &now) { return now == original.mid(0, 3); }));
    shown = settled(shown);
    x.click(onScreen(windowtest::kPagesButton));
    shown = settled(shown);
    x.type(QStringLiteral("kept"));
    shown = settled(shown);
    // Escape takes the text cursor away, which blinks.
    x.pressKey(XK_Escape);
    shown = settled(shown);
    const auto picture
        = windowtest::compareWhenShown(window, QStringLiteral("road-page-undo-deleted.png"), 60000);
    EXPECT_LT(picture.share, 0.01) << picture.describe();
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    QString text;
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return !(text = windowtest::textOnDisk(pagePath(id, original.at(2)))).isEmpty(); },
        60000))
        << output();
    EXPECT_EQ(text, QStringLiteral("kept"));
    EXPECT_EQ(program->terminate(), 0) << output();
}

TEST_F(RoadPage, ATapLeavesADotAndTheViewFollowsTypedText)
{
    ASSERT_TRUE(start());
    const auto made = makeAndOpenNotebook(QStringLiteral("Road taps"));
    const QString id = made.first;
    const QImage opened = made.second;
    ASSERT_FALSE(id.isEmpty());

    const QPoint clicked(300, 300);
    const QPoint held(700, 420);
    x.click(onScreen(clicked));
    const QImage tapped = settled(opened);
    x.hold(onScreen(held), 800);
    const QImage dotted = settled(tapped);
    for (const QPoint at : {clicked, held}) {
        SCOPED_TRACE(at.x());
        EXPECT_GE(roadsteps::inkIn(dotted, QRect(at - QPoint(3, 3), QSize(7, 7))), 4);
    }

    // A stroke across the bottom of the view; the text goes in below it.
    const QPoint lowFrom(400, 820);
    const QPoint lowTo(900, 850);
    const QImage stroked = drawStroke(lowFrom, lowTo, dotted);
    x.type(QStringLiteral("Hello"));
    x.pressReturn();
    x.type(QStringLiteral("second line"));
    const QImage typed = settled(stroked);
    // The text lines stand at the page's left margin, left of every stroke: their ink is all
    // there is in that strip of the view, and the last line, the cursor's, is above the
    // view's bottom by more than a line.
    const QRect textStrip(40, roadsteps::kPageAreaTop, 300, roadsteps::kPageAreaHeight);
    const QRect text = roadsteps::darkBox(typed, textStrip);
    ASSERT_FALSE(text.isEmpty()) << "no text in view\n" << output();
    EXPECT_GT(text.height(), 60) << "both lines";
    EXPECT_LT(text.bottom(), roadsteps::kPageAreaBottom - 60);
    // The stroke went up with the view, as far as the text below it needed.
    EXPECT_FALSE(windowtest::inkNear(typed, (lowFrom + lowTo) / 2));

    // Closed, the page holds both dots where they were made, the stroke and the text.
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    QStringList pages;
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            return (pages = windowtest::pagesOnDisk(windowtest::libraryRoot(home.path()), id))
                       .size()
                == 1;
        },
        10000))
        << output();
    const QString page = pagePath(id, pages[0]);
    // The text starts with the empty lines that bring it below the stroke.
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            return windowtest::strokesOnDisk(page) == 3
                && windowtest::textOnDisk(page).endsWith(QStringLiteral("\nHello\nsecond line"));
        },
        20000))
        << windowtest::strokesOnDisk(page) << " " << windowtest::textOnDisk(page).toStdString()
        << "\n"
        << output();
    const QList<QRectF> strokes = roadsteps::storedStrokeBounds(page);
    ASSERT_EQ(strokes.size(), 3);
    // At the page's own size, from its top: the window's middle is the paper's (within the
    // pixel a pointer stands on). A dot is a stroke less than a scene unit long.
    for (const QPoint at : {clicked, held}) {
        const QPointF scene(at.x() - roadsteps::kPageAreaWidth / 2,
                            at.y() - roadsteps::kPageAreaTop);
        EXPECT_TRUE(std::any_of(strokes.begin(), strokes.end(),
                                [&](const QRectF &bounds) {
                                    return QLineF(bounds.center(), scene).length() < 2
                                        && bounds.width() < 1 && bounds.height() < 1;
                                }))
            << "no dot at " << at.x() << "," << at.y() << ": " << describe(strokes);
    }
    const auto picture
        = windowtest::compareWithReference(typed, QStringLiteral("road-page-typed-low.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();
    EXPECT_EQ(program->terminate(), 0) << output();
}

// Four pages: the word once on the first, twice on the second, not at all on the third and
// once on the fourth, each at a height of its own within the first screen of its page.
QByteArray roadSearchPdf()
{
    const QList<QList<std::pair<double, QByteArray>>> lines = {
        {{700, "The harbour at dawn"}},
        {{780, "harbour lights"}, {660, "the old harbour walls"}},
        {{720, "Nothing to find"}},
        {{600, "a harbour seal"}},
    };
    pdftest::PdfBuilder pdf;
    for (const auto &pageLines : lines) {
        pdftest::PageContent page;
        for (const auto &[y, text] : pageLines)
            page.content += pdftest::textAt(72, y, 28, text);
        pdf.addPage(page);
    }
    return pdf.build();
}

TEST_F(RoadPage, APdfImportedByItsTypedPathIsSearchedPageByPage)
{
    const QString path = home.writeFile(QStringLiteral("Harbour.pdf"), roadSearchPdf());
    ASSERT_TRUE(start());
    const QImage opened = importAndOpen(path, QStringLiteral("Harbour"));
    ASSERT_FALSE(opened.isNull());
    // The field has the keyboard as soon as the bar opens; Return looks for the term from
    // the page shown.
    x.click(onScreen(kRoadSearchButton));
    QImage shown = settled(opened);
    x.type(QStringLiteral("harbour"));
    x.pressReturn();

    // Each step shows the page of the active hit with that page's hits tinted, over the
    // page's own words; the fourth page comes after the second, the third having none.
    const struct
    {
        const char *name;
        // The hit button clicked; none for the search itself.
        std::optional<QPoint> button;
        int page;
        int hitsOnPage;
        // Which of the page's hits, top to bottom, is the active one.
        int active;
    } steps[] = {
        {"search", {}, 1, 1, 0},
        {"next", kRoadNextHitButton, 2, 2, 0},
        {"next", kRoadNextHitButton, 2, 2, 1},
        {"next", kRoadNextHitButton, 4, 1, 0},
        {"back", kRoadPreviousHitButton, 2, 2, 1},
        {"next", kRoadNextHitButton, 4, 1, 0},
    };
    std::map<int, std::vector<roadsteps::Band>> pageBands;
    for (const auto &step : steps) {
        const std::string where = std::string(step.name) + " to page " + std::to_string(step.page);
        if (step.button)
            x.click(onScreen(*step.button));
        settled(shown);
        // The hit's label can settle before the page it turns to is drawn, on a loaded
        // machine: until the page's hits are tinted over its words, one of them active.
        shown = windowtest::waitUntilShown(window, [&](const QImage &now) {
            const std::vector<roadsteps::Band> bands
                = roadsteps::tintedRows(now, kRoadSearchPageTop);
            if (bands.size() != size_t(step.hitsOnPage)
                || roadsteps::tintedRows(now, kRoadSearchPageTop, roadsteps::Tint::Active).size()
                    != 1)
                return false;
            for (const roadsteps::Band &band : bands) {
                if (roadsteps::inkIn(now, band.across(now)) <= 100)
                    return false;
            }
            return true;
        });
        const std::vector<roadsteps::Band> bands = roadsteps::tintedRows(shown, kRoadSearchPageTop);
        ASSERT_EQ(bands.size(), size_t(step.hitsOnPage))
            << where << ": " << roadsteps::describe(bands);
        for (const roadsteps::Band &band : bands)
            EXPECT_GT(roadsteps::inkIn(shown, band.across(shown)), 100)
                << where << ": a highlight over blank paper at " << band.top;
        const std::vector<roadsteps::Band> active
            = roadsteps::tintedRows(shown, kRoadSearchPageTop, roadsteps::Tint::Active);
        ASSERT_EQ(active.size(), 1u) << where << ": " << roadsteps::describe(active);
        EXPECT_EQ(active[0], bands[step.active]) << where;
        // A page turned to again looks as it did; the words of the other pages are not there.
        const auto seen = pageBands.find(step.page);
        if (seen != pageBands.end()) {
            EXPECT_EQ(roadsteps::describe(seen->second), roadsteps::describe(bands)) << where;
        }
        pageBands[step.page] = bands;
        for (const auto &[page, others] : pageBands) {
            if (page == step.page)
                continue;
            for (const roadsteps::Band &band : others)
                EXPECT_EQ(roadsteps::inkIn(shown, band.across(shown)), 0)
                    << where << ": the words of page " << page << " at " << band.top;
        }
    }
    const auto picture
        = windowtest::compareWithReference(shown, QStringLiteral("road-search-last-hit.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();
    EXPECT_EQ(program->terminate(), 0) << output();
}

// Five A4 pages, each with three black bars of its own across its left part: one near its
// top, one a little further down than the window shows of the page at first, one near its
// end. A page's bars stand further right than the bars of the page before, and a bar's width
// tells which of the three it is, so a picture of the window says which page it shows and
// where.
constexpr int kKeysPdfPages = 5;
constexpr double kKeysPdfPageHeight = 842;
enum class Bar { Top, Middle, End };
struct BarPlace
{
    // Points from the page's top edge.
    double fromTop;
    double width;
};
constexpr BarPlace kBars[] = {{120, 40}, {420, 30}, {700, 20}};
constexpr double kBarHeight = 20;
constexpr double barLeft(int page)
{
    return 40 + 80 * page;
}

QByteArray roadKeysPdf()
{
    pdftest::PdfBuilder pdf;
    for (int page = 0; page < kKeysPdfPages; ++page) {
        pdftest::PageContent content;
        for (const BarPlace &bar : kBars)
            content.content += pdftest::filledRect(
                QRectF(barLeft(page), kKeysPdfPageHeight - bar.fromTop - kBarHeight, bar.width,
                       kBarHeight),
                Qt::black);
        pdf.addPage(content);
    }
    return pdf.build();
}

// A PDF page opens fitted to the window's width: view pixels a point.
constexpr double kKeysPdfScale = roadsteps::kPageAreaWidth / 595.0;
// Where the top of a bar stands in the window while its page is shown from its top, and
// while it is shown to its end.
double barTopAtPageTop(Bar bar)
{
    return roadsteps::kPageAreaTop + kBars[int(bar)].fromTop * kKeysPdfScale;
}
double barTopAtPageEnd(Bar bar)
{
    return roadsteps::kPageAreaBottom
        - (kKeysPdfPageHeight - kBars[int(bar)].fromTop) * kKeysPdfScale;
}
// Left of this the window shows the bars; a click right of it is on bare paper.
constexpr int kBarsZoneRight = 950;
const QPoint kRoadBarePaper(1100, 700);
// The page counter of the document's bar, between the page-turn buttons: its number, and
// the page count after it.
const QPoint kRoadPageCounter(1076, 62);
const QPoint kRoadPageCount(1098, 62);

struct BarShown
{
    int page = -1;
    Bar bar = Bar::Top;
    int top = 0;
    int left = 0;
};

std::string describe(const std::vector<BarShown> &bars)
{
    static const char *const names[] = {"top", "middle", "end"};
    std::string text;
    for (const BarShown &bar : bars)
        text += "page " + std::to_string(bar.page + 1) + " " + names[int(bar.bar)] + " bar at "
            + std::to_string(bar.left) + "," + std::to_string(bar.top) + "; ";
    return text.empty() ? "no bar" : text;
}

// The bars the window shows, top to bottom, read at the fitted width: each band of rows with
// dark pixels is one bar.
std::vector<BarShown> barsShown(const QImage &image)
{
    std::vector<BarShown> bars;
    int top = -1;
    int left = kBarsZoneRight;
    int right = -1;
    const auto endBand = [&] {
        if (top < 0)
            return;
        BarShown shown;
        shown.top = top;
        shown.left = left;
        shown.page = qRound((left / kKeysPdfScale - barLeft(0)) / (barLeft(1) - barLeft(0)));
        const double width = (right - left + 1) / kKeysPdfScale;
        for (int i = 1; i < 3; ++i) {
            if (std::abs(width - kBars[i].width) < std::abs(width - kBars[int(shown.bar)].width))
                shown.bar = Bar(i);
        }
        bars.push_back(shown);
        top = -1;
        left = kBarsZoneRight;
        right = -1;
    };
    for (int y = roadsteps::kPageAreaTop; y < roadsteps::kPageAreaBottom; ++y) {
        bool dark = false;
        for (int x = 0; x < kBarsZoneRight; ++x) {
            if (qGray(image.pixel(x, y)) >= 128)
                continue;
            dark = true;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (dark && top < 0)
            top = y;
        else if (!dark)
            endBand();
    }
    endBand();
    return bars;
}

TEST_F(RoadPage, APdfsKeysPageTurnButtonsAndPageCounterReachItsPages)
{
    const QString path = home.writeFile(QStringLiteral("Keys.pdf"), roadKeysPdf());
    ASSERT_TRUE(start());
    QImage shown = importAndOpen(path, QStringLiteral("Keys"));
    ASSERT_FALSE(shown.isNull());
    const auto showing = [&](int page, Bar bar, double top) {
        return [=](const QImage &now) {
            const std::vector<BarShown> bars = barsShown(now);
            bool found = false;
            for (const BarShown &shownBar : bars) {
                if (shownBar.page != page)
                    return false;
                found = found || (shownBar.bar == bar && std::abs(shownBar.top - top) <= 2);
            }
            return found;
        };
    };
    // The PDF's page is drawn after the view shows.
    shown = windowtest::waitUntilShown(window, showing(0, Bar::Top, barTopAtPageTop(Bar::Top)),
                                       30000);
    ASSERT_TRUE(showing(0, Bar::Top, barTopAtPageTop(Bar::Top))(shown))
        << describe(barsShown(shown)) << "\n"
        << output();

    const auto press = [&](KeySym key, bool ctrl = false) {
        return [this, key, ctrl] {
            if (ctrl)
                x.pressChord({XK_Control_L}, key);
            else
                x.pressKey(key);
        };
    };
    // A click on the counter gives it the keyboard with its number selected, which the typed
    // one replaces; Return turns to the page and gives the keyboard back to it.
    const auto typeIntoCounter = [&](const char *typed, QPoint at = kRoadPageCounter) {
        return [this, typed, at] {
            EXPECT_FALSE(windowtest::clickAndSettle(x, window, at, 0.00005).isNull())
                << "the counter does not take the keyboard";
            x.type(QString::fromLatin1(typed));
            x.pressReturn();
        };
    };
    // An arrow key's step, in view pixels.
    const double step = 40;
    const double topAtTop = barTopAtPageTop(Bar::Top);
    const double endAtEnd = barTopAtPageEnd(Bar::End);
    const double middleAfterPageDown = barTopAtPageTop(Bar::Middle) - roadsteps::kPageAreaHeight;
    struct KeyStep
    {
        const char *name;
        std::function<void()> act;
        // The page shown afterwards, and where the window shows one of its bars.
        int page;
        Bar bar;
        double top;
    };
    const auto walk = [&](const std::vector<KeyStep> &rows) {
        for (const KeyStep &row : rows) {
            row.act();
            shown = windowtest::waitUntilShown(window, showing(row.page, row.bar, row.top));
            EXPECT_TRUE(showing(row.page, row.bar, row.top)(shown))
                << row.name << ": wanted page " << row.page + 1 << " with a bar at " << row.top
                << ", the window shows " << describe(barsShown(shown));
        }
    };
    walk({
        // A page-turn button keeps no keyboard: Page Down goes on scrolling the page, and
        // the arrows, Home and End go to it.
        {"next page button, Page Down",
         [&] {
             x.click(onScreen(windowtest::kNextPageButton));
             windowtest::waitUntilShown(window, showing(1, Bar::Top, topAtTop));
             x.pressKey(XK_Page_Down);
         },
         1, Bar::Middle, middleAfterPageDown},
        {"Down", press(XK_Down), 1, Bar::Middle, middleAfterPageDown - step},
        {"Home", press(XK_Home), 0, Bar::Top, topAtTop},
        {"Down on the first page", press(XK_Down), 0, Bar::Top, topAtTop - step},
        {"Down again", press(XK_Down), 0, Bar::Top, topAtTop - 2 * step},
        {"Up", press(XK_Up), 0, Bar::Top, topAtTop - step},
        {"Ctrl+End", press(XK_End, true), 4, Bar::End, endAtEnd},
        {"Up at the end", press(XK_Up), 4, Bar::End, endAtEnd + step},
        {"Ctrl+Home", press(XK_Home, true), 0, Bar::Top, topAtTop},
        {"End", press(XK_End), 4, Bar::End, endAtEnd},
        // The page takes the keyboard back from the counter with a click on it.
        {"counter, a click on the page, Ctrl+Home",
         [&] {
             EXPECT_FALSE(
                 windowtest::clickAndSettle(x, window, kRoadPageCounter, 0.00005).isNull());
             x.click(onScreen(kRoadBarePaper));
             press(XK_Home, true)();
         },
         0, Bar::Top, topAtTop},
        {"the last page's number typed", typeIntoCounter("5"), 4, Bar::Top, topAtTop},
        {"0", typeIntoCounter("0"), 0, Bar::Top, topAtTop},
        {"a number past the last page, the count clicked", typeIntoCounter("99", kRoadPageCount), 4,
         Bar::Top, topAtTop},
        {"a letter, which the counter refuses", typeIntoCounter("x"), 4, Bar::Top, topAtTop},
        {"3", typeIntoCounter("3"), 2, Bar::Top, topAtTop},
        {"Down after Return in the counter", press(XK_Down), 2, Bar::Top, topAtTop - step},
    });
    const auto picture
        = windowtest::compareWithReference(shown, QStringLiteral("road-pdf-keys-typed-page.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();

    walk({
        // Paging on past a page's end turns to the next page's top, and back past its top to
        // the previous page's end: the keys and the wheel once stopped at the page's edge.
        {"Page Up to the top", press(XK_Page_Up), 2, Bar::Top, topAtTop},
        {"Page Up at the top", press(XK_Page_Up), 1, Bar::End, endAtEnd},
        {"Page Down at the end", press(XK_Page_Down), 2, Bar::Top, topAtTop},
        {"Space", press(XK_space), 2, Bar::Middle, middleAfterPageDown},
        {"Shift+Space", [&] { x.pressChord({XK_Shift_L}, XK_space); }, 2, Bar::Top, topAtTop},
        {"Right on a page as wide as the window", press(XK_Right), 3, Bar::Top, topAtTop},
        {"Left on it", press(XK_Left), 2, Bar::End, endAtEnd},
        {"a wheel's notch down at the end",
         [&] { x.wheel(onScreen(roadsteps::pageAreaCenter()), 1); }, 3, Bar::Top, topAtTop},
        {"a wheel's notch up at the top",
         [&] { x.wheel(onScreen(roadsteps::pageAreaCenter()), -1); }, 2, Bar::End, endAtEnd},
        {"a wheel's notch up inside the page",
         [&] { x.wheel(onScreen(roadsteps::pageAreaCenter()), -1); }, 2, Bar::End,
         endAtEnd + 120},
    });

    // Zoomed in, the page is wider than the window: Right shows more of its right, Left of
    // its left, and neither moves it up or down.
    x.pressChord({XK_Control_L, XK_Shift_L}, XK_equal);
    const QImage zoomed = settled(shown);
    const std::vector<BarShown> before = barsShown(zoomed);
    ASSERT_FALSE(before.empty()) << "no bar once zoomed in";
    const struct
    {
        const char *name;
        KeySym key;
        int presses;
        double left;
    } sideways[] = {
        {"Right", XK_Right, 1, before[0].left - step},
        {"Left twice", XK_Left, 2, before[0].left + step},
    };
    for (const auto &side : sideways) {
        for (int i = 0; i < side.presses; ++i)
            x.pressKey(side.key);
        const QImage now = windowtest::waitUntilShown(window, [&](const QImage &image) {
            const std::vector<BarShown> bars = barsShown(image);
            return !bars.empty() && std::abs(bars[0].left - side.left) <= 2;
        });
        const std::vector<BarShown> bars = barsShown(now);
        ASSERT_FALSE(bars.empty()) << side.name;
        EXPECT_NEAR(bars[0].left, side.left, 2) << side.name << ": " << describe(bars);
        EXPECT_NEAR(bars[0].top, before[0].top, 2) << side.name << ": " << describe(bars);
    }
    EXPECT_EQ(program->terminate(), 0) << output();
}

// A tap on a book's page leaves a dot whatever the page's size, and beside the page, on the
// desk, nothing at all. On a US letter page, a little wider than A4, the view's scale made the
// dot's width fall under two pixels, where its round ends were drawn as nothing: taps left no
// mark. A tap on the desk was stored as an invisible stroke of the page.
TEST_F(RoadPage, ATapOnABooksPageOfEitherSizeLeavesADotAndNoneBesideIt)
{
    const struct
    {
        const char *name;
        QRectF mediaBox;
    } sizes[] = {
        {"A4", QRectF(0, 0, 595, 842)},
        {"US letter", QRectF(0, 0, 612, 792)},
    };
    pdftest::PdfBuilder pdf;
    for (const auto &size : sizes) {
        pdftest::PageContent page;
        page.mediaBox = size.mediaBox;
        pdf.addPage(page);
    }
    const QString path = home.writeFile(QStringLiteral("Paper sizes.pdf"), pdf.build());
    ASSERT_TRUE(start());
    QImage shown = importAndOpen(path, QStringLiteral("Paper sizes"));
    ASSERT_FALSE(shown.isNull());

    const QPoint tap(400, 300);
    const auto dotShown = [&](const QImage &now) {
        return roadsteps::inkIn(now, QRect(tap - QPoint(3, 3), QSize(7, 7))) >= 2;
    };
    for (std::size_t page = 0; page < std::size(sizes); ++page) {
        SCOPED_TRACE(sizes[page].name);
        if (page > 0) {
            x.click(onScreen(windowtest::kNextPageButton));
            settled(shown);
            shown = windowtest::waitForSteady(window, 1500);
            ASSERT_FALSE(shown.isNull()) << "the next page does not settle\n" << output();
        }
        // The page fills the window's width.
        EXPECT_EQ(roadsteps::paperOnScreen(shown).width(), roadsteps::kPageAreaWidth);
        x.click(onScreen(tap));
        shown = windowtest::waitUntilShown(window, dotShown);
        EXPECT_TRUE(dotShown(shown))
            << "no dot: " << roadsteps::inkIn(shown, QRect(tap - QPoint(3, 3), QSize(7, 7)));
    }

    // Fitted to the height, the page leaves the desk on both of its sides.
    chooseFromViewMenu(roadsteps::ViewItem::FitToHeight);
    shown = settled(shown);
    const QRect paper = roadsteps::paperOnScreen(shown);
    const QPoint desk(paper.left() / 2, roadsteps::pageAreaCenter().y());
    ASSERT_GT(paper.left(), 40) << "no desk beside the page";
    x.click(onScreen(desk));
    const QImage beside = settled(shown);
    EXPECT_EQ(roadsteps::inkIn(beside, QRect(desk - QPoint(3, 3), QSize(7, 7))), 0);
    const auto picture
        = windowtest::compareWithReference(beside, QStringLiteral("road-pdf-tap-beside.png"));
    EXPECT_LT(picture.share, 0.01) << picture.describe();
    // A tap on the page after it: once the page holds that one, it holds whatever came before.
    x.click(onScreen(paper.center()));
    settled(beside);

    // The first page holds its dot, the second its two, each a stroke less than a page unit
    // long.
    const qsizetype dots[] = {1, 2};
    x.click(onScreen(windowtest::kCloseDocumentButton));
    ASSERT_TRUE(windowtest::waitForTitle(x, window.id, QStringLiteral("Corvantine")));
    const QString id = roadsteps::storedEntryId(home.path(), QStringLiteral("Paper sizes"));
    ASSERT_FALSE(id.isEmpty());
    QStringList pages;
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            pages = windowtest::pagesOnDisk(windowtest::libraryRoot(home.path()), id);
            return pages.size() == 2 && windowtest::strokesOnDisk(pagePath(id, pages[0])) >= dots[0]
                && windowtest::strokesOnDisk(pagePath(id, pages[1])) >= dots[1];
        },
        20000))
        << pages.join(u' ').toStdString() << "\n"
        << output();
    for (qsizetype page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(sizes[page].name);
        const QList<QRectF> strokes = roadsteps::storedStrokeBounds(pagePath(id, pages[page]));
        EXPECT_EQ(strokes.size(), dots[page]) << describe(strokes);
        for (const QRectF &stroke : strokes) {
            EXPECT_LT(stroke.width(), 1) << describe(strokes);
            EXPECT_LT(stroke.height(), 1) << describe(strokes);
        }
    }
    EXPECT_EQ(program->terminate(), 0) << output();
}

} // namespace
