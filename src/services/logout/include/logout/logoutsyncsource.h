#pragma once

// What the logout sequence needs of the sync interface: whether a sync runs or has failed,
// and a way to ask for the sync that precedes logout. The sync interface derives from it.

#include <QObject>

namespace pefm::libs::logout {

class LogoutSyncSource : public QObject
{
    Q_OBJECT
    // Declared here: a notify signal of a base class must take no arguments.
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)

public:
    using QObject::QObject;
    ~LogoutSyncSource() override;

    virtual bool isSyncing() const = 0;
    virtual bool hasFailure() const = 0;
    // Does nothing while no sync can run.
    virtual void requestLogoutSync() = 0;

Q_SIGNALS:
    void isSyncingChanged(bool isSyncing);
    void hasFailureChanged();
};

} // namespace pefm::libs::logout
