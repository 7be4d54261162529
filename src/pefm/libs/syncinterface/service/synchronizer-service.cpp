#include "synchronizer-service.h"

#include "network/authprovider.h"
#include "user/usertokenclaims.h"

#include <cstdio>

namespace {

// Which calls came, for whoever watches the program; never what they carry.
void noteCall(const char *method)
{
    std::fprintf(stdout, "synchronizer: %s received\n", method);
    std::fflush(stdout);
}

} // namespace

SynchronizerAdaptor::SynchronizerAdaptor(SynchronizerService *service)
    : QDBusAbstractAdaptor(service), m_service(service)
{
    using Proxy = pefm::libs::syncinterface::ISynchronizerProxy;
    SynchronizerInProcess *engine = &service->synchronizer();
    connect(engine, &Proxy::pathsDeleted, this, &SynchronizerAdaptor::pathsDeleted);
    connect(engine, &Proxy::syncStatusChanged, this, &SynchronizerAdaptor::syncStatusChanged);
    connect(engine, &Proxy::documentProgress, this, &SynchronizerAdaptor::documentProgress);
    connect(engine, &Proxy::documentFinished, this, &SynchronizerAdaptor::documentFinished);
    connect(engine, &Proxy::syncProgressChanged, this, &SynchronizerAdaptor::syncProgressChanged);
    connect(engine, &Proxy::entryFailed, this, &SynchronizerAdaptor::entryFailed);
    connect(engine, &Proxy::requestTokenRefresh, this, &SynchronizerAdaptor::requestTokenRefresh);
    connect(service, &SynchronizerService::tokenNeeded, this,
            &SynchronizerAdaptor::requestTokenRefresh);
    setAutoRelaySignals(false);
}

void SynchronizerAdaptor::authTokenChanged(const AuthTokenResultDTO &authToken)
{
    // Whether a token came, for whoever watches the program; never what it holds.
    std::fprintf(stdout, "synchronizer: token result received (%s)\n",
                 authToken.hasToken ? "token" : "error");
    std::fflush(stdout);
    m_service->onToken(authToken.toResult());
}

void SynchronizerAdaptor::execute(const QString &basePath, const qzsync::ExecuteRequest &request)
{
    noteCall("execute");
    m_service->execute(basePath, request);
}

void SynchronizerAdaptor::networkAvailabilityChanged(bool available)
{
    noteCall("networkAvailabilityChanged");
    m_service->synchronizer().networkAvailabilityChanged(available);
}

void SynchronizerAdaptor::releaseEntryLock(const entry::Id &id)
{
    noteCall("releaseEntryLock");
    m_service->synchronizer().releaseEntryLock(id);
}

void SynchronizerAdaptor::requestAbortAndCleanup()
{
    noteCall("requestAbortAndCleanup");
    m_service->synchronizer().requestAbortAndCleanup();
}

void SynchronizerAdaptor::setAvailableDiskSpace(qlonglong available)
{
    noteCall("setAvailableDiskSpace");
    m_service->synchronizer().setAvailableDiskSpace(available);
}

SynchronizerService::SynchronizerService()
{
    // The engine's thread asks this manager for the first token; the real ones come in
    // through onToken.
    m_manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
    m_manager->setAuthProvider(std::make_unique<ProxyAuthenticationProvider>());
    m_synchronizer = std::make_unique<SynchronizerInProcess>(
        *m_manager, m_userInfo, SynchronizerInProcess::BackendFactory());
}

SynchronizerService::~SynchronizerService()
{
    m_synchronizer.reset();
    m_manager.reset();
}

void SynchronizerService::onToken(const pefm::libs::user::AuthTokenResult &result)
{
    // The account first: its user id and protocol reach the engine before the token's first
    // request can.
    if (result)
        m_userInfo.updateFromData(pefm::libs::user::toUserInfoData(result));
    m_synchronizer->authTokenChanged(result);
    if (m_waiting && !m_userInfo.id().isEmpty()) {
        const auto [basePath, request] = *m_waiting;
        m_waiting.reset();
        m_synchronizer->execute(basePath, request);
    }
}

void SynchronizerService::execute(const QString &basePath, const qzsync::ExecuteRequest &request)
{
    if (!m_userInfo.id().isEmpty()) {
        m_synchronizer->execute(basePath, request);
        return;
    }
    if (!m_waiting)
        m_waiting.emplace(basePath, qzsync::ExecuteRequest {});
    m_waiting->second.merge(request);
    Q_EMIT tokenNeeded();
}
