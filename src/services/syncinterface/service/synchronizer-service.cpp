/*
 * Takes the sync calls from the system bus, lets through those whose caller has an accepted user
 * id, and hands them to an engine held in this process. Each call passes acceptCaller first, which
 * also makes the caller the one connection that sendToClient addresses, so the signals follow
 * whoever called last. The engine's signals are sent on under the same names from lambdas
 * connected in the constructor. A sync request that arrives before the account is known is parked
 * in m_waiting, and authTokenChanged starts it once a token has filled in the user id.
 */
#include "synchronizer-service.h"

#include "synchronizeradaptor.h"

#include "network/authprovider.h"
#include "user/usertokenclaims.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <cstdio>
#include <unistd.h>

namespace {

// Which calls came, for whoever watches the program; never what they carry.
void noteCall(const char *method)
{
    std::fprintf(stdout, "synchronizer: %s received\n", method);
    // Flushed at once: stdout to a pipe or file is block buffered, and a watcher would otherwise
    // see the line much later.
    std::fflush(stdout);
}

// Enough for every connection a session makes; a bus full of callers only costs a lookup
// again.
constexpr qsizetype kMaxRememberedCallers = 1024;

} // namespace

SynchronizerService::SynchronizerService()
{
    // The engine's thread asks this manager for the first token; the real ones come in
    // through authTokenChanged.
    m_manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
    m_manager->setAuthProvider(std::make_unique<ProxyAuthenticationProvider>());
    m_synchronizer = std::make_unique<SynchronizerInProcess>(
        *m_manager, m_userInfo, SynchronizerInProcess::BackendFactory());

    // The adaptor serves the calls; the signals leave through sendToClient, addressed.
    new SynchronizerAdaptor(this);
    using Proxy = pefm::libs::syncinterface::ISynchronizerProxy;
    // Each lambda names this object as its context, so Qt runs it on this object's thread even
    // when the signal was emitted on another, and m_client needs no lock. The payloads travel as
    // QVariants of types that main registers with registerSynchronizerDbusTypes before it builds
    // the service.
    const Proxy *engine = m_synchronizer.get();
    connect(engine, &Proxy::pathsDeleted, this, [this](const entry::file::Paths &paths) {
        sendToClient("pathsDeleted", {QVariant::fromValue(paths)});
    });
    connect(engine, &Proxy::syncStatusChanged, this,
            [this](qzsync::Status status, const QString &detail) {
                sendToClient("syncStatusChanged",
                             {QVariant::fromValue(status), QVariant::fromValue(detail)});
            });
    connect(engine, &Proxy::documentProgress, this,
            [this](const entry::Id &id, double progress, qzsync::ProgressType type) {
                sendToClient("documentProgress",
                             {QVariant::fromValue(id), QVariant::fromValue(progress),
                              QVariant::fromValue(type)});
            });
    connect(engine, &Proxy::documentFinished, this,
            [this](const entry::Id &id, const entry::file::Paths &updated,
                   const entry::file::Paths &deleted) {
                sendToClient("documentFinished",
                             {QVariant::fromValue(id), QVariant::fromValue(updated),
                              QVariant::fromValue(deleted)});
            });
    connect(engine, &Proxy::syncProgressChanged, this, [this](const qzsync::ProgressStats &stats) {
        sendToClient("syncProgressChanged", {QVariant::fromValue(stats)});
    });
    connect(engine, &Proxy::entryFailed, this, [this](const entry::Id &id) {
        sendToClient("entryFailed", {QVariant::fromValue(id)});
    });
    connect(engine, &Proxy::requestTokenRefresh, this,
            [this] { sendToClient("requestTokenRefresh"); });
}

SynchronizerService::~SynchronizerService()
{
    // The engine was given a reference to the manager, so it goes first: its destructor waits for
    // the work already posted to the Sync Thread.
    m_synchronizer.reset();
    m_manager.reset();
}

