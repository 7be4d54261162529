// A sync that failed while the cloud refused it, through the program that tools/run started:
// once the cloud answers again, what the failed runs left goes up with nobody asking. The
// retry's waits are shortened through the program's environment, so that the test does not
// wait the minutes a person would.

#include "road-sync.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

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
    ASSERT_TRUE(QTest::qWaitFor(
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return failedAfter(from); }, 180000))
        << session.output().substr(from);
    ASSERT_FALSE(cloudRootNames(id, {session.root() + u'/' + id + QStringLiteral(".metadata")}));

    // The cloud is well again; nobody asks for a sync, and the notebook reaches the cloud.
    ASSERT_TRUE(setFault({{"kind", "clear"}}));
    const QString base = session.root() + u'/' + id;
    const QStringList files {base + QStringLiteral(".metadata"), base + QStringLiteral(".content")};
    // The client still paces its requests after the refusals, and the engine keeps them one
    // at a time for a while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cloudRootNames(id, files); }, 240000))
        << session.output().substr(from);
    EXPECT_EQ(session.quit(), 0) << session.output();
}

} // namespace
