// How the helper merges requests into one pending request, when it hands it over, and what
// it refuses: before the library is ready, offline, and while suspended.

#include "helper-fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace syncinterfacetest;
using Locality = pefm::libs::navigation::ISelectiveSync::Locality;
using pefm::libs::syncinterface::DocumentSyncInterfaceHelper;

const entry::Id kA("0a7c1d8e-7e52-4d3a-9a7e-7f3c8a0b1c2d");
const entry::Id kB("1b8d2e9f-8f63-4e4b-8b8f-803d9b1c2d3e");

qzsync::ExecuteRequest::IdSet ids(std::initializer_list<entry::Id> list)
{
    return qzsync::ExecuteRequest::IdSet(list);
}

struct RequestRow
{
    std::string name;
    std::function<void(DocumentSyncInterfaceHelper &)> requests;
    // What the one execute hands over.
    qzsync::ExecuteRequest::IdSet toSync;
    qzsync::ExecuteRequest::IdSet toUnarchive;
    qzsync::ExecuteRequest::IdSet toArchive;
    bool isLogout = false;
};

// A burst of requests leads to one execute; a full sync covers every entry request, before
// or after it.
TEST_F(HelperTest, aBurstOfRequestsIsHandedOverOnceAsTheirMerge)
{
    const std::vector<RequestRow> rows {
        {"entry then full",
         [](auto &h) {
             h.requestEntrySync(kA);
             h.requestSync();
         },
         {},
         {},
         {}},
        {"full then entry",
         [](auto &h) {
             h.requestSync();
             h.requestEntrySync(kA);
         },
         {},
         {},
         {}},
        {"two entries and a repeat",
         [](auto &h) {
             h.requestEntrySync(kB);
             h.requestEntrySync(kA);
             h.requestEntrySync(kB);
         },
         ids({kA, kB}),
         {},
         {}},
        {"an archive",
         [](auto &h) { h.requestEntryLocality(kA, Locality::RemoteOnly); },
         ids({kA}),
         {},
         ids({kA})},
        {"a retrieve",
         [](auto &h) { h.requestEntryLocality(kA, Locality::Synced); },
         ids({kA}),
         ids({kA}),
         {}},
        {"an archive cancelled by a retrieve",
         [](auto &h) {
             h.requestEntryLocality(kA, Locality::RemoteOnly);
             h.requestEntryLocality(kA, Locality::Synced);
         },
         ids({kA}),
         {},
         {}},
        {"a locality it does not handle",
         [](auto &h) { h.requestEntryLocality(kA, Locality::Cached); },
         {},
         {},
         {}},
        {"logout", [](auto &h) { h.requestLogoutSync(); }, {}, {}, {}, true},
    };
    makeHelper();
    markWholeLibrarySynced();
    for (const RequestRow &row : rows) {
        SCOPED_TRACE(row.name);
        record.executed.clear();
        row.requests(*helper);
        letTimerFire();
        if (row.name == "a locality it does not handle") {
            EXPECT_TRUE(record.executed.empty());
            continue;
        }
        ASSERT_EQ(record.executed.size(), 1u);
        const qzsync::ExecuteRequest &handed = record.executed.front().request;
        EXPECT_EQ(record.executed.front().basePath, library->basePath());
        EXPECT_EQ(handed.toSync, row.toSync);
        EXPECT_EQ(handed.toUnarchive, row.toUnarchive);
        EXPECT_EQ(handed.toArchive, row.toArchive);
        EXPECT_EQ(handed.isLogout, row.isLogout);
        // Nothing of it stays for the next execute.
        EXPECT_TRUE(helper->pendingRequest().toSync.empty());
        EXPECT_FALSE(helper->isFullSyncPending());
    }
}

TEST_F(HelperTest, aFullSyncRequestShortensTheEntryDelayButAnEntryRequestKeepsTheFullOne)
{
    // The delays as the timer holds them, not as a loaded machine's waits would see them.
    constexpr int fullSyncDelayMs = 10;
    makeHelper();
    helper->requestEntrySync(kA);
    EXPECT_GT(helper->executeDelayLeftMs(), fullSyncDelayMs);
    helper->requestSync();
    EXPECT_LE(helper->executeDelayLeftMs(), fullSyncDelayMs);
    letTimerFire();
    EXPECT_EQ(record.executed.size(), 1u);

    record.executed.clear();
    helper->requestSync();
    helper->requestEntrySync(kA);
    EXPECT_LE(helper->executeDelayLeftMs(), fullSyncDelayMs);
    letTimerFire();
    ASSERT_EQ(record.executed.size(), 1u);
    EXPECT_TRUE(record.executed.front().request.toSync.empty());
}

