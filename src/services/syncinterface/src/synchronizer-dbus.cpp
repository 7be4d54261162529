/*
 * Talks to a synchronizer in another process over the system bus, and only with one that runs as
 * root or as this user. The first call starts an asynchronous check of who owns the service name;
 * calls wait in a queue until it ends, and are then sent, refused or dropped. A change of owner
 * voids the result, so the next call checks again. Signals take the opposite way through relay,
 * which lets them pass only from the checked owner. m_mutex guards the trust state, the owner and
 * the queue, since calls may come from several threads.
 */
#include "syncinterface/synchronizer-dbus.h"

#include "synchronizerproxy.h"
#include "syncinterface-log.h"

#include "shared/log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMutexLocker>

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
    return uid == 0 || uid == ::getuid();
}

QString interfaceName()
{
    return QString::fromLatin1(kSynchronizerInterface);
}

// The index must lie within the message's arguments and T must fit the one found there. relay
// compares the signature before it calls an emitFrom, which ensures both for the table below.
template<typename T>
T argumentAt(const QDBusMessage &message, int index)
{
    return qdbus_cast<T>(message.arguments().at(index));
}

// The synchroniser's signals that reach the program, in the order they are connected; the
// bus proxy's updateRequired is not among them.
struct RelayedSignal
{
    const char *member;
    const char *signature;
    void (*emitFrom)(SynchronizerDbus &client, const QDBusMessage &message);
};

// Each signature is what the operators in synchronizer-dbus-types.cpp write: "(ay)" for an id,
// "(aay)" for a list of paths, "(i)" for an enum. The string is used to subscribe and again in
// relay, so one that does not match the sender's loses the signal without an error.
const RelayedSignal kRelayedSignals[] = {
    {"pathsDeleted", "(aay)",
     [](SynchronizerDbus &client, const QDBusMessage &message) {
         Q_EMIT client.pathsDeleted(argumentAt<entry::file::Paths>(message, 0));
     }},
    {"syncStatusChanged", "(i)s",
     [](SynchronizerDbus &client, const QDBusMessage &message) {
         Q_EMIT client.syncStatusChanged(argumentAt<qzsync::Status>(message, 0),
                                         argumentAt<QString>(message, 1));
     }},
    {"documentProgress", "(ay)d(i)",
     [](SynchronizerDbus &client, const QDBusMessage &message) {
         Q_EMIT client.documentProgress(argumentAt<entry::Id>(message, 0),
                                        argumentAt<double>(message, 1),
                                        argumentAt<qzsync::ProgressType>(message, 2));
     }},
    {"documentFinished", "(ay)(aay)(aay)",
     [](SynchronizerDbus &client, const QDBusMessage &message) {
         Q_EMIT client.documentFinished(argumentAt<entry::Id>(message, 0),
                                        argumentAt<entry::file::Paths>(message, 1),
                                        argumentAt<entry::file::Paths>(message, 2));
     }},
    {"syncProgressChanged", "(iidiibibxb)",
     [](SynchronizerDbus &client, const QDBusMessage &message) {
         Q_EMIT client.syncProgressChanged(argumentAt<qzsync::ProgressStats>(message, 0));
     }},
    {"entryFailed", "(ay)",
     [](SynchronizerDbus &client, const QDBusMessage &message) {
         Q_EMIT client.entryFailed(argumentAt<entry::Id>(message, 0));
     }},
    {"requestTokenRefresh", "",
     [](SynchronizerDbus &client, const QDBusMessage &) { Q_EMIT client.requestTokenRefresh(); }},
};

// Calls that wait for one check of the owner: a handful in practice, and a bound if the bus
// never answers.
constexpr std::size_t kMaxWaitingCalls = 256;

} // namespace

SynchronizerDbus::SynchronizerDbus()
{
    // Has to come before any argument is marshalled, because Qt can only put registered types on
    // the bus.
    registerSynchronizerDbusTypes();
    QDBusConnection bus = QDBusConnection::systemBus();
    m_interface = new NoCorvantineSyncSynchronizerInterface(
        serviceName(), QString::fromLatin1(kSynchronizerPath), bus, this);
    LOG_DEBUG(lcSyncOverDbus, "dbus: {}", bus.lastError().message());
    m_serviceWatcher = std::make_unique<QDBusServiceWatcher>(
        serviceName(), m_interface->connection(), QDBusServiceWatcher::WatchForOwnerChange);
    // Comes first whichever way the name changed hands, a direct hand-over included.
    connect(m_serviceWatcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this] { ownerChanged(); });
    // ownerChanged has already reset the trust by now, so calls made in answer to requestFullSync
    // queue up until the new owner is checked.
    connect(m_serviceWatcher.get(), &QDBusServiceWatcher::serviceRegistered, this,
            [this](const QString &name) {
                LOG_DEBUG(lcSyncOverDbus, "registered {}", name);
                Q_EMIT requestFullSync();
            });
    connect(m_serviceWatcher.get(), &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString &name) {
                LOG_WARNING(lcSyncOverDbus, "unregistered {}", name);
                // Ends the run for whoever watches it, since the process that would have reported
                // the end is gone. Aborted is one of the statuses for which failureReason gives no
                // text.
                Q_EMIT syncStatusChanged(qzsync::Status::Aborted, kUnregisteredDetail);
            });
    // Not through the bus proxy's own signals: those carry no sender, and the sender is what
    // decides whether a signal is the synchroniser's.
    for (const RelayedSignal &relayed : kRelayedSignals) {
        // A slot that takes a QDBusMessage receives the whole message whatever the signal's
        // arguments are, which lets one slot serve the entire table and see the sender.
        bus.connect(serviceName(), QString::fromLatin1(kSynchronizerPath), interfaceName(),
                    QString::fromLatin1(relayed.member), QString::fromLatin1(relayed.signature),
                    this, SLOT(relay(QDBusMessage)));
    }
}

