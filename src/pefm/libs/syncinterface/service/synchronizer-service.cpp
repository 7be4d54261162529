/*
 * Puts the sync engine on the bus: calls that arrive are forwarded to the engine, and the engine's
 * signals go out through the adaptor. The engine is asked to execute once a user id is known.
 * Until then execute merges requests into m_waiting and asks for a token, and the first
 * authTokenChanged that leaves an id in m_userInfo releases them as one call.
 */
#include "synchronizer-service.h"

#include "synchronizeradaptor.h"

#include "network/authprovider.h"
#include "user/usertokenclaims.h"

#include <cstdio>

namespace {

// Which calls came, for whoever watches the program; never what they carry.
void noteCall(const char *method)
{
    std::fprintf(stdout, "synchronizer: %s received\n", method);
    // Output to a pipe is block-buffered, so without the flush a watcher would see the line late.
    std::fflush(stdout);
}

} // namespace

SynchronizerService::SynchronizerService()
{
    // The engine's thread asks this manager for the first token; the real ones come in
    // through authTokenChanged.
    m_manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
    m_manager->setAuthProvider(std::make_unique<ProxyAuthenticationProvider>());
    m_synchronizer = std::make_unique<SynchronizerInProcess>(
        *m_manager, m_userInfo, SynchronizerInProcess::BackendFactory());

    // Qt D-Bus looks for adaptors among the children of the exported object, and as a child it is
    // also deleted with the service.
    auto *adaptor = new SynchronizerAdaptor(this);
    using Proxy = pefm::libs::syncinterface::ISynchronizerProxy;
    using Bus = SynchronizerAdaptor;
    const Proxy *engine = m_synchronizer.get();
    connect(engine, &Proxy::pathsDeleted, adaptor, &Bus::pathsDeleted);
    connect(engine, &Proxy::syncStatusChanged, adaptor, &Bus::syncStatusChanged);
    connect(engine, &Proxy::documentProgress, adaptor, &Bus::documentProgress);
    connect(engine, &Proxy::documentFinished, adaptor, &Bus::documentFinished);
    connect(engine, &Proxy::syncProgressChanged, adaptor, &Bus::syncProgressChanged);
    connect(engine, &Proxy::entryFailed, adaptor, &Bus::entryFailed);
    connect(engine, &Proxy::requestTokenRefresh, adaptor, &Bus::requestTokenRefresh);
}

SynchronizerService::~SynchronizerService()
{
    // The engine was built on the manager, so it has to go first.
    m_synchronizer.reset();
    m_manager.reset();
}

void SynchronizerService::authTokenChanged(const AuthTokenResultDTO &authToken)
{
    // Whether a token came, for whoever watches the program; never what it holds.
    std::fprintf(stdout, "synchronizer: token result received (%s)\n",
                 authToken.hasToken ? "token" : "error");
    std::fflush(stdout);
    const pefm::libs::user::AuthTokenResult result = authToken.toResult();
    // The account first: its user id and protocol reach the engine before the token's first
    // request can.
    if (result)
        m_userInfo.updateFromData(pefm::libs::user::toUserInfoData(result));
    // An error result is passed on as well; m_userInfo then keeps the account it had.
    m_synchronizer->authTokenChanged(result);
    // While the id is still empty, as after an error before the first token, the request stays
    // parked for the next result.
    if (m_waiting && !m_userInfo.id().isEmpty()) {
        // Copied out, because reset destroys the stored pair; m_waiting is thus already empty when
        // the engine starts.
        const auto [basePath, request] = *m_waiting;
        m_waiting.reset();
        m_synchronizer->execute(basePath, request);
    }
}

void SynchronizerService::execute(const QString &basePath, const qzsync::ExecuteRequest &request)
{
    noteCall("execute");
    if (!m_userInfo.id().isEmpty()) {
        m_synchronizer->execute(basePath, request);
        return;
    }
    if (!m_waiting)
        m_waiting.emplace(basePath, qzsync::ExecuteRequest {});
    // Two calls before the first token become one request here, under the basePath of the first.
    m_waiting->second.merge(request);
    // The answer arrives as authTokenChanged, which runs the parked request.
    Q_EMIT requestTokenRefresh();
}

void SynchronizerService::networkAvailabilityChanged(bool available)
{
    noteCall("networkAvailabilityChanged");
    m_synchronizer->networkAvailabilityChanged(available);
}

void SynchronizerService::releaseEntryLock(const entry::Id &id)
{
    noteCall("releaseEntryLock");
    m_synchronizer->releaseEntryLock(id);
}

void SynchronizerService::requestAbortAndCleanup()
{
    noteCall("requestAbortAndCleanup");
    m_synchronizer->requestAbortAndCleanup();
}

void SynchronizerService::setAvailableDiskSpace(qlonglong available)
{
    noteCall("setAvailableDiskSpace");
    m_synchronizer->setAvailableDiskSpace(available);
}
