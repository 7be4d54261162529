#pragma once

// Carries out the logout: calls every registered holder of account data, in the order of
// registration (the user information, the authentication, the sync interface), and mirrors
// the sync state so that the interface can offer a last sync first. It refuses no logout:
// whether to wait for the sync is the caller's choice.

#include "logout/logoutsyncsource.h"

#include "user/ilogout.h"

#include <QObject>

#include <cstdint>
#include <vector>

namespace pefm::libs::logout {

class LogoutHandler : public QObject
{
    Q_OBJECT
    Q_PROPERTY(SyncState syncState READ syncState NOTIFY syncStateChanged)

public:
    enum class SyncState : std::int32_t { Ok = 0, Syncing = 1, Failed = 2 };
    Q_ENUM(SyncState)

    // The sync interface must not be null and must outlive the handler.
    explicit LogoutHandler(LogoutSyncSource *syncInterface);
    ~LogoutHandler() override;

    // Start-up only; the object must outlive the handler.
    void addLogout(pefm::libs::user::ILogout *logout);

    // A failure wins over a running sync.
    SyncState syncState() const;

    Q_INVOKABLE void checkReadyForLogout();
    Q_INVOKABLE void logout();

Q_SIGNALS:
    // Once per change of either flag of the sync interface, from the event loop.
    void syncStateChanged();

private:
    LogoutSyncSource *m_syncInterface;
    std::vector<pefm::libs::user::ILogout *> m_logouts;
};

} // namespace pefm::libs::logout