// The watcher goes first so that none of its signals reach this object while it is being taken
// apart. The interface is also a child of this object; deleting it here removes it from the
// children, so QObject does not delete it a second time.
SynchronizerDbus::~SynchronizerDbus()
{
    m_serviceWatcher.reset();
    delete m_interface;
    m_interface = nullptr;
}

// Returns before anything has run. The outcome, a failure to send included, arrives later through
// syncStatusChanged.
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
    call(QStringLiteral("execute"), {QVariant::fromValue(basePath), QVariant::fromValue(request)});
}

void SynchronizerDbus::authTokenChanged(const pefm::libs::user::AuthTokenResult &result)
{
    call(QStringLiteral("authTokenChanged"),
         {QVariant::fromValue(AuthTokenResultDTO::fromResult(result))});
}

void SynchronizerDbus::networkAvailabilityChanged(bool available)
{
    call(QStringLiteral("networkAvailabilityChanged"), {QVariant::fromValue(available)});
}

void SynchronizerDbus::releaseEntryLock(const entry::Id &id)
{
    call(QStringLiteral("releaseEntryLock"), {QVariant::fromValue(id)});
}

void SynchronizerDbus::setAvailableDiskSpace(qint64 available)
{
    call(QStringLiteral("setAvailableDiskSpace"),
         {QVariant::fromValue(static_cast<qlonglong>(available))});
}

void SynchronizerDbus::requestAbortAndCleanup()
{
    call(QStringLiteral("requestAbortAndCleanup"), {});
}

// What happens depends on the trust. Trusted: sent at once. Unknown: queued, with a check started
// if none is under way. Refused: logged, and reported in the case of execute. It does not wait for
// an answer from the synchronizer.
void SynchronizerDbus::call(const QString &method, QVariantList arguments)
{
    Call next {method, std::move(arguments)};
    QString owner;
    uint uid = 0;
    {
        QMutexLocker locker(&m_mutex);
        if (m_trust == Trust::Trusted) {
            // Under the lock, so that calls from two threads keep the order they came in.
            sendTo(m_owner, next);
            return;
        }
        if (m_trust == Trust::Unknown) {
            // With 256 calls waiting the 257th is dropped, and those already queued keep their
            // places.
            if (m_waiting.size() >= kMaxWaitingCalls) {
                LOG_WARNING(lcSyncOverDbus, "Dropping {}: too many calls wait for the bus", method);
                return;
            }
            m_waiting.push_back(std::move(next));
            // std::exchange returns the old value, so the first waiting call posts the check and
            // later ones find it already under way. It is posted because the caller may be on
            // another thread, while the call watchers become children of this object and must be
            // created on its thread.
            if (!std::exchange(m_checking, true))
                QMetaObject::invokeMethod(this, &SynchronizerDbus::checkOwner,
                                          Qt::QueuedConnection);
            return;
        }
        // Copied under the lock, so that refused can run after it is released and still name the
        // owner this decision was made on.
        owner = m_owner;
        uid = m_ownerUid;
    }
    refused({next}, owner, uid);
}

// Asks the bus two questions in turn without blocking: which connection owns the name, then which
// user runs that connection. Every path ends in ownerChecked, which is what empties the queue.
void SynchronizerDbus::checkOwner()
{
    QDBusConnection bus = m_interface->connection();
    quint64 generation = 0;
    {
        QMutexLocker locker(&m_mutex);
        // Noted before the first question, so that a change of owner during either of them shows
        // in ownerChecked.
        generation = m_ownerGeneration;
    }
    if (!bus.isConnected() || !bus.interface()) {
        ownerChecked(generation, std::nullopt, std::nullopt);
        return;
    }
    auto *ownerCall = new QDBusPendingCallWatcher(
        bus.interface()->asyncCall(QStringLiteral("GetNameOwner"), serviceName()), this);
    connect(
        ownerCall, &QDBusPendingCallWatcher::finished, this,
        [this, generation, bus](QDBusPendingCallWatcher *call) {
            call->deleteLater();
            const QDBusPendingReply<QString> owner = *call;
            if (owner.isError()) {
                ownerChecked(generation, std::nullopt, std::nullopt);
                return;
            }
            // Asks about the unique name just received and not about the service name, so the user
            // id belongs to that very connection even if the service name moves on in between.
            auto *uidCall = new QDBusPendingCallWatcher(
                bus.interface()->asyncCall(QStringLiteral("GetConnectionUnixUser"), owner.value()),
                this);
            connect(uidCall, &QDBusPendingCallWatcher::finished, this,
                    [this, generation, name = owner.value()](QDBusPendingCallWatcher *check) {
                        check->deleteLater();
                        const QDBusPendingReply<uint> uid = *check;
                        ownerChecked(generation, name,
                                     uid.isError() ? std::nullopt
                                                   : std::optional<uint>(uid.value()));
                    });
        });
}

