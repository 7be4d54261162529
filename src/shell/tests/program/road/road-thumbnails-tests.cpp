// The pictures of the library's cards and of a document's page overview, on the program that
// tools/run started from a fresh home: a notebook's card shows its stroke after a logout,
// the next login and a restart, and after the notebook was moved into a folder; a PDF written
// on shows its page filling its card and its cell of the page overview, as it does before.
// Only the window's mouse and keyboard are used; what the cards show is read from the
// window's pixels.

#include "road-pdf.h"
#include "road-sync.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace windowtest;

// Where things are in the window, as the committed pictures show them: the first card's
// picture below a row of folders, and the picture of the first cell of a document's page
// overview.
const QRect kFirstThumbnailBelowFolders = kFirstThumbnail.translated(0, 92);
const QRect kFirstOverviewPicture(24, 104, 224, 299);
// On the PDF's page opened to the window's width: below the box, and a short stroke there.
const QPoint kBelowPdfBoxFrom(500, 780);
const QPoint kBelowPdfBoxTo(700, 786);

// How far a measured edge of the box may lie from its place on the page, in shares of the
// picture.
constexpr double kBoxTolerance = 0.03;

// True once the card's picture shows the stroke; the pictures are made in the background.
bool showsTheStroke(RoadSession &road, const QRect &picture = kFirstThumbnail)
{
    return windowtest::waitFor(
        [&] { return inkInThumbnail(grabWindow(road.window), picture) > 20; }, 30000);
}

