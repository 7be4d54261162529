/*
 * Gives callers a typed view of the remote object, so that bus calls and signals are checked as
 * C++ signatures. Arguments of the project's own types have to be registered with Qt D-Bus before
 * they can be sent or received.
 */
#pragma once

// The bus proxy of the synchroniser program's object "/Synchronizer": its calls as slots that
// start an asynchronous call, its signals as Qt signals once a receiver is connected.

#include "syncinterface/synchronizer-dbus-types.h"

#include <QDBusAbstractInterface>
#include <QDBusPendingReply>

// The service name finds the program on the bus and the path its object; the interface name below
// selects the set of calls on that object.
inline constexpr const char *kSynchronizerService = "no.corvantine.sync";
inline constexpr const char *kSynchronizerPath = "/Synchronizer";

class NoCorvantineSyncSynchronizerInterface : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    static inline const char *staticInterfaceName() { return "no.corvantine.sync.Synchronizer"; }

    NoCorvantineSyncSynchronizerInterface(const QString &service, const QString &path,
                                          const QDBusConnection &connection, QObject *parent);
    ~NoCorvantineSyncSynchronizerInterface() override;

Q_SIGNALS:
    // Qt subscribes by name and argument types, so a declaration that differs from what the
    // service emits receives nothing.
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
    // The empty reply type carries no value, just completion or an error; a caller that needs
    // neither can drop it.
    QDBusPendingReply<> authTokenChanged(const AuthTokenResultDTO &authToken);
    QDBusPendingReply<> execute(const QString &basePath, const qzsync::ExecuteRequest &request);
    QDBusPendingReply<> networkAvailabilityChanged(bool available);
    QDBusPendingReply<> releaseEntryLock(const entry::Id &id);
    QDBusPendingReply<> requestAbortAndCleanup();
    QDBusPendingReply<> setAvailableDiskSpace(qlonglong available);
};
