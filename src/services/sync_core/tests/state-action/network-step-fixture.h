#pragma once

// What the tests of the network steps share: the request client, a worker whose jobs stay
// queued unless the test lets them run, and the engine's side of a batch.

#include "fake-sync-context.h"
#include "job/job-fixture.h"
#include "state-action/network-action.h"
#include "sync_core/network-worker.h"

#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <memory>

namespace synctest {

class NetworkStepFixture : public ClientFixture
{
protected:
    // 0 keeps every job queued, so the test answers them itself.
    explicit NetworkStepFixture(int runningJobs = 0) : m_runningJobs(runningJobs) { }

    void SetUp() override
    {
        ClientFixture::SetUp();
        qRegisterMetaType<qzsync::Status>();
        m_worker = std::make_unique<qzsync::NetworkWorker>(client.get(), m_runningJobs);
        m_locker = std::make_unique<qzsync::EntryLocker>(qzsync::EntryLocker::Config {
            m_dir.path() + "/", 8, &m_context.m_tree, false, &m_context.m_request});
    }
    void TearDown() override
    {
        m_locker.reset();
        m_worker.reset();
        ClientFixture::TearDown();
    }

    qzsync::StateActionArgs stepArgs()
    {
        return {&m_context, m_dir.path() + "/", nullptr, *m_locker, m_report};
    }
    qzsync::NetworkPair network() { return {*client, *m_worker}; }

    FileSystem m_fs;
    qztest::TempDir m_dir;
    FakeSyncContext m_context;
    qzsync::SyncReport m_report {nullptr, qzsync::SyncReport::engineConfig()};
    std::unique_ptr<qzsync::NetworkWorker> m_worker;
    std::unique_ptr<qzsync::EntryLocker> m_locker;

private:
    int m_runningJobs;
};

} // namespace synctest