// The PDF's black box in a picture of its page, in shares of the picture's width and height:
// the bounds of the dark pixels of the longest run of rows that are dark across more than a
// fifth of the picture, which the box is and its title and a stroke are not.
QRectF boxIn(const QImage &picture)
{
    const auto dark = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 100; };
    int runStart = -1;
    int bestStart = -1;
    int bestLength = 0;
    for (int y = 0; y <= picture.height(); ++y) {
        int count = 0;
        for (int x = 0; y < picture.height() && x < picture.width(); ++x)
            count += dark(x, y) ? 1 : 0;
        if (count * 5 > picture.width()) {
            if (runStart < 0)
                runStart = y;
        } else if (runStart >= 0) {
            if (y - runStart > bestLength) {
                bestStart = runStart;
                bestLength = y - runStart;
            }
            runStart = -1;
        }
    }
    if (bestLength == 0)
        return {};
    int left = picture.width();
    int right = -1;
    for (int y = bestStart; y < bestStart + bestLength; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (dark(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return QRectF(double(left) / picture.width(), double(bestStart) / picture.height(),
                  double(right + 1 - left) / picture.width(),
                  double(bestLength) / picture.height());
}

// The box lies where it lies on the page: the picture is the page, at the picture's size.
bool boxAsOnThePage(const QRectF &box)
{
    return !box.isEmpty() && std::abs(box.left() - kBoxOnPdfPage.left()) < kBoxTolerance
        && std::abs(box.right() - kBoxOnPdfPage.right()) < kBoxTolerance
        && std::abs(box.top() - kBoxOnPdfPage.top()) < kBoxTolerance;
}

std::string describe(const QRectF &box)
{
    return "the box spans " + std::to_string(box.left()) + " to " + std::to_string(box.right())
        + " across from " + std::to_string(box.top()) + " down, on the page "
        + std::to_string(kBoxOnPdfPage.left()) + " to " + std::to_string(kBoxOnPdfPage.right())
        + " from " + std::to_string(kBoxOnPdfPage.top());
}

// The window once the picture in the area shows the box where the page has it, the last
// look after a while otherwise.
QImage waitForTheBoxAsOnThePage(RoadSession &road, const QRect &picture)
{
    return waitUntilShown(
        road.window,
        [&](const QImage &window) { return boxAsOnThePage(boxIn(window.copy(picture))); }, 20000);
}

class RoadThumbnails : public RoadHome
{ };

// Written on, uploaded, logged out (which takes the library away), logged in again with a new
// code (which brings it back) and started again: the card shows the stroke each time.
TEST_F(RoadSync, ACardShowsItsPageAfterALogoutTheNextLoginAndARestart)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    const QString name = QStringLiteral("Kept notes");
    QString id;
    {
        RoadSession session(x, firstHome.path(), shared);
        ASSERT_TRUE(startTellingRuns(session));
        const QString root = session.root();
        id = session.createNotebook(name);
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(session.open(kFirstCell, name));
        ASSERT_TRUE(session.drawStroke());
        ASSERT_TRUE(session.closeDocument());
        // The logout's confirmation says that what is not synced is lost.
        ASSERT_TRUE(
            windowtest::waitFor([&] { return cloudRootNames(id, pageFiles(root, id)); }, 60000))
            << "the page did not reach the cloud\n"
            << session.output();
        EXPECT_TRUE(showsTheStroke(session)) << "no stroke on the card before the logout";

        ASSERT_FALSE(clickAndSettle(x, session.window, kRoadAccountMenu).isNull()) << "no menu";
        ASSERT_FALSE(clickAndSettle(x, session.window, kRoadLogOutItem).isNull())
            << "no confirmation";
        x.click(session.onScreen(kRoadLogOutConfirmButton));
        ASSERT_TRUE(windowtest::waitFor([&] { return !QFileInfo::exists(root); }, 30000))
            << session.output();
        // The wizard's field takes the code once the wizard shows.
        const QImage wizard = roadReference("login-window.png");
        ASSERT_LT(differingShare(waitForLook(session.window, wizard, 30000), wizard), 0.01)
            << "no login wizard\n"
            << session.output();
        typeCode(x, session.window, cloud.newCode());
        ASSERT_TRUE(
            windowtest::waitFor([&] { return documentStrokesOnDisk(root, id) == 1; }, 60000))
            << session.output();
        EXPECT_TRUE(showsTheStroke(session)) << "no stroke on the card after the next login";
        EXPECT_EQ(session.quit(), 0) << session.output();
    }
    RoadSession again(x, firstHome.path(), shared);
    ASSERT_TRUE(again.start());
    EXPECT_TRUE(showsTheStroke(again)) << "no stroke on the card after a restart";
    EXPECT_EQ(again.quit(), 0) << again.output();
}

// Written on and then cut and pasted into a folder: its card there shows the stroke.
TEST_F(RoadThumbnails, ANotebookMovedIntoAFolderShowsItsPageThere)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Trip");
    const QString id = road.createNotebook(name);
    ASSERT_FALSE(id.isEmpty());
    const QString folder = road.createFolder(QStringLiteral("Archive"));
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_TRUE(road.open(kFirstCellBelowFolders, name));
    ASSERT_TRUE(road.drawStroke());
    ASSERT_TRUE(road.closeDocument());
    EXPECT_TRUE(showsTheStroke(road, kFirstThumbnailBelowFolders))
        << "no stroke on the card before the move";

    ASSERT_FALSE(clickAndSettle(x, road.window, kFirstCellBelowFolders).isNull()) << "no selection";
    // The program takes the cut before the double click.
    x.pressChord({XK_Control_L}, XK_x);
    const QImage cut = waitForSteady(road.window);
    x.doubleClick(road.onScreen(kFolderTile));
    ASSERT_FALSE(waitForChange(road.window, cut).isNull()) << "the folder did not open";
    x.pressChord({XK_Control_L}, XK_v);
    ASSERT_TRUE(windowtest::waitFor([&] { return parentOnDisk(road.root(), id) == folder; }, 10000))
        << road.output();
    EXPECT_TRUE(showsTheStroke(road)) << "no stroke on the card in the folder";
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// A PDF imported, written on beside its box and closed: once its page's picture is drawn
// again, the card and the page overview show the page at their size, the box where it lies on
// the page, as the card shows it before.
TEST_F(RoadThumbnails, APdfWrittenOnShowsItsPageAtTheSizeOfItsCardAndOfItsPageOverviewCell)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Tide table");
    road.importByPath(home.writeFile(name + QStringLiteral(".pdf"), boxedPdf()));
    QString id;
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            id = storedEntryId(road.root(), name);
            return !id.isEmpty() && !pagesOnDisk(road.root(), id).isEmpty();
        },
        20000))
        << road.output();
    const QString thumbnail = road.root() + QLatin1Char('/') + id + QStringLiteral(".thumbnails/")
        + pagesOnDisk(road.root(), id).value(0) + QStringLiteral(".png");
    const QRectF imported
        = boxIn(waitForTheBoxAsOnThePage(road, kFirstThumbnail).copy(kFirstThumbnail));
    EXPECT_TRUE(boxAsOnThePage(imported)) << "imported: " << describe(imported);
    ASSERT_TRUE(QFileInfo::exists(thumbnail));
    const QDateTime drawn = QFileInfo(thumbnail).lastModified();

    ASSERT_TRUE(road.open(kFirstCell, name));
    x.drag(road.onScreen(kBelowPdfBoxFrom), road.onScreen(kBelowPdfBoxTo));
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return inkNear(grabWindow(road.window), (kBelowPdfBoxFrom + kBelowPdfBoxTo) / 2); },
        10000))
        << "the stroke is not drawn";
    ASSERT_TRUE(road.closeDocument());
    ASSERT_TRUE(
        windowtest::waitFor([&] { return QFileInfo(thumbnail).lastModified() != drawn; }, 30000))
        << "the page's picture is not drawn again\n"
        << road.output();
    const QRectF card
        = boxIn(waitForTheBoxAsOnThePage(road, kFirstThumbnail).copy(kFirstThumbnail));
    EXPECT_TRUE(boxAsOnThePage(card)) << "card: " << describe(card);

    ASSERT_TRUE(road.open(kFirstCell, name));
    x.click(road.onScreen(kPagesButton));
    const QRectF overview
        = boxIn(waitForTheBoxAsOnThePage(road, kFirstOverviewPicture).copy(kFirstOverviewPicture));
    EXPECT_TRUE(boxAsOnThePage(overview)) << "page overview: " << describe(overview);
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
