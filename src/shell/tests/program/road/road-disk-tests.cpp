// A person's road on a home whose disk runs out of room, or becomes read-only, while the
// program that tools/run started is open: what cannot be made says why, changes that could
// not be written are said to be waiting (and are written, with no leftovers, once the disk
// takes them again). The library lies on a file system of the test's own (road-volume.h).

#include "testsupport/helper-process.h"
#include "testsupport/qstring-print.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

// Last: they bring Xlib's macros.
#include "road-steps.h"
#include "road-volume.h"

namespace {

using namespace windowtest;

// Not the first stroke's place, so that the page shows both.
const QPoint kSecondStrokeFrom(300, 500);
const QPoint kSecondStrokeTo(700, 540);

// Temporary files of a write anywhere in the library, one a line.
QString temporaryFiles(const QString &root)
{
    QStringList found;
    QDirIterator files(root, {QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        found.append(files.next());
    return found.join(u'\n');
}

class RoadDisk : public RoadHome
{
protected:
    // The program's own data folder: the library and everything it writes beside it.
    QString dataFolder() const { return home.path() + QStringLiteral("/xdg_data_home/corvantine"); }
    // A new notebook, open, with a stroke on its disk; its id, empty otherwise.
    QString openWithAStoredStroke(RoadSession &road, const QString &name)
    {
        const QString id = road.createNotebook(name);
        if (id.isEmpty() || !road.open(kFirstCell, name) || !road.drawStroke()
            || !windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 1; },
                                    20000)) {
            ADD_FAILURE() << "no notebook with a stored stroke\n" << road.output();
            return {};
        }
        return id;
    }

    // A notebook asked for through the naming dialog is not made, and the window says why
    // as the picture `reference` shows; true once that message has gone.
    bool notebookIsRefused(RoadSession &road, const char *reference)
    {
        const auto entries = QDir(road.root()).entryList({QStringLiteral("*.metadata")});
        if (openModalDialog(x, road.window, kRoadNotebookButton).isNull()) {
            ADD_FAILURE() << "no naming dialog\n" << road.output();
            return false;
        }
        x.type(QStringLiteral("Refused"));
        x.pressReturn();
        const auto refused = shownNotification(road, reference);
        EXPECT_LT(refused.share, 0.01) << refused.describe();
        EXPECT_EQ(QDir(road.root()).entryList({QStringLiteral("*.metadata")}), entries);
        return road.waitUntilNotificationGone();
    }
};

TEST_F(RoadDisk, AFullDiskSaysWhyAndTheStrokesAreSavedOnceThereIsRoom)
{
    LibraryVolume volume(dataFolder());
    ASSERT_TRUE(volume.isReady()) << "no volume of the test's own: " << volume.error();
    ASSERT_TRUE(volume.resize(QStringLiteral("64m")));
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());

    // Less room than a notebook needs: the naming dialog closes, and the window says why.
    ASSERT_TRUE(notebookIsRefused(road, "road-disk-no-room-for-a-notebook.png"));

    ASSERT_TRUE(volume.resize(QStringLiteral("1g")));
    const QString name = QStringLiteral("Full");
    const QString id = openWithAStoredStroke(road, name);
    ASSERT_FALSE(id.isEmpty());

    // Not a byte more: the second stroke stays in memory, and the page says so.
    ASSERT_TRUE(volume.fill()) << volume.freeBytes() << " bytes free";
    x.drag(road.onScreen(kSecondStrokeFrom), road.onScreen(kSecondStrokeTo));
    const auto unsaved = shownNotification(road, "road-disk-changes-not-saved-page.png");
    EXPECT_LT(unsaved.share, 0.01) << unsaved.describe();
    EXPECT_EQ(documentStrokesOnDisk(road.root(), id), 1);

    // Closed, the notebook's changes are still waiting, and the library says so.
    ASSERT_TRUE(road.closeDocument());
    const auto closed = shownNotification(road, "road-disk-changes-not-saved.png");
    EXPECT_LT(closed.share, 0.01) << closed.describe();
    EXPECT_EQ(temporaryFiles(road.root()), QString()) << "empty writes left behind";

    // With room again the program stores them by itself, and says so.
    ASSERT_TRUE(volume.makeRoom());
    EXPECT_TRUE(
        windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 2; }, 60000))
        << road.output();
    const auto saved = shownNotification(road, "road-disk-changes-saved.png");
    EXPECT_LT(saved.share, 0.01) << saved.describe();
    EXPECT_EQ(temporaryFiles(road.root()), QString());
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

// The library made read-only while the program runs: a new notebook is refused with what
// to do, a notebook opens and shows what it holds, and its new strokes wait in memory, said
// so, until the library takes writes again.
TEST_F(RoadDisk, AReadOnlyLibrarySaysSoAndItsNotebooksStillOpen)
{
    LibraryVolume volume(dataFolder());
    ASSERT_TRUE(volume.isReady()) << "no volume of the test's own: " << volume.error();
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Kept");
    const QString id = openWithAStoredStroke(road, name);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(road.closeDocument());
    ASSERT_TRUE(road.waitUntilNotificationGone());

    ASSERT_TRUE(windowtest::waitFor([&] { return volume.setReadOnly(true); }, 20000))
        << "the library stays writable: " << volume.error();
    ASSERT_TRUE(notebookIsRefused(road, "road-disk-read-only-no-notebook.png"));

    ASSERT_TRUE(road.open(kFirstCell, name));
    ASSERT_TRUE(road.showsStroke()) << "the notebook does not show its stroke";
    x.drag(road.onScreen(kSecondStrokeFrom), road.onScreen(kSecondStrokeTo));
    const auto unsaved = shownNotification(road, "road-disk-read-only-not-saved.png");
    EXPECT_LT(unsaved.share, 0.01) << unsaved.describe();

    ASSERT_TRUE(volume.setReadOnly(false)) << volume.error();
    EXPECT_TRUE(
        windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 2; }, 60000))
        << road.output();
    EXPECT_EQ(temporaryFiles(road.root()), QString());
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
