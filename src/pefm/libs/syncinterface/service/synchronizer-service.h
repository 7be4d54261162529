#pragma once

// The synchroniser program's object "/Synchronizer" on the system bus: the six calls of the
// sync interface, which the adaptor made from dbus/synchronizer.xml hands on, go to an engine
// on a thread of this program, and the engine's signals go out as the adaptor's bus signals.
// The account comes with the token: its user id and sync protocol are read from the token's
// claims.

#include "syncinterface/synchronizer-dbus-types.h"
#include "syncinterface/synchronizer-in-process.h"

#include "http/manager.h"
#include "user/userinfo.h"

#include <QObject>

#include <memory>
#include <optional>
#include <utility>

class SynchronizerService : public QObject
{
    Q_OBJECT

public:
    SynchronizerService();
    ~SynchronizerService() override;

    // The bus calls, as the adaptor passes them on.
    void authTokenChanged(const AuthTokenResultDTO &authToken);
    // Before the first token names the account, requests wait for it: the engine drops a
    // request of nobody's.
    void execute(const QString &basePath, const qzsync::ExecuteRequest &request);
    void networkAvailabilityChanged(bool available);
    void releaseEntryLock(const entry::Id &id);
    void requestAbortAndCleanup();
    void setAvailableDiskSpace(qlonglong available);

Q_SIGNALS:
    // Relayed by the adaptor as the bus signal of the same name.
    void requestTokenRefresh();

private:
    std::optional<std::pair<QString, qzsync::ExecuteRequest>> m_waiting;
    pefm::libs::user::UserInfo m_userInfo;
    std::unique_ptr<http::Manager> m_manager;
    std::unique_ptr<SynchronizerInProcess> m_synchronizer;
};