// Asks the bus for the caller's user id on its first call and remembers the verdict by unique
// name. User id 0 and this process's own id are accepted; a lookup that fails counts as a refusal
// and is remembered too. m_client changes only on acceptance, so a refused call leaves the signals
// going where they went before.
bool SynchronizerService::acceptCaller(const char *method)
{
    // Called from within the program, as by a test: there is no caller to check.
    if (!calledFromDBus())
        return true;
    const QString caller = message().service();
    auto known = m_callerAccepted.constFind(caller);
    if (known == m_callerAccepted.constEnd()) {
        const QDBusReply<uint> uid = connection().interface()->serviceUid(caller);
        const bool accepted = uid.isValid() && (uid.value() == 0 || uid.value() == ::getuid());
        // The whole table is emptied at 1024 entries, and before the insert, so that the iterator
        // the insert returns is still valid for the test below.
        if (m_callerAccepted.size() >= kMaxRememberedCallers)
            m_callerAccepted.clear();
        known = m_callerAccepted.insert(caller, accepted);
    }
    if (!*known) {
        std::fprintf(stdout, "synchronizer: %s refused: the caller runs as another user\n", method);
        std::fflush(stdout);
        return false;
    }
    m_client = caller;
    return true;
}

void SynchronizerService::sendToClient(const char *member, QVariantList arguments)
{
    // Nobody has called yet, so nobody asked.
    if (m_client.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createTargetedSignal(
        m_client, QString::fromLatin1(kSynchronizerPath),
        QString::fromLatin1(kSynchronizerInterface), QString::fromLatin1(member));
    signal.setArguments(std::move(arguments));
    QDBusConnection::systemBus().send(signal);
}

void SynchronizerService::authTokenChanged(const AuthTokenResultDTO &authToken)
{
    if (!acceptCaller("authTokenChanged"))
        return;
    // Whether a token came, for whoever watches the program; never what it holds.
    std::fprintf(stdout, "synchronizer: token result received (%s)\n",
                 authToken.hasToken ? "token" : "error");
    std::fflush(stdout);
    const pefm::libs::user::AuthTokenResult result = authToken.toResult();
    // The account first: its user id and protocol reach the engine before the token's first
    // request can.
    if (result)
        m_userInfo.updateFromData(pefm::libs::user::toUserInfoData(result));
    // An error result is passed on as well; only m_userInfo is left as it was.
    m_synchronizer->authTokenChanged(result);
    // While the user id is still empty the request stays parked for the next result. The pair is
    // copied out before the reset, because references into m_waiting would dangle after it.
    if (m_waiting && !m_userInfo.id().isEmpty()) {
        const auto [basePath, request] = *m_waiting;
        m_waiting.reset();
        m_synchronizer->execute(basePath, request);
    }
}

void SynchronizerService::execute(const QString &basePath, const qzsync::ExecuteRequest &request)
{
    if (!acceptCaller("execute"))
        return;
    noteCall("execute");
    if (!m_userInfo.id().isEmpty()) {
        m_synchronizer->execute(basePath, request);
        return;
    }
    // Requests that come while one is parked are merged into it, under the base path of the first:
    // two execute calls before the token end in a single execute on the engine.
    if (!m_waiting)
        m_waiting.emplace(basePath, qzsync::ExecuteRequest {});
    m_waiting->second.merge(request);
    // Sent for each parked call. For a call from the bus, acceptCaller has just made its caller
    // the client, so the question reaches the one that wants the sync.
    sendToClient("requestTokenRefresh");
}

void SynchronizerService::networkAvailabilityChanged(bool available)
{
    if (!acceptCaller("networkAvailabilityChanged"))
        return;
    noteCall("networkAvailabilityChanged");
    m_synchronizer->networkAvailabilityChanged(available);
}

void SynchronizerService::releaseEntryLock(const entry::Id &id)
{
    if (!acceptCaller("releaseEntryLock"))
        return;
    noteCall("releaseEntryLock");
    m_synchronizer->releaseEntryLock(id);
}

void SynchronizerService::requestAbortAndCleanup()
{
    if (!acceptCaller("requestAbortAndCleanup"))
        return;
    noteCall("requestAbortAndCleanup");
    m_synchronizer->requestAbortAndCleanup();
}

void SynchronizerService::setAvailableDiskSpace(qlonglong available)
{
    if (!acceptCaller("setAvailableDiskSpace"))
        return;
    noteCall("setAvailableDiskSpace");
    m_synchronizer->setAvailableDiskSpace(available);
}
