// A person's road on a home whose disk runs out of room, or becomes read-only, while the
// program that tools/run started is open: what cannot be made says why, changes that could
// not be written are said to be waiting (and are written, with no leftovers, once the disk
// takes them again). The library lies on a file system of the test's own, mounted in a mount
// namespace of the test process that the program inherits and that ends with the test.

#include "testsupport/helper-process.h"
#include "testsupport/qstring-print.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

// Not the first stroke's place, so that the page shows both.
const QPoint kSecondStrokeFrom(300, 500);
const QPoint kSecondStrokeTo(700, 540);

// A small file system of its own under the library's folder: its size, and whether it takes
// writes, change at the test's word.
class LibraryVolume
{
public:
    explicit LibraryVolume(const QString &folder) : m_folder(folder)
    {
        // The mounts are this process's and its children's alone, and go with it.
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_error = std::strerror(errno);
            return;
        }
        QDir().mkpath(folder);
        if (!mountWith(QStringLiteral("size=1g"), 0))
            return;
        m_mounted = true;
    }
    ~LibraryVolume()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool isReady() const { return m_mounted; }
    std::string error() const { return m_error; }

    bool resize(const QString &size)
    {
        return mountWith(QStringLiteral("size=") + size, MS_REMOUNT);
    }
    bool setReadOnly(bool readOnly)
    {
        return mountWith(QStringLiteral("size=1g"), MS_REMOUNT | (readOnly ? MS_RDONLY : 0));
    }
    // Shrinks the volume to what it holds and fills the rest: no write of a byte succeeds.
    bool fill()
    {
        struct statvfs stats
        { };
        if (::statvfs(QFile::encodeName(m_folder).constData(), &stats) != 0)
            return false;
        const qint64 usedKiB = qint64(stats.f_blocks - stats.f_bfree) * stats.f_frsize / 1024;
        if (!resize(QString::number(usedKiB + 64) + QLatin1Char('k')))
            return false;
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) { }
        filler.close();
        return freeBytes() == 0;
    }
    bool makeRoom() { return QFile::remove(fillerPath()) && resize(QStringLiteral("1g")); }
    qint64 freeBytes() const
    {
        struct statvfs stats
        { };
        if (::statvfs(QFile::encodeName(m_folder).constData(), &stats) != 0)
            return -1;
        return qint64(stats.f_bavail) * stats.f_frsize;
    }

private:
    QString fillerPath() const { return m_folder + QStringLiteral("/.filler"); }
    bool mountWith(const QString &options, unsigned long flags)
    {
        if (::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", flags,
                    options.toLatin1().constData())
            != 0) {
            m_error = std::strerror(errno);
            return false;
        }
        return true;
    }

    QString m_folder;
    bool m_mounted = false;
    std::string m_error;
};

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
        const auto refused = notification(road, reference);
        EXPECT_LT(refused.share, 0.01) << refused.describe();
        EXPECT_EQ(QDir(road.root()).entryList({QStringLiteral("*.metadata")}), entries);
        return road.waitUntilNotificationGone();
    }

    // The message bar once it shows, against the committed picture `name`: compared at
    // once, as the bar goes by itself after a few seconds.
    ReferenceComparison notification(RoadSession &road, const char *name)
    {
        const QImage reference = roadReference(name);
        const auto barShown
            = [](const QImage &window) { return qGray(window.pixel(kRoadNotificationBar)) < 128; };
        QImage shown = waitUntilShown(road.window, barShown, 20000);
        if (!reference.isNull()) {
            (void)windowtest::waitFor(
                [&] {
                    shown = grabWindow(road.window);
                    return differingShare(shown.copy(kRoadNotificationBand), reference) < 0.01;
                },
                3000);
        }
        return compareWithReference(shown.copy(kRoadNotificationBand), QString::fromLatin1(name));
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
    const auto unsaved = notification(road, "road-disk-changes-not-saved-page.png");
    EXPECT_LT(unsaved.share, 0.01) << unsaved.describe();
    EXPECT_EQ(documentStrokesOnDisk(road.root(), id), 1);

    // Closed, the notebook's changes are still waiting, and the library says so.
    ASSERT_TRUE(road.closeDocument());
    const auto closed = notification(road, "road-disk-changes-not-saved.png");
    EXPECT_LT(closed.share, 0.01) << closed.describe();
    EXPECT_EQ(temporaryFiles(road.root()), QString()) << "empty writes left behind";

    // With room again the program stores them by itself, and says so.
    ASSERT_TRUE(volume.makeRoom());
    EXPECT_TRUE(
        windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 2; }, 60000))
        << road.output();
    const auto saved = notification(road, "road-disk-changes-saved.png");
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
    const auto unsaved = notification(road, "road-disk-read-only-not-saved.png");
    EXPECT_LT(unsaved.share, 0.01) << unsaved.describe();

    ASSERT_TRUE(volume.setReadOnly(false)) << volume.error();
    EXPECT_TRUE(
        windowtest::waitFor([&] { return documentStrokesOnDisk(road.root(), id) == 2; }, 60000))
        << road.output();
    EXPECT_EQ(temporaryFiles(road.root()), QString());
    EXPECT_EQ(road.terminate(), 0) << road.output();
}

} // namespace
