/*
 * Forwards sync calls to the synchroniser's object on the system bus and re-emits its signals as
 * those of ISynchronizerProxy. A service watcher turns the program's arrival into a request for a
 * full sync and its departure into an Aborted status. The token takes a longer way: the owner of
 * the service name is looked up, then its user id, and the message goes to that very connection.
 * m_ownerGeneration, raised on arrival and departure, makes a lookup begun earlier end without
 * sending.
 */
#include "syncinterface/synchronizer-dbus.h"

#include "syncinterface-log.h"
#include "syncinterface/synchronizer-dbus-interface.h"

#include "shared/log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <unistd.h>

using pefm::libs::syncinterface::lcSyncOverDbus;

namespace {

const QString kUnregisteredDetail = QStringLiteral("Synchronizer DBus service was unregistered");

QString serviceName()
{
    return QString::fromLatin1(kSynchronizerService);
}

// Root runs system services; anyone else running the name could be anybody.
bool isTrustedUid(uint uid)
{
    // For a client running as user 1000, owners with uid 0 or 1000 pass and 65534 is refused; a
    // client run as root accepts only root.
    return uid == 0 || uid == ::getuid();
}

} // namespace

SynchronizerDbus::SynchronizerDbus()
{
    // Before the proxy exists, since its calls and signal connections need the custom types known
    // to Qt D-Bus.
    registerSynchronizerDbusTypes();
    QDBusConnection bus = QDBusConnection::systemBus();
    m_interface = new NoCorvantineSyncSynchronizerInterface(
        serviceName(), QString::fromLatin1(kSynchronizerPath), bus, this);
    LOG_DEBUG(lcSyncOverDbus, "dbus: {}", bus.lastError().message());
    m_serviceWatcher = std::make_unique<QDBusServiceWatcher>(
        serviceName(), m_interface->connection(),
        QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
    connect(m_serviceWatcher.get(), &QDBusServiceWatcher::serviceRegistered, this,
            [this](const QString &name) {
                // Invalidates token lookups still in flight, before a slot of requestFullSync can
                // start a new one.
                ++m_ownerGeneration;
                LOG_DEBUG(lcSyncOverDbus, "registered {}", name);
                Q_EMIT requestFullSync();
            });
    connect(m_serviceWatcher.get(), &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString &name) {
                ++m_ownerGeneration;
                LOG_WARNING(lcSyncOverDbus, "unregistered {}", name);
                Q_EMIT syncStatusChanged(qzsync::Status::Aborted, kUnregisteredDetail);
            });
    using Bus = NoCorvantineSyncSynchronizerInterface;
    using Proxy = pefm::libs::syncinterface::ISynchronizerProxy;
    connect(m_interface, &Bus::pathsDeleted, this, &Proxy::pathsDeleted);
    connect(m_interface, &Bus::syncStatusChanged, this, &Proxy::syncStatusChanged);
    connect(m_interface, &Bus::documentProgress, this, &Proxy::documentProgress);
    connect(m_interface, &Bus::documentFinished, this, &Proxy::documentFinished);
    connect(m_interface, &Bus::syncProgressChanged, this, &Proxy::syncProgressChanged);
    connect(m_interface, &Bus::entryFailed, this, &Proxy::entryFailed);
    connect(m_interface, &Bus::requestTokenRefresh, this, &Proxy::requestTokenRefresh);
}

SynchronizerDbus::~SynchronizerDbus()
{
    // The watcher goes first, so its lambdas cannot emit from a half-destroyed object. Deleting
    // the proxy also takes it out of this object's children, so QObject does not delete it again.
    m_serviceWatcher.reset();
    delete m_interface;
    m_interface = nullptr;
}

void SynchronizerDbus::execute(const QString &basePath, const qzsync::ExecuteRequest &request)
{
    if (!m_interface->connection().isConnected()) {
        // Without a bus no run would ever report; the failure is shown instead, after the
        // caller has returned.
        const QString detail = QStringLiteral("No connection to the synchronizer's bus: %1")
                                   .arg(m_interface->connection().lastError().message());
        LOG_WARNING(lcSyncOverDbus, "{}", detail);
        QMetaObject::invokeMethod(
            this,
            [this, detail] {
                Q_EMIT syncStatusChanged(qzsync::Status::CommunicationError, detail);
            },
            Qt::QueuedConnection);
        return;
    }
    // The pending reply is dropped; a run's progress comes back through the relayed signals.
    m_interface->execute(basePath, request);
}

void SynchronizerDbus::authTokenChanged(const pefm::libs::user::AuthTokenResult &result)
{
    QDBusConnection bus = m_interface->connection();
    if (!bus.isConnected() || !bus.interface())
        return;
    // Both lookups are asynchronous, so calls made right after this one, such as execute, reach
    // the bus before the token does.
    const quint64 generation = m_ownerGeneration;
    auto *ownerCall = new QDBusPendingCallWatcher(
        bus.interface()->asyncCall(QStringLiteral("GetNameOwner"), serviceName()), this);
    connect(
        ownerCall, &QDBusPendingCallWatcher::finished, this,
        [this, result, generation, bus](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QString> owner = *call;
            // Covers a name without an owner, as well as an owner that came or went during the
            // lookup.
            if (owner.isError() || generation != m_ownerGeneration)
                return;
            // Asks about the unique connection name, not the service name, so the uid belongs to
            // the same connection that will get the token.
            auto *uidCall = new QDBusPendingCallWatcher(
                bus.interface()->asyncCall(QStringLiteral("GetConnectionUnixUser"), owner.value()),
                this);
            connect(
                uidCall, &QDBusPendingCallWatcher::finished, this,
                [this, result, generation, name = owner.value()](QDBusPendingCallWatcher *check) {
                    check->deleteLater();
                    const QDBusPendingReply<uint> uid = *check;
                    if (uid.isError() || generation != m_ownerGeneration)
                        return;
                    if (!isTrustedUid(uid.value())) {
                        LOG_WARNING(lcSyncOverDbus,
                                    "Refusing to send the token to {}, which runs as "
                                    "user {}",
                                    name, uid.value());
                        return;
                    }
                    sendTokenTo(name, result);
                });
        });
}

void SynchronizerDbus::sendTokenTo(const QString &owner,
                                   const pefm::libs::user::AuthTokenResult &result)
{
    // Built by hand because the proxy addresses the service name, which may have changed hands
    // since the check. A unique name is not reused while the bus runs, so the message reaches the
    // checked connection or nobody.
    QDBusMessage message = QDBusMessage::createMethodCall(
        owner, QString::fromLatin1(kSynchronizerPath),
        QString::fromLatin1(NoCorvantineSyncSynchronizerInterface::staticInterfaceName()),
        QStringLiteral("authTokenChanged"));
    message << QVariant::fromValue(AuthTokenResultDTO::fromResult(result));
    m_interface->connection().send(message);
}

void SynchronizerDbus::networkAvailabilityChanged(bool available)
{
    m_interface->networkAvailabilityChanged(available);
}

void SynchronizerDbus::releaseEntryLock(const entry::Id &id)
{
    m_interface->releaseEntryLock(id);
}

void SynchronizerDbus::setAvailableDiskSpace(qint64 available)
{
    m_interface->setAvailableDiskSpace(available);
}

void SynchronizerDbus::requestAbortAndCleanup()
{
    m_interface->requestAbortAndCleanup();
}
