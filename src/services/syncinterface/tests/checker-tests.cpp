// The sync check's outcomes: what it refuses before asking the cloud, the words for a cloud
// it cannot reach, what it finds in the library after its run, and how it follows every sync
// run, a stalled one included.

#include "interface-fixture.h"

#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace syncinterfacetest;
using pefm::libs::syncinterface::Checker;
using pefm::libs::syncinterface::CheckerStatus;

TEST_F(InterfaceTest, aCheckEndsAtOnceWithoutNetworkPairingServiceOrLibrary)
{
    struct Row
    {
        std::string name;
        bool online;
        QString userId;
        bool onDevice;
        bool service;
        QString text;
    };
    const std::vector<Row> rows {
        {"offline", false, "auth0|owner", false, true, "You're not connected to Wi-Fi"},
        {"app not paired", true, "", false, true,
         "You're not connected to the cloud. Check if your app is paired to a Corvantine "
         "account."},
        {"tablet not paired", true, "", true, true,
         "You're not connected to the cloud. Check if your paper tablet is paired to a "
         "Corvantine account."},
        {"no service", true, "auth0|owner", false, false,
         "Unable to sync. \nTry restarting if the problem persists"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sync.reset();
        library.reset();
        makeInterface(row.userId);
        setOnline(row.online);
        if (row.service)
            sync->requestProtocol(qzsync::ProtocolFlag::Full);
        Checker &checker = *sync->checker();
        checker.setOnDevice(row.onDevice);
        checker.startCheck();
        EXPECT_EQ(checker.state(), Checker::Error);
        EXPECT_TRUE(checker.error());
        EXPECT_FALSE(checker.running());
        EXPECT_EQ(checker.status().text, row.text);
    }
}

// A catalogue that words the check's texts its own way.
class CheckMarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (!QByteArrayView(context).endsWith("Checker"))
            return {};
        return QStringLiteral("[") + QString::fromUtf8(source) + QStringLiteral("]");
    }
    bool isEmpty() const override { return false; }
};

// A check's outcome follows a change of language made after it, and says so.
TEST_F(InterfaceTest, aChecksOutcomeFollowsAChangeOfLanguage)
{
    makeInterface(QStringLiteral("auth0|owner"));
    setOnline(false);
    Checker &checker = *sync->checker();
    checker.setOnDevice(false);
    checker.startCheck();
    ASSERT_EQ(checker.status().text, QStringLiteral("You're not connected to Wi-Fi"));
    QSignalSpy changes(&checker, &Checker::statusChanged);
    CheckMarkingTranslator marking;
    ASSERT_TRUE(QCoreApplication::installTranslator(&marking));
    sync->retranslate();
    QCoreApplication::removeTranslator(&marking);
    EXPECT_EQ(checker.status().text, QStringLiteral("[You're not connected to Wi-Fi]"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(checker.state(), Checker::Error);
}

TEST(CheckerWords, anUnreachableCloudIsWordedByItsTransportError)
{
    struct Row
    {
        std::string name;
        bool onDevice;
        std::optional<http::Error> error;
        QString text;
    };
    const QString desktop = QStringLiteral(
        "Unable to connect to the Internet. \nCheck your network settings and try again.");
    const std::vector<Row> rows {
        {"an error status", false, std::nullopt, desktop},
        {"on a tablet", true, std::nullopt,
         "You're connected to Wi-Fi, but not the internet.\nCheck your Wi-Fi settings and try "
         "again."},
        {"clock", false, http::Error::SslCertificateTimeError,
         "There might be an issue with the date/time information on your device. Please check "
         "System time and try again"},
        {"handshake", false, http::Error::SslHandshakeFailedError,
         "Unable to establish a secure connection to our servers. Please try again, or connect "
         "to a different network"},
        {"other", false, http::Error::HostNotFoundError, desktop + " (\"Host not found error\")"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const CheckerStatus status = Checker::internetUnavailableStatus(row.onDevice, row.error);
        EXPECT_EQ(status.text, row.text);
        EXPECT_EQ(status.icon, QStringLiteral("qrc:/ark/icons/wifi_x"));
    }
}

// The check's first step asks a cloud, here the local one, whether it answers.
class CheckerCloudTest : public InterfaceTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
        localcloud::testing::pointRequestsAt(cloud);
        InterfaceTest::SetUp();
    }
    void TearDown() override
    {
        InterfaceTest::TearDown();
        localcloud::testing::forgetRequestTarget();
    }

    localcloud::testing::Server cloud;
};

// A run that ends well is not the end of a check: the library is then held against what the
// run left in the cloud, and documents that differ (here: none has ever gone up, as no run
// has left a tree) are named.
TEST_F(CheckerCloudTest, aCheckNamesTheDocumentsThatDifferFromTheCloudAfterItsRun)
{
    struct Row
    {
        std::string name;
        QStringList documents;
        Checker::State state;
        QString text;
        QString detail;
    };
    const std::vector<Row> rows {
        {"nothing differs",
         {},
         Checker::Success,
         "No syncing errors found. If you still experience problems, try restarting your "
         "device.",
         ""},
        {"one document",
         {"Tide table"},
         Checker::Error,
         "1 document on this computer differs from the cloud. Check again to sync it.",
         "Tide table"},
        {"more than are named",
         {"A", "B", "C", "D", "E", "F", "G"},
         Checker::Error,
         "7 documents on this computer differ from the cloud. Check again to sync them.",
         "A, B, C, D, E and 2 more"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        sync.reset();
        library.reset();
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        int n = 0;
        for (const QString &name : row.documents)
            writeEntry(
                QStringLiteral("DocumentType"), name, {},
                entry::Id(
                    QStringLiteral("00000000-0000-4000-8000-%1").arg(++n, 12, 10, QChar(u'0'))));
        makeInterface();
        setOnline(true);
        sync->requestProtocol(qzsync::ProtocolFlag::Full);
        Checker &checker = *sync->checker();
        checker.startCheck();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return checker.state() == Checker::WaitingForSync; }, 20000))
            << checker.status().text.toStdString();
        Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Syncing, {});
        Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Success, {});
        EXPECT_TRUE(checker.running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !checker.running(); }, 20000));
        EXPECT_EQ(checker.state(), row.state);
        EXPECT_EQ(checker.status().text, row.text);
        EXPECT_EQ(checker.status().detail, row.detail);
    }
}

