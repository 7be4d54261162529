#include "sync-texts.h"

#include "syncinterface/checker.h"

#include <QCoreApplication>

// In the check's context: they are its texts first.
namespace pefm::libs::syncinterface::synctexts {

QString noInternet()
{
    return Checker::tr(
        "Unable to connect to the Internet. \nCheck your network settings and try again.");
}

// The window's words for a cloud it cannot reach (its bar says the same).
QString noCloudConnection()
{
    return QCoreApplication::translate("main", "No cloud connection");
}

QString appNotPaired()
{
    return Checker::tr(
        "You're not connected to the cloud. Check if your app is paired to a Corvantine "
        "account.");
}

QString unableToSync()
{
    return Checker::tr("Unable to sync. \nTry restarting if the problem persists");
}

QString contentNotReady()
{
    return Checker::tr("Your content is not ready. \nTry restarting if the problem persists.");
}

QString failureReason(qzsync::Status status, bool networkAvailable)
{
    switch (status) {
    case qzsync::Status::Syncing:
    case qzsync::Status::Success:
    case qzsync::Status::Aborted:
        return QString();
    // No reply came at all: with a network, the cloud is what could not be reached (stopped,
    // or refusing connections), and the network settings are not to blame.
    case qzsync::Status::NetworkError:
        return networkAvailable ? noCloudConnection() : noInternet();
    case qzsync::Status::AuthenticationError:
        return appNotPaired();
    // The library on this disk could not be read or written.
    case qzsync::Status::LibraryError:
    case qzsync::Status::DiskError:
    case qzsync::Status::DiskFull:
        return contentNotReady();
    // The cloud answered, but not as it should (an error status, a broken or unreadable
    // reply), or wants a newer program.
    case qzsync::Status::GenericError:
    case qzsync::Status::CommunicationError:
    case qzsync::Status::UpdateRequired:
        break;
    }
    return unableToSync();
}

} // namespace pefm::libs::syncinterface::synctexts
