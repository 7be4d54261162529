/*
 * Runs one transfers step, given as the template argument, and blocks until it has reported
 * success or failure. SetUp() builds the locker before run() passes it to the step, and run()
 * attaches the spies before execute(), so an outcome emitted inside that call is recorded too. A
 * test calls run() first and then reads the spies or failure(), since the spies do not exist
 * before it.
 */
#pragma once

// What the tests of both transfers steps share: the local cloud, a locker over the fixture's
// tree, and a run of the step until it reported its outcome.

#include "fake-sync-context.h"
#include "job/cloud-job-fixture.h"
#include "sync_core/state-action/state-action.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace synctest {

template<typename Action>
class TransfersStepFixture : public CloudJobFixture
{
protected:
    void SetUp() override
    {
        CloudJobFixture::SetUp();
        // A fatal assertion in the base SetUp() only leaves that function, so the failure has to
        // be tested here before more is built on it.
        if (HasFatalFailure())
            return;
        qRegisterMetaType<qzsync::Status>();
        locker = std::make_unique<qzsync::EntryLocker>(qzsync::EntryLocker::Config {
            root(), 8, &syncContext.m_tree, false, &syncContext.m_request});
    }
    void TearDown() override
    {
        // The action was constructed with the locker, so it is destroyed first.
        action.reset();
        locker.reset();
        CloudJobFixture::TearDown();
    }

    QString root() const { return dir.path() + "/"; }

    void run()
    {
        action = std::make_unique<Action>(
            qzsync::StateActionArgs {&syncContext, root(), nullptr, *locker, report},
            qzsync::NetworkPair {*client, *worker}, qzsync::JobContext {"sync", 1, 0}, 1234,
            nullptr);
        using qzsync::StateAction;
        succeeded = std::make_unique<QSignalSpy>(action.get(), &StateAction::actionSucceeded);
        failed = std::make_unique<QSignalSpy>(action.get(), &StateAction::syncFailed);
        finished = std::make_unique<QSignalSpy>(action.get(), &StateAction::documentFinished);
        resync = std::make_unique<QSignalSpy>(action.get(), &StateAction::requestSync);
        action->execute();
        QElapsedTimer clock;
        clock.start();
        // The wait ends after 20 seconds even without an outcome; both spies are then empty, so a
        // test has to check the one it expects.
        while (succeeded->isEmpty() && failed->isEmpty() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // A second outcome would come through the queue.
        QCoreApplication::processEvents();
    }

    // Gives the second argument of the first syncFailed. An empty result means only that no
    // failure was recorded, which is also the case after a timeout.
    std::string failure() const
    {
        return failed->isEmpty() ? "" : failed->at(0).at(1).template value<std::string>();
    }

    FakeSyncContext syncContext;
    std::unique_ptr<qzsync::EntryLocker> locker;
    qzsync::SyncReport report {nullptr, qzsync::SyncReport::engineConfig()};
    std::unique_ptr<Action> action;
    std::unique_ptr<QSignalSpy> succeeded;
    std::unique_ptr<QSignalSpy> failed;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> resync;
};

} // namespace synctest
