#pragma once

// What lives on the Sync Thread: the engine with its request manager, client and user id.

#include "sync_core/protocol-flag.h"
#include "sync_core/synchronizer.h"
#include "syncinterface/synchronizer-in-process.h"

#include "http/client.h"
#include "http/manager.h"
#include "user/iuserid.h"

#include <QObject>

#include <memory>
#include <string>

class UserIdRelay : public pefm::libs::user::IUserId
{
public:
    explicit UserIdRelay(std::string userId) : m_userId(std::move(userId)) { }
    std::string userId() const override { return m_userId; }
    void setUserId(std::string userId) { m_userId = std::move(userId); }

private:
    std::string m_userId;
};

class ThreadWorker : public QObject
{
    Q_OBJECT

public:
    explicit ThreadWorker(SynchronizerInProcess *owner) : m_owner(owner) { }
    ~ThreadWorker() override;

    void init(const SynchronizerInProcess::BackendFactory &backendFactory,
              const std::string &userAgent, const std::string &userId);
    void execute(const QString &basePath, const qzsync::ExecuteRequest &request);
    void authTokenChanged(const pefm::libs::user::AuthTokenResult &result);
    void networkAvailabilityChanged(bool available);
    void releaseEntryLock(const entry::Id &id);
    void setAvailableDiskSpace(qint64 available);
    void requestAbortAndCleanup();
    void setProtocolFlag(qzsync::ProtocolFlag flag);
    // Before the thread quits: a running batch ends first, then everything of this thread
    // goes.
    void shutDown();

    // For tests: the engine, on the Sync Thread.
    qzsync::Synchronizer *synchronizer() const { return m_synchronizer.get(); }
    http::Manager *manager() const { return m_manager.get(); }

public Q_SLOTS:
    void setUserId(const QString &id);

private:
    void stopBatch();
    void releaseMembers();

    SynchronizerInProcess *m_owner;
    std::unique_ptr<http::Manager> m_manager;
    std::unique_ptr<http::Client> m_client;
    std::unique_ptr<UserIdRelay> m_userIdRelay;
    std::unique_ptr<qzsync::Synchronizer> m_synchronizer;
    qzsync::ProtocolFlag m_protocolFlag = qzsync::ProtocolFlag::None;
};
