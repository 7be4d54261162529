// A person's road on a computer whose disk fills while the library comes down from the cloud:
// the program goes on, says that the disk is full, and once there is room the library comes
// down whole by itself. The second program's library lies on a small file system of the
// test's own (road-volume.h); the cloud holds more than fits on it.

#include "road-sync.h"

#include "road-pdf.h"

#include <QFileInfo>

// Last: it brings Xlib's macros.
#include "road-volume.h"

namespace {

using namespace windowtest;

// Three of them hold more than the second program's disk.
constexpr qint64 kScanBytes = 6 * 1024 * 1024;

} // namespace

TEST_F(RoadSync, ADiskThatFillsWhileTheLibraryComesDownSaysSoAndTheRestComesOnceThereIsRoom)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession first(x, firstHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(first));
    QStringList ids;
    for (int n = 1; n <= 3; ++n) {
        const QString name = QStringLiteral("Scan %1").arg(n);
        first.importByPath(firstHome.writeFile(QStringLiteral("files/%1.pdf").arg(name),
                                               paddedPdf(kScanBytes, char('a' + n))));
        const QString id = waitForEntry(first, name);
        ASSERT_FALSE(id.isEmpty());
        ids.append(id);
    }
    const auto pdfOf = [](RoadSession &session, const QString &id) {
        return session.root() + QLatin1Char('/') + id + QStringLiteral(".pdf");
    };
    for (const QString &id : ids) {
        ASSERT_TRUE(
            windowtest::waitFor([&] { return cloudRootNames(id, {pdfOf(first, id)}); }, 300000))
            << first.output();
    }
    EXPECT_EQ(first.quit(), 0) << first.output();

    LibraryVolume volume(secondHome.path() + QStringLiteral("/xdg_data_home/corvantine"));
    ASSERT_TRUE(volume.isReady()) << "no volume of the test's own: " << volume.error();
    ASSERT_TRUE(volume.resize(QStringLiteral("10m")));
    RoadSession second(x, secondHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(second));

    // The downloads fill the disk: the program goes on, and says why the library waits.
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return linesLogged(second, "Got sync status: DiskFull") > 0; }, 180000))
        << second.output();
    const auto full = shownNotification(second, "road-sync-disk-full.png");
    EXPECT_LT(full.share, 0.01) << full.describe();
    ASSERT_TRUE(second.program().isRunning()) << second.output();

    // With room, sync goes on by itself and brings every document whole.
    ASSERT_TRUE(volume.resize(QStringLiteral("1g")));
    for (const QString &id : ids) {
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return fileBytes(pdfOf(second, id)) == fileBytes(pdfOf(first, id)); }, 300000))
            << id.toStdString() << "\n"
            << second.output();
    }
    EXPECT_EQ(second.quit(), 0) << second.output();
}
