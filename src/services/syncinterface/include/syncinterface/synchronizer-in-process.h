#pragma once

// The synchroniser inside the program: the engine runs on a thread of its own, the "Sync
// Thread", with its own request manager, client and user id relay. Every operation is posted
// to the thread's worker and returns at once; the engine's signals come back queued.

#include "syncinterface/isynchronizerproxy.h"

#include "http/backend.h"

#include <QThread>

#include <functional>
#include <memory>

namespace http {
class Manager;
}
namespace pefm::libs::user {
class UserInfo;
}

class ThreadWorker;

class SynchronizerInProcess : public pefm::libs::syncinterface::ISynchronizerProxy
{
    Q_OBJECT

public:
    using BackendFactory = std::function<std::unique_ptr<http::Backend>(http::CacheUsage)>;

    // An empty factory takes the request layer's default transport. The GUI manager must
    // have an auth provider.
    SynchronizerInProcess(http::Manager &manager, pefm::libs::user::UserInfo &userInfo,
                          BackendFactory backendFactory);
    // Waits for the Sync Thread to finish what was posted before.
    ~SynchronizerInProcess() override;

    void execute(const QString &basePath, const qzsync::ExecuteRequest &request) override;
    void authTokenChanged(const pefm::libs::user::AuthTokenResult &result) override;
    void networkAvailabilityChanged(bool available) override;
    void releaseEntryLock(const entry::Id &id) override;
    void setAvailableDiskSpace(qint64 available) override;
    void requestAbortAndCleanup() override;

private:
    std::unique_ptr<QThread> m_thread;
    ThreadWorker *m_worker = nullptr;
};
