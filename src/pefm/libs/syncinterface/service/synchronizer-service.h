#pragma once

// The synchroniser program's object "/Synchronizer" on the system bus: the six calls of the
// sync interface go to an engine on a thread of this program, and the engine's signals go
// out as bus signals. The account comes with the token: its user id and sync protocol are
// read from the token's claims.

#include "syncinterface/synchronizer-dbus-types.h"
#include "syncinterface/synchronizer-in-process.h"

#include "http/manager.h"
#include "user/userinfo.h"

#include <QDBusAbstractAdaptor>
#include <QObject>

#include <memory>
#include <optional>
#include <utility>

class SynchronizerService;

class SynchronizerAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "no.corvantine.sync.Synchronizer")

public:
    explicit SynchronizerAdaptor(SynchronizerService *service);

Q_SIGNALS:
    void documentFinished(const entry::Id &id, const entry::file::Paths &paths,
                          const entry::file::Paths &deletedPaths);
    void documentProgress(const entry::Id &id, double progress, qzsync::ProgressType type);
    void entryFailed(const entry::Id &entryId);
    void pathsDeleted(const entry::file::Paths &paths);
    void requestTokenRefresh();
    void syncProgressChanged(const qzsync::ProgressStats &stats);
    void syncStatusChanged(qzsync::Status status, const QString &detail);
    void updateRequired();

public Q_SLOTS:
    Q_NOREPLY void authTokenChanged(const AuthTokenResultDTO &authToken);
    Q_NOREPLY void execute(const QString &basePath, const qzsync::ExecuteRequest &request);
    Q_NOREPLY void networkAvailabilityChanged(bool available);
    Q_NOREPLY void releaseEntryLock(const entry::Id &id);
    Q_NOREPLY void requestAbortAndCleanup();
    Q_NOREPLY void setAvailableDiskSpace(qlonglong available);

private:
    SynchronizerService *m_service;
};

class SynchronizerService : public QObject
{
    Q_OBJECT

public:
    SynchronizerService();
    ~SynchronizerService() override;

    SynchronizerInProcess &synchronizer() { return *m_synchronizer; }
    void onToken(const pefm::libs::user::AuthTokenResult &result);
    // Before the first token names the account, requests wait for it: the engine drops a
    // request of nobody's.
    void execute(const QString &basePath, const qzsync::ExecuteRequest &request);

Q_SIGNALS:
    void tokenNeeded();

private:
    std::optional<std::pair<QString, qzsync::ExecuteRequest>> m_waiting;
    pefm::libs::user::UserInfo m_userInfo;
    std::unique_ptr<http::Manager> m_manager;
    std::unique_ptr<SynchronizerInProcess> m_synchronizer;
};
