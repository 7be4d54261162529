/*
 * Drives LogoutHandler with a fake sync interface and with holders that write to a shared journal,
 * which makes the order of the calls visible. Covered are the computed state, the queued change
 * signal, the sequence and its log record, and the two fatal preconditions. Queued signals arrive
 * only when a test runs the event loop itself.
 */
#include "logout/logouthandler.h"

#include "user/userinfo.h"

#include "testsupport/category-log.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pefm::libs::logout::LogoutHandler;
using pefm::libs::logout::LogoutSyncSource;
using SyncState = LogoutHandler::SyncState;

// Its flags are public, so a test can set them silently, or through the setters when the signal
// matters.
class FakeSync : public LogoutSyncSource
{
public:
    bool isSyncing() const override { return syncing; }
    bool hasFailure() const override { return failure; }
    void requestLogoutSync() override { ++logoutSyncs; }

    void setSyncing(bool value)
    {
        // Set before the signal, as a directly connected slot may read the flag back.
        syncing = value;
        Q_EMIT isSyncingChanged(value);
    }
    void setFailure(bool value)
    {
        failure = value;
        Q_EMIT hasFailureChanged();
    }

    bool syncing = false;
    bool failure = false;
    int logoutSyncs = 0;
};

// Notes its name in a shared journal when it is logged out.
class JournalLogout : public pefm::libs::user::ILogout
{
public:
    JournalLogout(std::string name, std::vector<std::string> &journal)
        : m_name(std::move(name)), m_journal(journal)
    { }
    void logout() override { m_journal.push_back(m_name); }

private:
    std::string m_name;
    // A reference, so the journal has to be declared before the entries that write to it.
    std::vector<std::string> &m_journal;
};

TEST(LogoutHandlerTest, theStateMirrorsTheSyncInterfaceAndAFailureWins)
{
    const struct
    {
        bool syncing;
        bool failure;
        SyncState expected;
    } rows[] = {{false, false, SyncState::Ok},
                {true, false, SyncState::Syncing},
                {false, true, SyncState::Failed},
                {true, true, SyncState::Failed}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "syncing " << row.syncing << ", failure " << row.failure);
        FakeSync sync;
        // Set without a signal: syncState() has to read the flags itself and cannot rely on a
        // notification.
        sync.syncing = row.syncing;
        sync.failure = row.failure;
        LogoutHandler handler(&sync);
        EXPECT_EQ(handler.syncState(), row.expected);
    }
}

TEST(LogoutHandlerTest, everyFlagChangeIsAnnouncedOnceFromTheEventLoop)
{
    FakeSync sync;
    LogoutHandler handler(&sync);
    QSignalSpy changed(&handler, &LogoutHandler::syncStateChanged);
    sync.setSyncing(true);
    sync.setFailure(true);
    // The computed state stays Failed, yet this change is announced too.
    sync.setSyncing(false);
    // The connections are queued, so nothing has arrived although three signals were sent.
    EXPECT_EQ(changed.count(), 0);
    QCoreApplication::processEvents();
    // Queued calls are not merged: three flag changes give three signals, even where the state
    // stays the same.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(handler.syncState(), SyncState::Failed);
}

TEST(LogoutHandlerTest, logsOutEveryHolderInOrderInEverySyncState)
{
    const struct
    {
        const char *name;
        bool syncing;
        bool failure;
    } rows[] = {{"idle", false, false},
                {"syncing", true, false},
                {"failed", false, true},
                {"syncing and failed", true, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeSync sync;
        sync.syncing = row.syncing;
        sync.failure = row.failure;
        std::vector<std::string> journal;
        pefm::libs::user::UserInfo info;
        // The id is set before idChanged is connected below, so this change leaves no entry in the
        // journal.
        info.setId("local|1");
        JournalLogout authentication("authentication", journal);
        JournalLogout syncInterface("sync", journal);
        LogoutHandler handler(&sync);
        handler.addLogout(&info);
        handler.addLogout(&authentication);
        handler.addLogout(&syncInterface);
        // UserInfo knows nothing of the journal. Its logout shows in the id being cleared, and the
        // signal for that writes the entry.
        QObject::connect(&info, &pefm::libs::user::UserInfo::idChanged,
                         [&journal] { journal.push_back("user"); });

        // Has to exist before logout() so that the record is caught.
        qztest::CategoryLogCapture log("qz.logout");
        handler.logout();
        // The same result is expected in each row, as neither a running nor a failed sync holds
        // the logout back.
        EXPECT_EQ(journal, (std::vector<std::string> {"user", "authentication", "sync"}));
        EXPECT_TRUE(info.id().isEmpty());
        EXPECT_EQ(log.messages(), (std::vector<QString> {"Logout requested"}));
        // It keeps no state: a second logout runs the sequence again.
        handler.logout();
        // Three entries from the first run and two from the second: the id is already empty, so
        // idChanged does not fire again and "user" is missing.
        EXPECT_EQ(journal.size(), 5u);
    }
}

TEST(LogoutHandlerTest, withNothingRegisteredOnlyTheRecordIsWritten)
{
    FakeSync sync;
    LogoutHandler handler(&sync);
    qztest::CategoryLogCapture log("qz.logout");
    handler.logout();
    // An empty list of entries is valid; the record is written before the loop and does not depend
    // on it.
    EXPECT_EQ(log.messages(), (std::vector<QString> {"Logout requested"}));
}

TEST(LogoutHandlerTest, askingForTheLastSyncGoesToTheSyncInterface)
{
    FakeSync sync;
    LogoutHandler handler(&sync);
    handler.checkReadyForLogout();
    // The fake only counts, so this shows one request per call and no wait for a sync to end.
    EXPECT_EQ(sync.logoutSyncs, 1);
}

TEST(LogoutHandlerDeathTest, aMissingSyncInterfaceOrEntryIsFatal)
{
    // EXPECT_DEATH runs its statement in a child process and compares the error output with the
    // text, so the test itself goes on afterwards.
    EXPECT_DEATH(LogoutHandler handler(nullptr), "needs the sync interface");
    FakeSync sync;
    LogoutHandler handler(&sync);
    // Registering null succeeds; the assertion fires only once logout() comes to the entry.
    handler.addLogout(nullptr);
    EXPECT_DEATH(handler.logout(), "null logout entry");
}

} // namespace
