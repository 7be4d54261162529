// PDFs as large as a person's scanned books, imported in one of two programs that share a
// local cloud: one above the 64 MiB that the cloud once took reaches the other program
// whole; one above what this cloud takes fails by itself, with why, and holds back nothing
// imported after it.

#include "road-sync.h"

#include "road-pdf.h"

#include <QFileInfo>

namespace {

using namespace windowtest;

constexpr qint64 kMiB = 1024 * 1024;
// In the window (see road-sync-too-large.png): the badge of the second card, the refused
// file's, behind the newer one.
const QPoint kRefusedBadge(593, 460);

} // namespace

TEST_F(RoadSync, APdfAboveTheOldLimitReachesTheOtherProgramAndOneTheCloudRefusesFailsAlone)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud({QStringLiteral("--max-blob-size"), QString::number(72 * kMiB)}));
    RoadSession second(x, secondHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(second));
    RoadSession first(x, firstHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(first));

    const QString refusedFile
        = firstHome.writeFile(QStringLiteral("files/Huge scan.pdf"), paddedPdf(80 * kMiB, 'h'));
    const QString bigFile
        = firstHome.writeFile(QStringLiteral("files/Big scan.pdf"), paddedPdf(66 * kMiB, 'b'));
    first.importByPath(refusedFile);
    const QString refused = waitForEntry(first, QStringLiteral("Huge scan"));
    ASSERT_FALSE(refused.isEmpty());
    first.importByPath(bigFile);
    const QString big = waitForEntry(first, QStringLiteral("Big scan"));
    ASSERT_FALSE(big.isEmpty());

    // The one the cloud takes arrives whole in the other library.
    const QString arrived = second.root() + QLatin1Char('/') + big + QStringLiteral(".pdf");
    const qint64 bigSize = QFileInfo(bigFile).size();
    EXPECT_TRUE(windowtest::waitFor([&] { return QFileInfo(arrived).size() == bigSize; }, 300000))
        << "\n--- first:\n"
        << first.output() << "\n--- second:\n"
        << second.output();
    EXPECT_EQ(fileBytes(arrived), fileBytes(bigFile));

    // The one it refuses fails by itself, with why, and stays on this device.
    const QString failure = first.root() + QLatin1Char('/') + refused + QStringLiteral(".failure");
    EXPECT_TRUE(windowtest::waitFor([&] { return QFileInfo::exists(failure); }, 60000))
        << first.output();
    EXPECT_TRUE(QString::fromUtf8(fileBytes(failure)).contains(QStringLiteral("too large")))
        << fileBytes(failure).toStdString();
    EXPECT_TRUE(storedEntryId(second.root(), QStringLiteral("Huge scan")).isEmpty());
    // Every run of the first program ended well: no run failed for the refused file.
    EXPECT_EQ(first.output().find("Got sync status: NetworkError"), std::string::npos)
        << first.output();
    EXPECT_EQ(first.output().find("Got sync status: CommunicationError"), std::string::npos)
        << first.output();

    // The window names it with why: pointed at, its card's badge says it.
    const auto failed = first.compareWhenSettled(QStringLiteral("road-sync-too-large.png"), 20000);
    EXPECT_LT(failed.share, 0.01) << failed.describe();
    x.moveTo(first.onScreen(kRefusedBadge));
    const auto why = first.compareWhenSettled(QStringLiteral("road-sync-too-large-why.png"), 20000);
    EXPECT_LT(why.share, 0.01) << why.describe();

    EXPECT_EQ(first.quit(), 0) << first.output();
    EXPECT_EQ(second.quit(), 0) << second.output();
}