void SynchronizerDbus::ownerChecked(quint64 generation, const std::optional<QString> &owner,
                                    std::optional<uint> uid)
{
    std::vector<Call> dropped;
    {
        QMutexLocker locker(&m_mutex);
        // If the check began at generation 3 and ownerChanged has since made it 4, the answer
        // describes the former owner. m_checking stays set and the queue stays as it is while the
        // question is asked again.
        if (generation != m_ownerGeneration) {
            // The name changed hands meanwhile: the waiting calls are for whoever has it now.
            locker.unlock();
            // checkOwner takes the mutex itself, hence the unlock before it.
            checkOwner();
            return;
        }
        m_checking = false;
        dropped = std::exchange(m_waiting, {});
        // The trust stays Unknown here, so the next call queues and starts a fresh check.
        if (!owner || !uid) {
            // Nobody to send to; the next owner asks for a full sync when it comes.
            LOG_DEBUG(lcSyncOverDbus, "No owner of {}: {} call(s) dropped", serviceName(),
                      dropped.size());
            return;
        }
        m_owner = *owner;
        m_ownerUid = *uid;
        if (isTrustedUid(*uid)) {
            // The trust is set and the queue sent under one lock. Otherwise a call from another
            // thread could see Trusted and overtake the calls that waited.
            m_trust = Trust::Trusted;
            for (const Call &waiting : dropped)
                sendTo(m_owner, waiting);
            return;
        }
        m_trust = Trust::Refused;
    }
    refused(dropped, *owner, *uid);
}

// Leaves the queue and m_checking alone: a check under way notices the new generation and starts
// over, and with none under way the next call starts one. m_ownerUid may go stale, as call reads
// it only in the Refused state, which ownerChecked enters after setting it.
void SynchronizerDbus::ownerChanged()
{
    QMutexLocker locker(&m_mutex);
    ++m_ownerGeneration;
    m_trust = Trust::Unknown;
    m_owner.clear();
}

// Both callers hold m_mutex, which keeps messages in call order. The address is the owner's unique
// name, so a message cannot end up with a process that takes over the service name later.
void SynchronizerDbus::sendTo(const QString &owner, const Call &call)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        owner, QString::fromLatin1(kSynchronizerPath), interfaceName(), call.method);
    message.setArguments(call.arguments);
    // Keeps the bus from launching a service to deliver the message; only the process that was
    // checked is meant to get it.
    message.setAutoStartService(false);
    m_interface->connection().send(message);
}

// A signal carries its sender's unique name, the same form GetNameOwner returned, so the two can
// be compared directly. The lock ends before the signal is emitted, since a connected slot may
// well call execute or another method that locks it again.
void SynchronizerDbus::relay(const QDBusMessage &message)
{
    {
        QMutexLocker locker(&m_mutex);
        // Until the owner is checked nothing the synchroniser says can be asked for: calls
        // wait for the check, and it answers only calls.
        if (m_trust != Trust::Trusted || message.service() != m_owner) {
            LOG_DEBUG(lcSyncOverDbus, "Ignoring {} from {}, which is not the checked synchronizer",
                      message.member(), message.service());
            return;
        }
    }
    // Name and signature must both match: a syncStatusChanged with "is" instead of "(i)s" is
    // passed over, so emitFrom never meets arguments it cannot read.
    for (const RelayedSignal &relayed : kRelayedSignals) {
        if (message.member() == QLatin1String(relayed.member)
            && message.signature() == QLatin1String(relayed.signature)) {
            relayed.emitFrom(*this, message);
            return;
        }
    }
}

// Called without the lock. Each refused execute yields one failed status, so two waiting ones
// yield two; other methods leave only the log line.
void SynchronizerDbus::refused(const std::vector<Call> &calls, const QString &owner, uint uid)
{
    for (const Call &call : calls) {
        LOG_WARNING(lcSyncOverDbus, "Refusing to send {} to {}, which runs as user {}", call.method,
                    owner, uid);
        if (call.method != u"execute")
            continue;
        // The sync asked for never runs: shown as failed rather than left waiting.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT syncStatusChanged(
                    qzsync::Status::ForeignSynchronizer,
                    QStringLiteral("The synchronizer on the bus runs as another user"));
            },
            Qt::QueuedConnection);
    }
}
