#pragma once

// The synchroniser program's object "/Synchronizer" on the system bus: the six calls of the
// sync interface, which the adaptor made from dbus/synchronizer.xml hands on, go to an engine
// on a thread of this program, and the engine's signals go out as the bus signals of the
// same names. The account comes with the token: its user id and sync protocol are read from
// the token's claims.
//
// The signals name the library's documents and drive what the program deletes: they go only
// to the connection of the last caller, never to the whole bus, and only a caller that runs
// as this program's user or as root is served at all.

#include "syncinterface/synchronizer-dbus-types.h"
#include "syncinterface/synchronizer-in-process.h"

#include "http/manager.h"
#include "user/userinfo.h"

#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QVariantList>

#include <memory>
#include <optional>
#include <utility>

class SynchronizerService : public QObject, protected QDBusContext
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

private:
    // Whether the call being served may be: its caller then becomes the one the signals go
    // to. A refused call is noted and goes no further.
    bool acceptCaller(const char *method);
    void sendToClient(const char *member, QVariantList arguments = {});

    // The unique name of the connection that called last, empty before the first call.
    QString m_client;
    // Unique names are never given out twice on one bus: each caller's user is asked once.
    QHash<QString, bool> m_callerAccepted;
    std::optional<std::pair<QString, qzsync::ExecuteRequest>> m_waiting;
    pefm::libs::user::UserInfo m_userInfo;
    std::unique_ptr<http::Manager> m_manager;
    std::unique_ptr<SynchronizerInProcess> m_synchronizer;
};