TEST_F(HelperTest, beforeTheLibraryIsReadyOnlyEntryRequestsAreKept)
{
    makeHelper(false);
    helper->requestSync();
    helper->requestLogoutSync();
    EXPECT_FALSE(helper->isExecutePending());
    EXPECT_FALSE(helper->isFullSyncPending());
    EXPECT_FALSE(helper->pendingRequest().isLogout);
    helper->requestEntrySync(kA);
    EXPECT_TRUE(helper->isExecutePending());
    EXPECT_EQ(helper->pendingRequest().toSync, ids({kA}));
}

// Offline, archive and retrieve requests are dropped with one message; the rest waits.
TEST_F(HelperTest, offlineLocalityRequestsAreAbortedWithOneMessageAndOtherRequestsWait)
{
    struct Row
    {
        std::string name;
        std::vector<std::pair<entry::Id, Locality>> localities;
        QString message;
    };
    const std::vector<Row> rows {
        {"archive", {{kA, Locality::RemoteOnly}}, "Unable to archive without Wi-Fi connection"},
        {"retrieve", {{kA, Locality::Synced}}, "Unable to retrieve without Wi-Fi connection"},
        {"both",
         {{kA, Locality::RemoteOnly}, {kB, Locality::Synced}},
         "Unable to archive/retrieve without Wi-Fi connection"},
        {"entries only", {}, {}},
    };
    makeHelper();
    setOnline(false);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QSignalSpy errors(helper.get(), &DocumentSyncInterfaceHelper::error);
        QSignalSpy aborted(helper.get(), &DocumentSyncInterfaceHelper::localityRequestAborted);
        helper->requestEntrySync(kB);
        for (const auto &[id, locality] : row.localities)
            helper->requestEntryLocality(id, locality);
        letTimerFire();
        EXPECT_TRUE(record.executed.empty());
        EXPECT_EQ(aborted.count(), static_cast<int>(row.localities.size()));
        if (row.message.isEmpty()) {
            EXPECT_EQ(errors.count(), 0);
        } else {
            ASSERT_EQ(errors.count(), 1);
            EXPECT_EQ(errors.at(0).at(0).toString(), row.message);
        }
        EXPECT_TRUE(helper->pendingRequest().toArchive.empty());
        EXPECT_TRUE(helper->pendingRequest().toUnarchive.empty());
        EXPECT_TRUE(helper->pendingRequest().toSync.contains(kB));
    }
    // Going offline aborted the synchroniser's run.
    EXPECT_GE(record.aborts, 1);
    EXPECT_EQ(record.network.back(), false);
}

TEST_F(HelperTest, aSuspendedHelperKeepsItsRequestsUntilTheNextOneAfterResume)
{
    makeHelper();
    markWholeLibrarySynced();
    helper->suspend();
    EXPECT_EQ(record.aborts, 1);
    helper->requestEntrySync(kA);
    letTimerFire();
    EXPECT_TRUE(record.executed.empty());
    helper->resume();
    letTimerFire();
    EXPECT_TRUE(record.executed.empty());
    helper->requestEntrySync(kB);
    letTimerFire();
    ASSERT_EQ(record.executed.size(), 1u);
    EXPECT_EQ(record.executed.front().request.toSync, ids({kA, kB}));
}

// The free space goes to the synchroniser when it changes and again before every execute.
TEST_F(HelperTest, theFreeSpaceIsRelayedOnChangeAndBeforeEveryExecute)
{
    makeHelper();
    helper->setAvailableDiskSpace(5000);
    helper->setAvailableDiskSpace(5000);
    EXPECT_EQ(record.diskSpace, std::vector<qint64> {5000});
    helper->requestSync();
    letTimerFire();
    EXPECT_EQ(record.diskSpace, (std::vector<qint64> {5000, 5000}));
}

TEST_F(HelperTest, aReconnectAsksForAMinimalSyncWithinTwoHoursOfASuccessElseForAFullOne)
{
    using Clock = DocumentSyncInterfaceHelper::Clock;
    struct Row
    {
        std::string name;
        std::optional<Clock::duration> sinceSuccess;
        bool minimal;
    };
    const std::vector<Row> rows {
        {"an hour after", std::chrono::hours(1), true},
        {"three hours after", std::chrono::hours(3), false},
        {"after a failure", std::nullopt, false},
    };
    makeHelper();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        record.executed.clear();
        helper->setLastSuccessfulSync(
            row.sinceSuccess ? std::optional(Clock::now() - *row.sinceSuccess) : std::nullopt);
        helper->onConnectedNotification();
        letTimerFire();
        ASSERT_EQ(record.executed.size(), 1u);
        EXPECT_EQ(record.executed.front().request.toSync,
                  row.minimal ? ids({entry::Id()}) : ids({}));
    }
}

