// A person's roads through the library of the program that tools/run started from a fresh
// home and paired with the printed code: a notebook made, named and written in that is still
// there after the program was quit and started again; a notebook tagged, moved into a folder,
// trashed, restored and deleted for good; and a notebook exported in every format the export
// dialog offers. Only the window's mouse and keyboard are used; what the program did is read
// from the library folder and the exported files. The window at each road's end is a
// committed picture (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites it).

#include "testsupport/fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

// Where things are in the window, as the committed pictures show them.
// Below a new tag in the tag popup.
const QPoint kTagPopupDone(357, 207);
const QPoint kMyFilesFilter(40, 75);

// The names of the tags in an entry's content file as it is on disk.
QStringList tagsOnDisk(const QString &root, const QString &id)
{
    QFile file(root + QLatin1Char('/') + id + QStringLiteral(".content"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QJsonValue tag :
         QJsonDocument::fromJson(file.readAll()).object().value("tags").toArray())
        names.append(tag.toObject().value("name").toString());
    return names;
}

class RoadLibrary : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(x.isReady()) << "no X test extension"; }

    XInput x;
    qztest::TempDir home;
    // The test's readers of page files read through it.
    FileSystem fileSystem;
};

// Made, named and written in, quit from the keyboard and started again: the account, the
// notebook's name and its stroke are all still there.
TEST_F(RoadLibrary, ANotebookWrittenInIsThereAfterTheProgramIsStartedAgain)
{
    const QString name = QStringLiteral("Road notes");
    QString id;
    {
        RoadSession first(x, home.path());
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.pair());
        id = first.createNotebook(name);
        ASSERT_FALSE(id.isEmpty());
        if (x.title(first.window.id) != QStringLiteral("Corvantine - ") + name) {
            ASSERT_TRUE(first.open(kFirstCell, name));
        }
        ASSERT_TRUE(first.drawStroke()) << first.output();
        ASSERT_TRUE(first.closeDocument()) << first.output();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return documentStrokesOnDisk(first.root(), id) == 1; }, 20000))
            << "strokes on disk: " << documentStrokesOnDisk(first.root(), id) << "\n"
            << first.output();
        EXPECT_EQ(first.quit(), 0) << first.output();
    }

    RoadSession second(x, home.path());
    ASSERT_TRUE(second.start());
    // Signed in from the first frame on: the wizard never shows.
    const QImage wizard = roadReference("login-window.png");
    EXPECT_GT(differingShare(grabWindow(second.window), wizard), 0.01);
    const auto library = second.compareWhenSettled(QStringLiteral("road-notebook-restarted.png"));
    EXPECT_LT(library.share, 0.01) << library.describe();
    EXPECT_EQ(metadataOnDisk(second.root(), id).value("visibleName").toString(), name);
    ASSERT_TRUE(second.open(kFirstCell, name));
    EXPECT_TRUE(second.showsStroke());
    EXPECT_EQ(documentStrokesOnDisk(second.root(), id), 1);
    const auto end = second.compareWhenSettled(QStringLiteral("road-notebook-reopened.png"));
    EXPECT_LT(end.share, 0.01) << end.describe();
    EXPECT_EQ(second.terminate(), 0) << second.output();
}

// Tagged with a new tag, cut and pasted into a folder, trashed, restored (into "My files",
// where restored entries go), trashed again and deleted for good after the confirmation;
// then the folder trashed and the trash emptied.
TEST_F(RoadLibrary, ANotebookIsTaggedMovedTrashedRestoredAndDeletedForGood)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString id = road.createNotebook(QStringLiteral("Trip"));
    ASSERT_FALSE(id.isEmpty());
    const QString folder = road.createFolder(QStringLiteral("Archive"));
    ASSERT_FALSE(folder.isEmpty());
    const QString root = road.root();
    const auto parentBecomes = [&](const QString &entry, const QString &parent) {
        const bool became
            = QTest::qWaitFor([&] { return parentOnDisk(root, entry) == parent; }, 10000);
        if (!became)
            ADD_FAILURE() << "parent on disk: " << parentOnDisk(root, entry).toStdString()
                          << ", expected " << parent.toStdString() << "\n"
                          << road.output();
        // The grid takes the change.
        QTest::qWait(1000);
        return became;
    };
    const auto select = [&](QPoint cell) {
        x.click(road.onScreen(cell));
        QTest::qWait(600);
    };
    const auto show = [&](QPoint filter) {
        x.click(road.onScreen(filter));
        QTest::qWait(1500);
    };
    // "Delete" in the trash's bar, or "Empty trash" without a selection, then "Delete" of
    // the confirmation; true once the entry's files are gone.
    const auto deleteForGood = [&](QPoint barButton, const QString &entry) {
        x.click(road.onScreen(barButton));
        QTest::qWait(800);
        x.click(road.onScreen(kConfirmDeleteButton));
        const bool gone = QTest::qWaitFor([&] { return !entryOnDisk(root, entry); }, 10000);
        if (!gone)
            ADD_FAILURE() << "still on disk: " << entry.toStdString() << "\n" << road.output();
        return gone;
    };

    select(kFirstCellBelowFolders);
    x.click(road.onScreen(kSecondBarButton));
    QTest::qWait(800);
    // The popup's field has the focus; Return adds the tag, "Done" gives it.
    x.type(QStringLiteral("travel"));
    x.pressReturn();
    QTest::qWait(600);
    x.click(road.onScreen(kTagPopupDone));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return tagsOnDisk(root, id) == QStringList {"travel"}; }, 10000))
        << "tags on disk: " << tagsOnDisk(root, id).join(u',').toStdString();
    QTest::qWait(1000);

    // The tags given, the selection is gone: the notebook is selected again to be cut.
    select(kFirstCellBelowFolders);
    x.pressChord({XK_Control_L}, XK_x);
    QTest::qWait(300);
    x.doubleClick(road.onScreen(kFolderTile));
    QTest::qWait(1000);
    x.pressChord({XK_Control_L}, XK_v);
    ASSERT_TRUE(parentBecomes(id, folder));

    select(kFirstCell);
    x.pressKey(XK_Delete);
    ASSERT_TRUE(parentBecomes(id, QStringLiteral("trash")));
    show(kTrashFilter);
    select(kFirstTrashCell);
    x.click(road.onScreen(kSecondBarButton));
    ASSERT_TRUE(parentBecomes(id, QStringLiteral("")));
    // The tag came back with it.
    EXPECT_EQ(tagsOnDisk(root, id), QStringList {"travel"});

    show(kMyFilesFilter);
    select(kFirstCellBelowFolders);
    x.pressKey(XK_Delete);
    ASSERT_TRUE(parentBecomes(id, QStringLiteral("trash")));
    show(kTrashFilter);
    select(kFirstTrashCell);
    EXPECT_TRUE(deleteForGood(kThirdBarButton, id));
    EXPECT_TRUE(entryOnDisk(root, folder));

    show(kMyFilesFilter);
    select(kFolderTile);
    x.pressKey(XK_Delete);
    ASSERT_TRUE(parentBecomes(folder, QStringLiteral("trash")));
    show(kTrashFilter);
    EXPECT_TRUE(deleteForGood(kFirstBarButton, folder));

    ASSERT_TRUE(road.waitUntilNotificationGone());
    const auto end = road.compareWhenSettled(QStringLiteral("road-library-trash-emptied.png"));
    EXPECT_LT(end.share, 0.01) << end.describe();
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
