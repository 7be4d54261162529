// A person's road on a computer whose disk fills while the library comes down from the cloud:
// the program goes on, says that the disk is full, starts again on the full disk, and once
// there is room the library comes down whole by itself. The second program's library lies on a small file system of the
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
    EXPECT_EQ(second.quit(), 0) << second.output();

    // Started again on a disk that takes not a byte more, it opens and says the same.
    ASSERT_TRUE(volume.fill()) << volume.freeBytes() << " bytes free";
    RoadSession again(x, secondHome.path(), shared);
    again.setEnvironment(QStringLiteral("QT_LOGGING_RULES"),
                         QStringLiteral("qz.network.document.sync.debug=true"));
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return linesLogged(again, "Got sync status: DiskFull") > 0; }, 180000))
        << again.output();
    const auto stillFull = shownNotification(again, "road-sync-disk-full.png");
    EXPECT_LT(stillFull.share, 0.01) << stillFull.describe();

    // With room, sync goes on by itself and brings every document whole.
    ASSERT_TRUE(volume.makeRoom());
    for (const QString &id : ids) {
        EXPECT_TRUE(windowtest::waitFor(
            [&] { return fileBytes(pdfOf(again, id)) == fileBytes(pdfOf(first, id)); }, 300000))
            << id.toStdString() << "\n"
            << again.output();
    }
    EXPECT_EQ(again.quit(), 0) << again.output();
}
