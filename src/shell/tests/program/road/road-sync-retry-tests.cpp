// A sync that failed while the cloud refused it, through the program that tools/run started:
// once the cloud answers again, what the failed runs left goes up with nobody asking. The
// retry's waits are shortened through the program's environment, so that the test does not
// wait the minutes a person would; where the time after the refusals is what is measured, the
// program keeps its own.

#include "road-pdf.h"
#include "road-sync.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace windowtest;

TEST_F(RoadSync, ANotebookThatTheCloudRefusedForAWhileGoesUpOnceItAnswersAgain)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession session(x, firstHome.path(), shared);
    session.setEnvironment(QStringLiteral("SYNC_RETRY_FIRST_MS"), QStringLiteral("2000"));
    session.setEnvironment(QStringLiteral("SYNC_RETRY_LONGEST_MS"), QStringLiteral("4000"));
    ASSERT_TRUE(startTellingRuns(session));
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return linesLogged(session, "Got sync status: Success") > 0; }, 60000))
        << session.output();

    // The cloud is down for a while: every upload is answered 503, the http layer's own
    // retries included, and the run fails.
    ASSERT_TRUE(setFault(
        {{"kind", "status"}, {"path", "/sync/v3/files/"}, {"status", 503}, {"count", 400}}));
    const size_t from = session.output().size();
    const QString id = session.createNotebook(QStringLiteral("Kept back"));
    ASSERT_FALSE(id.isEmpty());
    // A run that was under way, or one without the notebook, may end well first.
    const auto failedAfter = [&](size_t at) {
        const std::string output = session.output();
        for (size_t end = finalStatusAfter(output, at); end != std::string::npos;
             end = finalStatusAfter(output, end + 1)) {
            if (output.compare(end, 24, "Got sync status: Success") != 0)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(windowtest::waitFor([&] { return failedAfter(from); }, 180000))
        << session.output().substr(from);
    ASSERT_FALSE(cloudRootNames(id, {session.root() + u'/' + id + QStringLiteral(".metadata")}));

    // The cloud is well again; nobody asks for a sync, and the notebook reaches the cloud.
    ASSERT_TRUE(setFault({{"kind", "clear"}}));
    const QString base = session.root() + u'/' + id;
    const QStringList files {base + QStringLiteral(".metadata"), base + QStringLiteral(".content")};
    // The client still paces its requests after the refusals, and the engine keeps them one
    // at a time for a while.
    EXPECT_TRUE(windowtest::waitFor([&] { return cloudRootNames(id, files); }, 240000))
        << session.output().substr(from);
    EXPECT_EQ(session.quit(), 0) << session.output();
}

// A page of its own for each, so that no two share their bytes in the cloud.
QByteArray numberedPdf(int number)
{
    pdftest::PdfBuilder pdf;
    pdftest::PageContent page;
    page.content = pdftest::filledRect(QRectF(150, 560, 295, 200), Qt::black)
        + pdftest::textAt(150, 780, 24, QByteArray("Chart ") + QByteArray::number(number));
    pdf.addPage(page);
    return pdf.build();
}

// Documents handed to one device while the cloud fails its uploads for a while reach the
// other device within seconds once it stores them again: the refusals of the requests queued
// meanwhile do not add up to one long pause of the cloud's host.
TEST_F(RoadSync, DocumentsHandedOverWhileTheCloudFailedReachTheOtherDeviceSoonAfter)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    // The cloud's log names each upload it stored, which tells when the refusals ended.
    const QByteArray rules = qgetenv("QT_LOGGING_RULES");
    qputenv("QT_LOGGING_RULES", "qz.localcloud.sync.debug=true");
    const bool started = startCloud();
    qputenv("QT_LOGGING_RULES", rules);
    ASSERT_TRUE(started);
    RoadSession second(x, secondHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(second));
    RoadSession first(x, firstHome.path(), shared);
    ASSERT_TRUE(startTellingRuns(first));
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return linesLogged(first, "Got sync status: Success") > 0; }, 60000))
        << first.output();

    constexpr int Faults = 40;
    constexpr int Documents = 40;
    const qsizetype logBefore = cloud.log().size();
    ASSERT_TRUE(setFault(
        {{"kind", "status"}, {"path", "/sync/v3/files/"}, {"status", 500}, {"count", Faults}}));
    QElapsedTimer clock;
    clock.start();
    std::vector<QString> names;
    QStringList paths;
    for (int number = 1; number <= Documents; ++number) {
        names.push_back(QStringLiteral("Chart %1").arg(number, 2, 10, QLatin1Char('0')));
        paths.append(
            firstHome.writeFile(names.back() + QStringLiteral(".pdf"), numberedPdf(number)));
    }
    // All at once, by a second start, as a file manager hands files over: one by one through
    // the import dialog they took two minutes, and on a loaded machine longer than the wait
    // for them below.
    {
        ProgramRun handOver(firstHome.path(), QProcessEnvironment(), paths);
        ASSERT_EQ(handOver.waitForExit(60000), 0) << handOver.output().toStdString();
    }
    std::vector<QString> ids(names.size());
    ASSERT_TRUE(windowtest::waitFor(
        [&] {
            for (std::size_t index = 0; index < names.size(); ++index) {
                if (ids[index].isEmpty())
                    ids[index] = storedEntryId(first.root(), names[index]);
            }
            return std::none_of(ids.begin(), ids.end(),
                                [](const QString &id) { return id.isEmpty(); });
        },
        600000))
        << first.output();
    const qint64 imported = clock.elapsed();

    // The first upload that the cloud stored after the refusals.
    qint64 faultsEnded = -1;
    const auto arrived = [&] {
        if (faultsEnded < 0) {
            const QByteArray log = cloud.log().mid(logBefore);
            for (const QByteArray &line : log.split('\n')) {
                if (line.contains("/sync/v3/files/") && line.contains("-> 2")) {
                    faultsEnded = clock.elapsed();
                    break;
                }
            }
        }
        return std::all_of(ids.begin(), ids.end(), [&](const QString &id) {
            return !metadataOnDisk(second.root(), id).isEmpty()
                && QFile::exists(second.root() + u'/' + id + QStringLiteral(".pdf"));
        });
    };
    ASSERT_TRUE(windowtest::waitFor(arrived, 600000))
        << "imported after " << imported << " ms, the refusals over after " << faultsEnded
        << " ms, not all on the other device after " << clock.elapsed() << " ms\n--- first:\n"
        << first.output().substr(first.output().size() > 20000 ? first.output().size() - 20000 : 0)
        << "\n--- second:\n"
        << second.output().substr(second.output().size() > 20000 ? second.output().size() - 20000
                                                                 : 0);
    const qint64 allThere = clock.elapsed();
    ASSERT_GE(faultsEnded, 0);
    const qint64 since = allThere - std::max(faultsEnded, imported);
    std::cout << Documents << " documents imported after " << imported << " ms, the cloud's "
              << Faults << " refusals over after " << faultsEnded
              << " ms, all on the other device after " << allThere << " ms: " << since
              << " ms after both" << std::endl;
    EXPECT_LT(since, 60000);
    EXPECT_EQ(first.quit(), 0) << first.output();
    EXPECT_EQ(second.quit(), 0) << second.output();
}

} // namespace
