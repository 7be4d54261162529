// Logout: the open documents and the library's tasks stop, the library empties, the account
// logs out, and the library folder goes once sync has stopped writing into it.

#include "platformapp.h"

#include "log-categories.h"

#include "filesystem/file-system.h"
#include "library/library.h"
#include "library/librarycontroller.h"
#include "logout/logouthandler.h"
#include "screenshare_client/clientfacade.h"
#include "shared/log.h"
#include "syncinterface/document-sync-interface.h"

#include <QDir>

using pefm::libs::logout::LogoutHandler;

QString PlatformApp::libraryFolder()
{
    // QDir drops the trailing separator of the library's base path.
    return QDir(library()->basePath()).path();
}

QString PlatformApp::trashedLibraryFolder()
{
    return libraryFolder() + QStringLiteral(".trashed");
}

void PlatformApp::logout()
{
    library()->interruptAllDocuments();
    libraryController()->cleanupAll();
    // A running screen share ends with the account it belongs to.
    if (m_screenShare)
        m_screenShare->stop();
    library()->clear();
    // The sync interface stops its sync as the handler logs it out; its files go only after
    // that, or a sync still running would write the library back, or into the folder while
    // it moves.
    logoutHandler()->logout();
    // The helper goes with the account: the next login sets sync up afresh.
    if (auto *sync = documentSync())
        sync->resetHelper();
    removeLibraryWhenSyncStopped();
}

void PlatformApp::removeLibraryWhenSyncStopped()
{
    disconnect(m_pendingLibraryRemoval);
    if (logoutHandler()->syncState() != LogoutHandler::SyncState::Syncing) {
        removeLibraryFolder();
        return;
    }
    LOG_INFO(lcPeApp, "Keeping the library folder until sync has stopped");
    m_pendingLibraryRemoval = connect(logoutHandler().get(), &LogoutHandler::syncStateChanged, this,
                                      &PlatformApp::removeLibraryWhenSyncStopped);
}

void PlatformApp::removeLibraryFolder()
{
    FileSystem &fileSystem = *this->fileSystem().get();
    const QString folder = libraryFolder();
    const QString trashed = trashedLibraryFolder();
    // What an earlier logout could not remove would make the move fail.
    if (fileSystem.exists(trashed) && !fileSystem.remove(trashed))
        LOG_WARNING(lcPeApp, "Unable to remove the earlier trashed library {}", trashed);
    if (fileSystem.exists(folder) && !fileSystem.rename(folder, trashed)) {
        // Removing the folder in place could leave half a library behind; it stays whole
        // instead, and the next login finds it again.
        LOG_WARNING(lcPeApp, "Unable to move the library {} aside; it is kept", folder);
        Q_EMIT libraryRemovalFailed(folder);
        return;
    }
    if (fileSystem.exists(trashed) && !fileSystem.remove(trashed))
        LOG_WARNING(lcPeApp, "Unable to remove the trashed library {}", trashed);
    LOG_INFO(lcPeApp, "Library folder removed");
    Q_EMIT libraryRemoved();
}
