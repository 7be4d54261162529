// The engine on its Sync Thread, driven only through the proxy and against the local cloud:
// a token given at once is applied after the thread's set-up, the account's id and protocol
// reach the engine, and the proxy may go while a batch runs.

#include "syncinterface/synchronizer-in-process.h"

#include "filesystem/file-system.h"
#include "http/manager.h"
#include "user/userinfo.h"

#include "fakes/fake-auth-provider.h"
#include "localcloud/testing/paired-cloud.h"
#include "testsupport/fixtures.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qzsync::Status;

class InProcessSync : public localcloud::testing::PairedCloudTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PairedCloudTest::SetUp());
        manager = httptest::managerWithToken(device.userToken);
    }
    void TearDown() override
    {
        synchronizer.reset();
        manager.reset();
    }

    // The account as the token's claims give it: its id and its sync protocol.
    void signIn()
    {
        pefm::libs::user::UserInfo::Data data;
        data.id = QStringLiteral("auth0|owner");
        data.scopes = {QStringLiteral("sync:tortoise")};
        userInfo.updateFromData(data);
    }
    // A status after the `before` ones, within a bound that only keeps a lost one from
    // hanging the test: a loaded machine may take long to start a batch of 30 notebooks.
    static bool waitForStatusAfter(const QSignalSpy &statuses, qsizetype before)
    {
        return QTest::qWaitFor([&] { return statuses.size() > before; }, 60000);
    }
    void writeNotebook(int n, int pageBytes)
    {
        const QString id = QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-%1").arg(n, 12, 10, QChar(u'0'));
        library.writeFile(id + ".metadata", R"({"type":"DocumentType","visibleName":"n"})");
        library.writeFile(id + ".content", R"({"fileType":"notebook"})");
        library.writeFile(id + "/page.qz", QByteArray(pageBytes, char('a' + n % 26)));
    }

    std::unique_ptr<http::Manager> manager;
    pefm::libs::user::UserInfo userInfo;
    qztest::TempDir library;
    FileSystem fileSystem;
    std::unique_ptr<SynchronizerInProcess> synchronizer;
};

// The first token comes from the GUI manager at construction; the user signs in after the
// proxy exists, which the engine learns through the relay before the batch.
TEST_F(InProcessSync, aSyncRunsOnTheSyncThreadWithTheAccountGivenAfterConstruction)
{
    synchronizer = std::make_unique<SynchronizerInProcess>(*manager, userInfo,
                                                           SynchronizerInProcess::BackendFactory());
    QSignalSpy statuses(synchronizer.get(), &SynchronizerInProcess::syncStatusChanged);
    QSignalSpy finished(synchronizer.get(), &SynchronizerInProcess::documentFinished);
    signIn();
    writeNotebook(1, 4000);
    synchronizer->networkAvailabilityChanged(true);
    synchronizer->execute(library.path(), qzsync::ExecuteRequest {});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !statuses.isEmpty() && statuses.last().at(0).value<Status>() != Status::Syncing;
        },
        30000));
    EXPECT_EQ(statuses.last().at(0).value<Status>(), Status::Success)
        << statuses.last().at(1).toString().toStdString();
    EXPECT_EQ(finished.count(), 1);
}

// Going while a batch runs must neither end the process nor deliver anything afterwards.
TEST_F(InProcessSync, theProxyMayGoWhileABatchRuns)
{
    signIn();
    for (int n = 0; n < 30; ++n)
        writeNotebook(n, 200000);
    synchronizer = std::make_unique<SynchronizerInProcess>(*manager, userInfo,
                                                           SynchronizerInProcess::BackendFactory());
    QSignalSpy statuses(synchronizer.get(), &SynchronizerInProcess::syncStatusChanged);
    synchronizer->execute(library.path(), qzsync::ExecuteRequest {});
    ASSERT_TRUE(waitForStatusAfter(statuses, 0));
    EXPECT_EQ(statuses.first().at(0).value<Status>(), Status::Syncing);
    // The engine may not go in the middle of a batch: the proxy's end waits for its abort.
    synchronizer.reset();
    QTest::qWait(200);
}

// The account's sync goes while a batch runs (logging out empties the account first): the
// batch is aborted instead of running on without a protocol, which its steps cannot.
TEST_F(InProcessSync, anAccountThatLosesSyncDuringABatchAbortsIt)
{
    signIn();
    for (int n = 0; n < 30; ++n)
        writeNotebook(n, 200000);
    synchronizer = std::make_unique<SynchronizerInProcess>(*manager, userInfo,
                                                           SynchronizerInProcess::BackendFactory());
    QSignalSpy statuses(synchronizer.get(), &SynchronizerInProcess::syncStatusChanged);
    synchronizer->execute(library.path(), qzsync::ExecuteRequest {});
    ASSERT_TRUE(waitForStatusAfter(statuses, 0));
    userInfo.updateFromData({});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return statuses.last().at(0).value<Status>() != Status::Syncing; }, 60000));
    EXPECT_EQ(statuses.last().at(0).value<Status>(), Status::Aborted);
    const qsizetype before = statuses.size();
    synchronizer->execute(library.path(), qzsync::ExecuteRequest {});
    ASSERT_TRUE(waitForStatusAfter(statuses, before));
    EXPECT_EQ(statuses.at(before).at(0).value<Status>(), Status::Aborted);
}

} // namespace
