// When the sync interface sets sync up and tears it down, what it keeps for the next set-up,
// how it shows progress, and its veto on sleep.

#include "interface-fixture.h"

#include "sync_core/common.h"
#include "sync_core/state-tree.h"

#include <QDataStream>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace syncinterfacetest;
using pefm::libs::syncinterface::DocumentSyncInterface;
using qzsync::ProtocolFlag;

// The steps run in order on one interface, so each row starts from the state the row before it
// left.
TEST_F(InterfaceTest, sync1IsSetUpByTheFirstProtocolWithSyncAndAgainOnlyAfterOneWithout)
{
    struct Step
    {
        std::string name;
        std::function<void(DocumentSyncInterface &)> action;
        bool hasService;
        // A running total since the interface was built, not the number made in this step.
        int proxies;
    };
    // A reset takes the service away but not the stored flag. Asking for Full right after it
    // therefore changes nothing: no service, still one proxy. Only None followed by Full sets up
    // again, which brings the total to 2.
    const std::vector<Step> steps {
        {"none on a fresh interface", [](auto &s) { s.requestProtocol(ProtocolFlag::None); }, false,
         0},
        {"full", [](auto &s) { s.requestProtocol(ProtocolFlag::Full); }, true, 1},
        {"full again", [](auto &s) { s.requestProtocol(ProtocolFlag::Full); }, true, 1},
        {"none keeps the helper", [](auto &s) { s.requestProtocol(ProtocolFlag::None); }, true, 1},
        {"full after none, with a helper", [](auto &s) { s.requestProtocol(ProtocolFlag::Full); },
         true, 1},
        {"reset", [](auto &s) { s.resetHelper(); }, false, 1},
        {"full, the stored flag", [](auto &s) { s.requestProtocol(ProtocolFlag::Full); }, false, 1},
        {"none", [](auto &s) { s.requestProtocol(ProtocolFlag::None); }, false, 1},
        {"full after none", [](auto &s) { s.requestProtocol(ProtocolFlag::Full); }, true, 2},
    };
    makeInterface();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Made anew for each step, so its count starts at zero.
        QSignalSpy changed(sync.get(), &DocumentSyncInterface::syncProtocolChanged);
        const bool before = sync->hasService();
        step.action(*sync);
        EXPECT_EQ(sync->hasService(), step.hasService);
        EXPECT_EQ(proxiesMade, step.proxies);
        // The signal goes with a flip of hasService, not with each request: "full" goes from false
        // to true and gives one, "full again" stays true and gives none.
        EXPECT_EQ(changed.count(), before != step.hasService ? 1 : 0);
    }
}

// What arrives before set-up is kept for it: the free space, and that this client was
// registered anew, which makes the set-up drop a state file of another life.
TEST_F(InterfaceTest, theFreeSpaceAndANewRegistrationBeforeSetUpReachTheHelper)
{
    makeInterface();
    const QString tree = qzsync::treeFilePath(library->basePath());
    // Writes a header only. An ASSERT inside the lambda leaves just the lambda, so a failed write
    // marks the test failed without stopping it.
    const auto writeOldTree = [&] {
        QFile file(tree);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QDataStream stream(&file);
        qzsync::TreeMetadata metadata;
        metadata.version = 7;
        metadata.generation = 1;
        ASSERT_TRUE(qzsync::saveHeader(metadata, stream).has_value());
    };
    writeOldTree();
    sync->onDiskSpaceAvailableChangedSignificantly(123456);
    sync->suspend();
    sync->requestProtocol(ProtocolFlag::Full);
    // Comparing the whole vector also shows that the stored value is passed on exactly once.
    EXPECT_EQ(record.diskSpace, std::vector<qint64> {123456});
    // The file outlives a set-up without a new registration, so its removal further down can only
    // come from onNewClientRegistration.
    EXPECT_TRUE(QFileInfo::exists(tree));
    // The suspension before set-up was lost.
    sync->requestSync();
    letTimerFire();
    EXPECT_EQ(record.executed.size(), 1u);

    // The reset leaves Full stored, so None has to come between, or the next request for Full
    // would set nothing up.
    sync->resetHelper();
    sync->requestProtocol(ProtocolFlag::None);
    sync->onNewClientRegistration();
    sync->requestProtocol(ProtocolFlag::Full);
    EXPECT_FALSE(QFileInfo::exists(tree));
}

