/*
 * Passes a logout on to the registered entries one after another, and computes the sync state from
 * the sync interface at each call instead of storing it. Flag changes arrive as signals and leave
 * as syncStateChanged through the event loop, so a listener reads the state as it is by then. The
 * entries and the sync interface are borrowed pointers that are never deleted here.
 */
#include "logout/logouthandler.h"

#include "pestd/assert.h"

#include "shared/log.h"

namespace pefm::libs::logout {

namespace {
Q_LOGGING_CATEGORY(lcLogout, "qz.logout", QtInfoMsg)
}

LogoutSyncSource::~LogoutSyncSource() = default;

LogoutHandler::LogoutHandler(LogoutSyncSource *syncInterface) : m_syncInterface(syncInterface)
{
    PESTD_ASSERT(m_syncInterface != nullptr, "LogoutHandler needs the sync interface");
    // Queued: the change is announced after the sync interface has finished its own handling.
    connect(m_syncInterface, &LogoutSyncSource::isSyncingChanged, this,
            &LogoutHandler::syncStateChanged, Qt::QueuedConnection);
    connect(m_syncInterface, &LogoutSyncSource::hasFailureChanged, this,
            &LogoutHandler::syncStateChanged, Qt::QueuedConnection);
}

LogoutHandler::~LogoutHandler() = default;

void LogoutHandler::addLogout(pefm::libs::user::ILogout *logout)
{
    // Null is not checked here; it stops the program only when logout() reaches the entry.
    m_logouts.push_back(logout);
}

LogoutHandler::SyncState LogoutHandler::syncState() const
{
    // Asked first, so that with both flags set the result is Failed.
    if (m_syncInterface->hasFailure())
        return SyncState::Failed;
    if (m_syncInterface->isSyncing())
        return SyncState::Syncing;
    return SyncState::Ok;
}

void LogoutHandler::checkReadyForLogout()
{
    m_syncInterface->requestLogoutSync();
}

void LogoutHandler::logout()
{
    LOG_INFO(lcLogout, "Logout requested");
    for (pefm::libs::user::ILogout *entry : m_logouts) {
        PESTD_ASSERT(entry != nullptr, "null logout entry");
        entry->logout();
    }
}

} // namespace pefm::libs::logout