// Only a run of the whole library vouches for it: after an entry synced on its own, a
// reconnect long after the last sync of the whole library still syncs the whole library.
TEST_F(HelperTest, aReconnectAfterOnlyAnEntrysSyncSyncsTheWholeLibrary)
{
    makeHelper();
    helper->setLastSuccessfulSync(DocumentSyncInterfaceHelper::Clock::now()
                                  - std::chrono::hours(3));
    helper->requestEntrySync(kA);
    letTimerFire();
    ASSERT_EQ(record.executed.size(), 1u);
    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Syncing, {});
    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Success, {});
    record.executed.clear();
    helper->onConnectedNotification();
    letTimerFire();
    ASSERT_EQ(record.executed.size(), 1u);
    EXPECT_EQ(record.executed.front().request.toSync, ids({}));

    // Once the whole library has synced, the next reconnect asks for the minimal sync.
    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Success, {});
    record.executed.clear();
    helper->onConnectedNotification();
    letTimerFire();
    ASSERT_EQ(record.executed.size(), 1u);
    EXPECT_EQ(record.executed.front().request.toSync, ids({entry::Id()}));
}

// What an earlier run of the program stored, or what a failed run was asked for, has no
// request left to name it: until a sync of the whole library has ended well, since the
// start or since a run that failed, a request for one entry syncs the whole library.
TEST_F(HelperTest, untilTheWholeLibraryHasSyncedARequestForOneEntrySyncsItAll)
{
    using qzsync::Status;
    struct Row
    {
        std::string name;
        bool libraryReady;
        // Before the entry's request.
        std::function<void()> before;
        entry::Id requested;
        qzsync::ExecuteRequest::IdSet handedOver;
    };
    const auto report = [this](std::initializer_list<Status> statuses) {
        for (const Status status : statuses)
            Q_EMIT record.proxy->syncStatusChanged(status, {});
    };
    const std::vector<Row> rows {
        {"just started", true, [] {}, kA, ids({})},
        {"a push's update just after the start", true, [] {}, entry::Id(), ids({})},
        {"the whole library synced", true, [this] { markWholeLibrarySynced(); }, kA, ids({kA})},
        {"a run failed after that", true,
         [&] {
             markWholeLibrarySynced();
             report({Status::Syncing, Status::NetworkError});
         },
         kA, ids({})},
        {"a run was aborted after that", true,
         [&] {
             markWholeLibrarySynced();
             report({Status::Syncing, Status::Aborted});
         },
         kA, ids({})},
        // The engine follows the run under way with what is asked meanwhile.
        {"the first sync of the whole library under way", true,
         [&] {
             helper->requestSync();
             letTimerFire();
             report({Status::Syncing});
             record.executed.clear();
         },
         kA, ids({kA})},
        // Not yet loaded, the library takes no sync of all of it: the push's connection asks
        // for one once it is.
        {"the library still loading", false, [] {}, kA, ids({kA})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        helper.reset();
        record = FakeProxy::Record();
        makeHelper(row.libraryReady);
        row.before();
        helper->requestEntrySync(row.requested);
        letTimerFire();
        ASSERT_EQ(record.executed.size(), 1u);
        EXPECT_EQ(record.executed.front().request.toSync, row.handedOver)
            << qzsync::toString(record.executed.front().request.toSync);
    }
}

// The synchroniser's own asks: a full sync with the current token first, whatever that
// token is, and a new token from the GUI side's manager.
TEST_F(HelperTest, aReappearedSynchroniserGetsTheCurrentTokenBeforeItsFullSync)
{
    makeHelper();
    authProvider->setError(pefm::libs::user::AuthTokenError::Type::Expired, "expired");
    record.tokens.clear();
    Q_EMIT record.proxy->requestFullSync();
    ASSERT_EQ(record.tokens.size(), 1u);
    EXPECT_FALSE(record.tokens.front().has_value());
    EXPECT_TRUE(record.executed.empty());
    letTimerFire();
    ASSERT_EQ(record.executed.size(), 1u);
    EXPECT_TRUE(record.executed.front().request.toSync.empty());

    authProvider->setToken("token-2");
    authProvider->announce();
    ASSERT_EQ(record.tokens.size(), 2u);
    EXPECT_EQ(record.tokens.back().unwrap_as().value, QByteArray("token-2"));
}

// The bounds of the retry wait, for one test.
class RetryBounds
{
public:
    RetryBounds(int firstMs, int longestMs)
    {
        qputenv("SYNC_RETRY_FIRST_MS", QByteArray::number(firstMs));
        qputenv("SYNC_RETRY_LONGEST_MS", QByteArray::number(longestMs));
    }
    ~RetryBounds()
    {
        qunsetenv("SYNC_RETRY_FIRST_MS");
        qunsetenv("SYNC_RETRY_LONGEST_MS");
    }
    RetryBounds(const RetryBounds &) = delete;
    RetryBounds &operator=(const RetryBounds &) = delete;
};

// A run that failed because the cloud or the disk failed for a while is tried again, as a
// sync of the whole library, without anyone asking; one stopped on purpose or waiting for
// the person is not.
TEST_F(HelperTest, aRunThatFailedForAWhileIsTriedAgainByItself)
{
    using qzsync::Status;
    const RetryBounds bounds(50, 200);
    const std::vector<std::pair<Status, bool>> rows {
        {Status::GenericError, true},
        {Status::CommunicationError, true},
        {Status::NetworkError, true},
        {Status::LibraryError, true},
        {Status::DiskError, true},
        {Status::CloudFull, true},
        {Status::DiskFull, true},
        {Status::Aborted, false},
        {Status::AuthenticationError, false},
        {Status::UpdateRequired, false},
    };
    for (const auto &[status, retried] : rows) {
        SCOPED_TRACE("status " + std::to_string(static_cast<int>(status)));
        helper.reset();
        record = FakeProxy::Record();
        makeHelper();
        setOnline(true);
        markWholeLibrarySynced();
        Q_EMIT record.proxy->syncStatusChanged(Status::Syncing, {});
        Q_EMIT record.proxy->syncStatusChanged(status, QStringLiteral("detail"));
        EXPECT_EQ(helper->pendingRetry().has_value(), retried);
        if (!retried)
            continue;
        ASSERT_TRUE(QTest::qWaitFor([&] { return !record.executed.empty(); }, 10'000));
        ASSERT_EQ(record.executed.size(), 1u);
        // The failed run may have dropped what it was asked: only the whole library finds it.
        EXPECT_TRUE(record.executed.front().request.toSync.empty());
    }
}

// Each failure in a row waits twice as long as the one before, up to the longest wait; a
// success starts again from the first.
TEST_F(HelperTest, theWaitBeforeARetryGrowsUntilASuccess)
{
    using qzsync::Status;
    const RetryBounds bounds(20'000, 80'000);
    makeHelper();
    setOnline(true);
    const auto fail = [this] {
        Q_EMIT record.proxy->syncStatusChanged(Status::Syncing, {});
        Q_EMIT record.proxy->syncStatusChanged(Status::CommunicationError, {});
        const std::optional<std::chrono::milliseconds> wait = helper->pendingRetry();
        // A stopped run is not tried again: the next wait shows after the next failure.
        helper->abort();
        EXPECT_FALSE(helper->pendingRetry().has_value());
        return wait ? wait->count() : -1;
    };
    // Generous against a machine under load: each wait is at most its bound (and the 5 %
    // that a coarse timer may add) and far above the one before.
    const auto near = [](qint64 wait, qint64 bound) {
        return wait <= bound + bound / 20 && wait > bound - 9000;
    };
    for (const qint64 bound : {20'000, 40'000, 80'000, 80'000}) {
        const qint64 wait = fail();
        EXPECT_TRUE(near(wait, bound)) << wait << " for at most " << bound;
    }
    Q_EMIT record.proxy->syncStatusChanged(Status::Syncing, {});
    Q_EMIT record.proxy->syncStatusChanged(Status::Success, {});
    EXPECT_FALSE(helper->pendingRetry().has_value());
    const qint64 afterSuccess = fail();
    EXPECT_TRUE(near(afterSuccess, 20'000)) << afterSuccess;
}

TEST_F(HelperTest, theLibrarysLockContestReachesTheSynchroniserOnTheContestingThread)
{
    makeHelper();
    std::thread contender([&] { Q_EMIT library->entryLockContested(kA); });
    contender.join();
    EXPECT_EQ(record.released, std::vector<entry::Id> {kA});
}

} // namespace

// The failure says when the next try comes at the latest, in whole minutes rounded up, so
// that it holds for as long as it is shown.
TEST_F(HelperTest, aFailureSaysWithinHowLongItIsTriedAgain)
{
    using qzsync::Status;
    const std::vector<std::pair<int, QString>> rows {
        {5'000, QStringLiteral("within a minute")},
        {90'000, QStringLiteral("within 2 minutes")},
        {300'000, QStringLiteral("within 5 minutes")},
    };
    for (const auto &[firstMs, within] : rows) {
        SCOPED_TRACE(firstMs);
        const RetryBounds bounds(firstMs, firstMs);
        helper.reset();
        record = FakeProxy::Record();
        makeHelper();
        setOnline(true);
        Q_EMIT record.proxy->syncStatusChanged(Status::Syncing, {});
        Q_EMIT record.proxy->syncStatusChanged(Status::CloudFull, QStringLiteral("507"));
        EXPECT_EQ(helper->lastFailure(),
                  QStringLiteral("The cloud has no room to store your documents.\nSync tries "
                                 "again by itself %1.")
                      .arg(within));
    }
}
