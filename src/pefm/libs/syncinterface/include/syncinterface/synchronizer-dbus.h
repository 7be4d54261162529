#pragma once

// The synchroniser as a separate program on the system bus: each operation becomes one
// asynchronous call whose reply is dropped, and the program's signals are passed on. The
// token goes only to an owner of the service name that runs as this user or as root, and
// then to that owner's own connection, so that a name that changes hands in between never
// receives it.

#include "syncinterface/isynchronizerproxy.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

#include <memory>
#include <optional>

class NoCorvantineSyncSynchronizerInterface;

class SynchronizerDbus : public pefm::libs::syncinterface::ISynchronizerProxy
{
    Q_OBJECT

public:
    SynchronizerDbus();
    ~SynchronizerDbus() override;

    void execute(const QString &basePath, const qzsync::ExecuteRequest &request) override;
    void authTokenChanged(const pefm::libs::user::AuthTokenResult &result) override;
    void networkAvailabilityChanged(bool available) override;
    void releaseEntryLock(const entry::Id &id) override;
    void setAvailableDiskSpace(qint64 available) override;
    void requestAbortAndCleanup() override;

private:
    void sendTokenTo(const QString &owner, const pefm::libs::user::AuthTokenResult &result);

    std::unique_ptr<QDBusServiceWatcher> m_serviceWatcher;
    NoCorvantineSyncSynchronizerInterface *m_interface = nullptr;
    // Bumped whenever the name changes hands, so that a check that started before is
    // dropped.
    quint64 m_ownerGeneration = 0;
};