// Without a check started, a background run moves the checker along; the same outcome
// twice is announced once.
TEST_F(InterfaceTest, theCheckerFollowsEveryRunAndShowsItsProgress)
{
    makeInterface();
    sync->requestProtocol(qzsync::ProtocolFlag::Full);
    Checker &checker = *sync->checker();
    QSignalSpy states(&checker, &Checker::stateChanged);
    QSignalSpy statuses(&checker, &Checker::statusChanged);
    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Syncing, {});
    EXPECT_EQ(checker.state(), Checker::Syncing);
    EXPECT_EQ(checker.status().text, QStringLiteral("Checking sync..."));

    qzsync::ProgressStats stats;
    stats.phase = 1;
    stats.documentCount = 5;
    stats.documentsFinished = 3;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    EXPECT_EQ(checker.status().text, QStringLiteral("Syncing (3 of 5)"));

    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Success, {});
    EXPECT_EQ(checker.state(), Checker::Success);
    const int stateCount = states.count();
    const int statusCount = statuses.count();
    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Success, {});
    EXPECT_EQ(states.count(), stateCount);
    EXPECT_EQ(statuses.count(), statusCount);

    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::CommunicationError,
                                           QStringLiteral("Network failure: 503"));
    EXPECT_EQ(checker.state(), Checker::Error);
    EXPECT_EQ(checker.status().text, QStringLiteral("There was an issue with your last sync"));
    // Why, in a person's words rather than the engine's, as the sidebar says it.
    EXPECT_EQ(checker.status().detail,
              QStringLiteral("Unable to sync.\nSync tries again by itself within a minute."));
    EXPECT_EQ(checker.status().detail, sync->lastFailure());
}

// A run that reports Syncing and then nothing ends the check with its own words instead of
// holding it for good.
TEST_F(InterfaceTest, aRunThatStallsInSyncingEndsTheCheckAfterABoundedWait)
{
    makeInterface();
    sync->requestProtocol(qzsync::ProtocolFlag::Full);
    Checker checker(*library, *sync, manager->createClient(QZ_HTTP_CALLER), userInfo, 10000, 100);
    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Syncing, {});
    EXPECT_TRUE(checker.running());
    EXPECT_TRUE(QTest::qWaitFor([&] { return checker.state() == Checker::Error; }, 2000));
    EXPECT_EQ(checker.status().text,
              QStringLiteral("Not syncing.\nTry restarting if the problem persists"));
}

// While a run waits because the cloud has no room, the sync check says so, and when it asks
// again, in the words that the library's sidebar shows; the note goes once the pause ends.
TEST_F(InterfaceTest, aRunHeldUpByACloudWithoutRoomSaysSoWhileItWaits)
{
    makeInterface();
    sync->requestProtocol(qzsync::ProtocolFlag::Full);
    Checker checker(*library, *sync, manager->createClient(QZ_HTTP_CALLER), userInfo, 10000);
    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Syncing, {});
    qzsync::ProgressStats stats;
    stats.phase = 1;
    stats.documentCount = 505;
    stats.documentsFinished = 128;
    stats.cloudFull = true;
    stats.retryInMs = 90'000;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    const QString note = QStringLiteral(
        "The cloud has no room to store your documents.\nSync tries again by itself within 2 "
        "minutes.");
    EXPECT_EQ(sync->progressCounts().note, note);
    EXPECT_EQ(checker.status().text, QStringLiteral("Syncing (128 of 505)"));
    EXPECT_EQ(checker.status().detail, note);

    stats.cloudFull = false;
    stats.retryInMs = 0;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    EXPECT_TRUE(sync->progressCounts().note.isEmpty());
    EXPECT_TRUE(checker.status().detail.isEmpty());
}

} // namespace
