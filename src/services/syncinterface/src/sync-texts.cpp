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

QString cloudFull()
{
    return Checker::tr("The cloud has no room to store your documents.");
}

QString diskFull()
{
    return Checker::tr("The disk of this computer is full: documents from the cloud wait for "
                       "room on it.");
}

QString slowLink()
{
    return Checker::tr("The link to the cloud is slow: a large file is still on its way.");
}

QString deletedEntryCameBack(const QString &name)
{
    return Checker::tr("\"%1\" was deleted on this computer, but another device changed it "
                       "meanwhile: it is back, with those changes.")
        .arg(name);
}

QString foreignSynchronizer()
{
    return Checker::tr("Sync is stopped: the synchronizer on this computer runs as another "
                       "user. Ask your administrator to end it.");
}

QString retriesWithin(std::chrono::milliseconds left)
{
    // To the second first, which a timer's reading may pass by a millisecond, then up to
    // the minute, so that the bound holds.
    const auto minutes
        = std::chrono::ceil<std::chrono::minutes>(std::chrono::round<std::chrono::seconds>(left))
              .count();
    if (minutes <= 1)
        return Checker::tr("Sync tries again by itself within a minute.");
    return Checker::tr("Sync tries again by itself within %1 minutes.").arg(minutes);
}

QString failureReason(qzsync::Status status, bool networkAvailable,
                      std::optional<std::chrono::milliseconds> retry)
{
    QString reason;
    switch (status) {
    case qzsync::Status::Syncing:
    case qzsync::Status::Success:
    case qzsync::Status::Aborted:
        return QString();
    // No reply came at all: with a network, the cloud is what could not be reached (stopped,
    // or refusing connections), and the network settings are not to blame.
    case qzsync::Status::NetworkError:
        reason = networkAvailable ? noCloudConnection() : noInternet();
        break;
    case qzsync::Status::AuthenticationError:
        reason = appNotPaired();
        break;
    // The library on this disk could not be read or written.
    case qzsync::Status::LibraryError:
    case qzsync::Status::DiskError:
        reason = contentNotReady();
        break;
    case qzsync::Status::DiskFull:
        reason = diskFull();
        break;
    // Its reply said so, with a 507: a store that failed otherwise is no want of room.
    case qzsync::Status::CloudFull:
        reason = cloudFull();
        break;
    // Nothing is sent to it: it could read the library and the account's token.
    case qzsync::Status::ForeignSynchronizer:
        reason = foreignSynchronizer();
        break;
    // The cloud answered, but not as it should (an error status, a broken or unreadable
    // reply), or wants a newer program. A restart does nothing that the next try does not.
    case qzsync::Status::GenericError:
    case qzsync::Status::CommunicationError:
    case qzsync::Status::UpdateRequired:
        reason = retry ? Checker::tr("Unable to sync.") : unableToSync();
        break;
    }
    if (retry)
        reason += u'\n' + retriesWithin(*retry);
    return reason;
}

} // namespace pefm::libs::syncinterface::synctexts
