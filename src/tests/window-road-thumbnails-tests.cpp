// The pictures of the library's cards, on the program that tools/run started from a fresh
// home: a notebook's card shows its stroke after a logout, the next login and a restart, and
// after the notebook was moved into a folder. Only the window's mouse and keyboard are used;
// what the cards show is read from the window's pixels.

#include "road-sync.h"

#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace windowtest;

// The first card's picture below a row of folders, as the committed pictures show it.
const QRect kFirstThumbnailBelowFolders = kFirstThumbnail.translated(0, 92);

// True once the card's picture shows the stroke; the pictures are made in the background.
bool showsTheStroke(RoadSession &road, const QRect &picture = kFirstThumbnail)
{
    return QTest::qWaitFor([&] { return inkInThumbnail(grabWindow(road.window), picture) > 20; },
                           30000);
}

class RoadThumbnails : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(x.isReady()) << "no X test extension"; }

    XInput x;
    qztest::TempDir home;
    // The test's readers of page files read through it.
    FileSystem fileSystem;
};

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
        const auto successes = [&] { return linesLogged(session, "Got sync status: Success"); };
        id = session.createNotebook(name);
        ASSERT_FALSE(id.isEmpty());
        ASSERT_TRUE(session.open(kFirstCell, name));
        ASSERT_TRUE(session.drawStroke());
        const size_t before = successes();
        ASSERT_TRUE(session.closeDocument());
        ASSERT_TRUE(QTest::qWaitFor([&] { return successes() > before; }, 60000))
            << session.output();
        EXPECT_TRUE(showsTheStroke(session)) << "no stroke on the card before the logout";

        ASSERT_FALSE(clickAndSettle(x, session.window, kRoadAccountMenu).isNull()) << "no menu";
        ASSERT_FALSE(clickAndSettle(x, session.window, kRoadLogOutItem).isNull())
            << "no confirmation";
        x.click(session.onScreen(kRoadLogOutConfirmButton));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(root); }, 30000))
            << session.output();
        typeCode(x, session.window, cloud.newCode());
        ASSERT_TRUE(QTest::qWaitFor([&] { return documentStrokesOnDisk(root, id) == 1; }, 60000))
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return parentOnDisk(road.root(), id) == folder; }, 10000))
        << road.output();
    EXPECT_TRUE(showsTheStroke(road)) << "no stroke on the card in the folder";
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
