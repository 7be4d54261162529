// A slow link with a large buffer on the way between the program and the cloud, as through
// a proxy that scans uploads: the program hands a PDF's upload to the link in a moment, and
// the link passes it on for longer than the program's 30 s without a byte moving. The upload
// is not cancelled for that, the sidebar's line says that the link is slow and a large file on
// its way (not that there is no connection), the PDF reaches the other program whole, and a
// notebook renamed meanwhile reaches it too, without waiting for the PDF: the program
// publishes the rename while the PDF's upload goes on. The other program, receiving a PDF whose
// download the cloud holds back before its first byte, says the same of its link.

#include "road-sync.h"

#include "road-pdf.h"
#include "road-sync-pictures.h"

#include "testsupport/throttling-proxy.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

using namespace windowtest;

// Each way, per connection; with the buffer of the link, the PDF below takes some 40 s to
// pass, the whole of it handed over by the program within the first seconds.
constexpr qint64 kSlowBytesPerSecond = 50000;
constexpr qint64 kBufferedBytes = 1500000;
constexpr qint64 kPdfBytes = 2000000;

} // namespace

TEST_F(RoadSync, AnUploadThatKeepsMovingThroughASlowLinkEndsWellAndARenameSyncsToo)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    // The first program goes through the link, fast until the PDF; the other one does not.
    qztest::ThrottlingProxy link(quint16(shared->port), {1 << 30, kBufferedBytes});
    ASSERT_NE(link.port(), 0);
    SharedCloud throughLink = *shared;
    throughLink.port = link.port();
    RoadSession second(x, secondHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(second));
    RoadSession first(x, firstHome.path(), throughLink);
    ASSERT_TRUE(startTellingRuns(first));

    const QString notebook = first.createNotebook(QStringLiteral("Draft"));
    ASSERT_FALSE(notebook.isEmpty());
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return !metadataOnDisk(second.root(), notebook).isEmpty(); }, 60000))
        << second.output();

    link.setShape({kSlowBytesPerSecond, kBufferedBytes});
    const qint64 sentBefore = link.bytesToServer();
    const QString file
        = firstHome.writeFile(QStringLiteral("files/Slow scan.pdf"), paddedPdf(kPdfBytes, 's'));
    QElapsedTimer upload;
    upload.start();
    first.importByPath(file);
    const QString pdf = waitForEntry(first, QStringLiteral("Slow scan"));
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return first.output().find("the link is slow") != std::string::npos; }, 40000))
        << first.output();
    EXPECT_TRUE(showsPart(first, kLine, "road-sync-line-slow-link.png"))
        << "Syncing (0 of 1) / The link to the cloud is slow: a large file is still on its way.\n"
        << first.output();

    // The notebook, now behind the newer PDF, renamed while the PDF goes up.
    const QImage before = waitForSteady(first.window);
    x.click(first.onScreen(kSecondCell));
    ASSERT_FALSE(waitForChange(first.window, before, 0.002, 10000).isNull()) << "no selection";
    x.click(first.onScreen(kRenameBarButton));
    ASSERT_FALSE(waitForSteady(first.window).isNull());
    x.type(QStringLiteral("Renamed"));
    x.pressReturn();
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            return metadataOnDisk(first.root(), notebook).value("visibleName")
                == QStringLiteral("Renamed");
        },
        10000))
        << "not renamed: " << first.output();
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return first.output().find("its upload going on") != std::string::npos; }, 60000))
        << "the rename waited for the PDF: " << first.output();

    const QString arrived = second.root() + QLatin1Char('/') + pdf + QStringLiteral(".pdf");
    const qint64 size = QFileInfo(file).size();
    EXPECT_TRUE(windowtest::waitFor([&] { return QFileInfo(arrived).size() == size; }, 240000))
        << "\n--- first:\n"
        << first.output() << "\n--- second:\n"
        << second.output();
    EXPECT_EQ(fileBytes(arrived), fileBytes(file));
    // What the link passed at its pace took longer than the program's 30 s without a byte.
    EXPECT_GT(upload.elapsed(), 35000);
    EXPECT_GT(link.bytesToServer() - sentBefore, kPdfBytes);
    EXPECT_TRUE(windowtest::waitFor(
        [&] {
            return metadataOnDisk(second.root(), notebook).value("visibleName")
                == QStringLiteral("Renamed");
        },
        60000))
        << second.output();

    // Not once cancelled, nor a run failed for it.
    const std::string output = first.output();
    EXPECT_EQ(output.find("nothing moved for"), std::string::npos) << output;
    EXPECT_EQ(output.find("Got sync status: NetworkError"), std::string::npos) << output;
    EXPECT_EQ(output.find("Got sync status: CommunicationError"), std::string::npos) << output;

    EXPECT_EQ(second.quit(), 0) << second.output();

    // The receiving side: a download whose answer the cloud holds back, before its first byte,
    // is said to be a large file over a slow link as well, not a run that hangs.
    link.setShape({qint64(1) << 30, kBufferedBytes});
    // The renamed notebook's selection leaves the bar for the import button.
    x.focus(first.window.id);
    x.pressKey(XK_Escape);
    ASSERT_FALSE(waitForSteady(first.window).isNull());
    const QString held
        = firstHome.writeFile(QStringLiteral("files/Held scan.pdf"), paddedPdf(300000, 'h'));
    first.importByPath(held);
    const QString heldPdf = waitForEntry(first, QStringLiteral("Held scan"));
    ASSERT_FALSE(heldPdf.isEmpty());
    const QString heldPath = first.root() + QLatin1Char('/') + heldPdf + QStringLiteral(".pdf");
    ASSERT_TRUE(
        windowtest::waitFor([&] { return cloudHoldsFiles(shared->dataFolder, {heldPath}); }, 60000))
        << first.output();
    const QByteArray heldHash
        = QCryptographicHash::hash(fileBytes(heldPath), QCryptographicHash::Sha256).toHex();
    ASSERT_TRUE(
        setFault({{"kind", "delay"},
                  {"path", QStringLiteral("/sync/v3/files/") + QString::fromLatin1(heldHash)},
                  {"milliseconds", 20000}}));
    RoadSession receiving(x, secondHome.path(), shared);
    receiving.setEnvironment(QStringLiteral("QT_LOGGING_RULES"),
                             QStringLiteral("qz.network.document.sync.debug=true"));
    ASSERT_TRUE(receiving.start());
    // Over the first program's window, which the line is taken from otherwise.
    x.raise(receiving.window.id);
    // No byte of it has come: the line has no bar.
    EXPECT_TRUE(showsPart(receiving, kLine, "road-sync-line-slow-download.png", 40000))
        << "Syncing (0 of 1) / The link to the cloud is slow: a large file is still on its way.\n"
        << receiving.output();
    const QString heldArrived
        = receiving.root() + QLatin1Char('/') + heldPdf + QStringLiteral(".pdf");
    EXPECT_TRUE(
        windowtest::waitFor([&] { return fileBytes(heldArrived) == fileBytes(heldPath); }, 60000))
        << receiving.output();
    EXPECT_EQ(receiving.quit(), 0) << receiving.output();
    EXPECT_EQ(first.quit(), 0) << first.output();
}