TEST_F(InterfaceTest, progressIsShownOnlyWhenItMovesByAHundredthOrItsCountsOrTextChange)
{
    makeInterface();
    sync->requestProtocol(ProtocolFlag::Full);
    QSignalSpy shown(sync.get(), &DocumentSyncInterface::progressCountsChanged);
    qzsync::ProgressStats stats;
    stats.phase = 1;
    stats.documentCount = 5;
    stats.documentsFinished = 3;
    stats.progress = 0.5;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(sync->progressCounts().state, QStringLiteral("Syncing"));
    EXPECT_EQ(sync->progressCounts().scheduled, 5);
    // 0.505 is only 0.005 from the 0.5 shown, less than a hundredth, so no signal comes and the
    // old value stays readable. 0.52 is 0.02 away and is shown.
    stats.progress = 0.505;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_DOUBLE_EQ(sync->progressCounts().progress, 0.5);
    stats.progress = 0.52;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    EXPECT_EQ(shown.count(), 2);
    // From here on progress stays at 0.52, so each further signal is due to the changed text
    // alone.
    stats.rateLimited = true;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    EXPECT_EQ(sync->progressCounts().state, QStringLiteral("Syncing (throttled)"));
    // A transfer that takes long is said to be a large file over a slow link, until it ends.
    stats.slowTransfer = true;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    EXPECT_EQ(sync->progressCounts().note,
              QStringLiteral("The link to the cloud is slow: a large file is still on its way."));
    stats.slowTransfer = false;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    EXPECT_TRUE(sync->progressCounts().note.isEmpty());
    stats.phase = 0;
    Q_EMIT record.proxy->syncProgressChanged(stats);
    EXPECT_TRUE(sync->progressCounts().state.isEmpty());
    // Seven reports were emitted and the one at 0.505 was held back, which leaves six.
    EXPECT_EQ(shown.count(), 6);
}

TEST_F(InterfaceTest, aLogoutDuringARunAbortsItAndTearsTheServiceDown)
{
    makeInterface();
    EXPECT_TRUE(sync->slumberInhibit()->canSlumber());
    sync->logout();
    // Without a helper there is nothing to abort, and the logout passes without effect on the
    // record.
    EXPECT_EQ(record.aborts, 0);

    sync->requestProtocol(ProtocolFlag::Full);
    sync->requestSync();
    // The pending execute already vetoes sleep, before the synchroniser has reported a run.
    EXPECT_FALSE(sync->slumberInhibit()->canSlumber());
    letTimerFire();
    // The fake never reports by itself, so the test has to emit the start of the run.
    Q_EMIT record.proxy->syncStatusChanged(qzsync::Status::Syncing, {});
    EXPECT_TRUE(sync->isSyncing());
    EXPECT_FALSE(sync->slumberInhibit()->canSlumber());

    // Both spies start after the run was reported, so they catch only what the logout causes.
    QSignalSpy statuses(sync.get(), &DocumentSyncInterface::syncStatusChanged);
    QSignalSpy syncing(sync.get(), &DocumentSyncInterface::isSyncingChanged);
    sync->logout();
    // Once for the running run, once as the helper goes.
    EXPECT_EQ(record.aborts, 2);
    EXPECT_FALSE(sync->hasService());
    EXPECT_FALSE(sync->isSyncing());
    ASSERT_EQ(syncing.count(), 1);
    EXPECT_FALSE(syncing.at(0).at(0).toBool());
    ASSERT_EQ(statuses.count(), 1);
    // The fake emits nothing when asked to abort, so this status comes from the interface's side.
    EXPECT_EQ(statuses.at(0).at(0).value<qzsync::Status>(), qzsync::Status::Aborted);
    EXPECT_TRUE(sync->slumberInhibit()->canSlumber());
}

} // namespace
