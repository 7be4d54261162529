/*
 * Runs the sync engine inside the program, on a thread of its own. SynchronizerInProcess stays on
 * its creator's thread and posts every request to ThreadWorker, which owns the engine and its
 * network objects and touches them only on the Sync Thread. Posted calls run in the order they
 * were made, so init, posted first, has built everything before another posted call needs it.
 * Results come back as the engine's signals, connected to the proxy's. On destruction a running
 * batch is stopped and the objects are released on the Sync Thread before it ends.
 */
#include "syncinterface/synchronizer-in-process.h"

#include "synchronizer-in-process-worker.h"
#include "syncinterface-log.h"

#include "network/authprovider.h"
#include "shared/log.h"
#include "sync_core/protocol-flag.h"
#include "user/featuretoggles.h"
#include "user/userinfo.h"

#include "pestd/assert.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

using pefm::libs::syncinterface::lcSyncInProcess;
using pefm::libs::user::AuthTokenResult;

namespace pefm::libs::syncinterface {
ISynchronizerProxy::~ISynchronizerProxy() = default;
}

namespace {

// How long stopBatch waits for a batch to end: 30 seconds. The destructor of SynchronizerInProcess
// blocks its own thread meanwhile, so a larger value can hold up the program's exit for longer.
constexpr int kStopWaitMs = 30000;

// Reads the toggles on the calling thread. Only the resulting value is handed to the Sync Thread,
// so the worker never touches UserInfo.
qzsync::ProtocolFlag protocolFlagOf(pefm::libs::user::UserInfo &userInfo)
{
    return static_cast<qzsync::ProtocolFlag>(userInfo.featureToggles()->syncFlag());
}

} // namespace

SynchronizerInProcess::SynchronizerInProcess(http::Manager &manager,
                                             pefm::libs::user::UserInfo &userInfo,
                                             BackendFactory backendFactory)
    : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("Sync Thread"));
    m_thread->start(QThread::InheritPriority);
    // Created without a parent, because moveToThread refuses an object that has one. Its deletion
    // is tied to the thread's finished signal instead.
    m_worker = new ThreadWorker(this);
    connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_worker->moveToThread(m_thread.get());
    // The worker lives on the Sync Thread, so this connection queues the slot there and does not
    // run it on the emitter's thread.
    connect(&userInfo, &pefm::libs::user::UserInfo::idChanged, m_worker, &ThreadWorker::setUserId);
    // The engine's steps read the account's protocol at every batch, and the local tree's
    // builder refuses to run without one: it follows the feature toggles from the start.
    connect(userInfo.featureToggles(), &pefm::libs::user::FeatureToggles::featureChanged, this,
            [this, &userInfo] {
                QMetaObject::invokeMethod(m_worker,
                                          [worker = m_worker, flag = protocolFlagOf(userInfo)] {
                                              worker->setProtocolFlag(flag);
                                          });
            });
    // Taken as copies here, since the worker must not reach into the program's own manager or user
    // info from its thread.
    const std::string userId = userInfo.id().toStdString();
    const std::string userAgent = manager.userAgent();
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, backendFactory, userAgent, userId] {
        worker->init(backendFactory, userAgent, userId);
    });
    // Gives the worker the flag as it stands now. Without it the flag would stay None, and every
    // execute would be answered with Aborted until a toggle changed.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, flag = protocolFlagOf(userInfo)] {
        worker->setProtocolFlag(flag);
    });
    PESTD_ASSERT(manager.authProvider() != nullptr, "the GUI manager needs an auth provider");
    // The worker's manager has a separate provider that knows no token until it is told. This
    // hands over the current one; later ones come through the same method.
    authTokenChanged(manager.authProvider()->authToken());
}

// Blocks until the Sync Thread has ended. shutDown and quit sit in one posted call so that the
// loop cannot stop before the engine is gone.
SynchronizerInProcess::~SynchronizerInProcess()
{
    // Queued behind everything posted before, so that each of those calls still runs.
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, thread = m_thread.get()] {
        worker->shutDown();
        thread->quit();
    });
    m_thread->wait();
    // Only after wait, since destroying a QThread that still runs ends the program.
    m_thread.reset();
}

// The path and the request are copied into the posted call, so the caller may drop its own at
// once. The same holds for the arguments of the methods below.
void SynchronizerInProcess::execute(const QString &basePath, const qzsync::ExecuteRequest &request)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, basePath, request] { worker->execute(basePath, request); });
}

void SynchronizerInProcess::authTokenChanged(const AuthTokenResult &result)
{
    QMetaObject::invokeMethod(m_worker,
                              [worker = m_worker, result] { worker->authTokenChanged(result); });
}

void SynchronizerInProcess::networkAvailabilityChanged(bool available)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, available] {
        worker->networkAvailabilityChanged(available);
    });
}

void SynchronizerInProcess::releaseEntryLock(const entry::Id &id)
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id] { worker->releaseEntryLock(id); });
}

void SynchronizerInProcess::setAvailableDiskSpace(qint64 available)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, available] { worker->setAvailableDiskSpace(available); });
}

void SynchronizerInProcess::requestAbortAndCleanup()
{
    QMetaObject::invokeMethod(m_worker, [worker = m_worker] { worker->requestAbortAndCleanup(); });
}

// After shutDown the pointers are already null and this does nothing; it matters when the worker
// goes without that call.
ThreadWorker::~ThreadWorker()
{
    releaseMembers();
}

void ThreadWorker::releaseMembers()
{
    // The engine keeps references to the relay and the client, and the client to the manager.
    m_synchronizer.reset();
    m_userIdRelay.reset();
    m_client.reset();
    m_manager.reset();
}

// The order matters: stopBatch needs the engine alive to see it become ready, and releaseMembers
// then destroys it.
void ThreadWorker::shutDown()
{
    stopBatch();
    releaseMembers();
    // What the network stack hands to deleteLater as it goes must go while this thread's
    // loop still runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Must run on the Sync Thread, so that the objects made here belong to it. They are built in order
// of need: the manager makes the client, and the engine takes references to the client and the
// relay.
void ThreadWorker::init(const SynchronizerInProcess::BackendFactory &backendFactory,
                        const std::string &userAgent, const std::string &userId)
{
    // An empty factory means the default backend; a given one lets the caller put another in its
    // place.
    std::unique_ptr<http::Backend> backend = backendFactory
        ? backendFactory(http::CacheUsage(0))
        : http::createDefaultBackend(http::CacheUsage(0));
    m_manager = std::make_unique<http::Manager>(std::make_unique<ProxyAuthenticationProvider>(),
                                                std::move(backend));
    m_manager->setUserAgent(userAgent);
    m_client = m_manager->createClient(QZ_HTTP_CALLER);
    m_userIdRelay = std::make_unique<UserIdRelay>(userId);
    // The desktop program speaks the first protocol.
    m_synchronizer = std::make_unique<qzsync::Synchronizer>(*m_client, *m_userIdRelay,
                                                            qzsync::SyncMode::Sync1_5);
    // Read, changed and written back, so that the engine's other settings keep their values.
    qzsync::Settings settings = m_synchronizer->settings();
    settings.lowResolutionFSModifiedTime = true;
    m_synchronizer->setSettings(settings);
    using qzsync::Synchronizer;
    using Proxy = pefm::libs::syncinterface::ISynchronizerProxy;
    // The engine and m_owner live on different threads, so these connections queue each signal to
    // the owner's thread.
    connect(m_synchronizer.get(), &Synchronizer::pathsDeleted, m_owner, &Proxy::pathsDeleted);
    connect(m_synchronizer.get(), &Synchronizer::syncStatusChanged, m_owner,
            &Proxy::syncStatusChanged);
    connect(m_synchronizer.get(), &Synchronizer::documentProgress, m_owner,
            &Proxy::documentProgress);
    connect(m_synchronizer.get(), &Synchronizer::documentFinished, m_owner,
            &Proxy::documentFinished);
    connect(m_synchronizer.get(), &Synchronizer::syncProgressChanged, m_owner,
            &Proxy::syncProgressChanged);
    connect(m_synchronizer.get(), &Synchronizer::entryFailed, m_owner, &Proxy::entryFailed);
    // m_owner as the context makes the lambda run on the owner's thread, although the provider
    // emits on this one.
    connect(m_manager->authProvider(), &pefm::libs::user::IAuthProvider::userTokenNeeded, m_owner,
            [owner = m_owner] {
                LOG_INFO(lcSyncInProcess, "Requesting token refresh");
                Q_EMIT owner->requestTokenRefresh();
            });
}

void ThreadWorker::stopBatch()
{
    // The engine may only go between batches: a batch still running is aborted, and its
    // steps end through posted events, which the thread's loop would no longer deliver once
    // it quits.
    if (!m_synchronizer || m_synchronizer->isReady())
        return;
    m_synchronizer->requestAbortAndCleanup();
    QElapsedTimer clock;
    clock.start();
    // Handles events for about 20 ms at a time and then looks again, so the batch's own steps can
    // finish while the time limit is still noticed.
    while (!m_synchronizer->isReady() && clock.elapsed() < kStopWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!m_synchronizer->isReady())
        LOG_WARNING(lcSyncInProcess, "The batch did not stop within {} ms", kStopWaitMs);
}

void ThreadWorker::execute(const QString &basePath, const qzsync::ExecuteRequest &request)
{
    // The steps of a batch cannot run without the account's protocol.
    if (m_protocolFlag == qzsync::ProtocolFlag::None) {
        LOG_WARNING(lcSyncInProcess, "The account has no sync, ignoring sync execute");
        // Answers at once, as the engine is never started and would report nothing. Emitted on the
        // Sync Thread, so a receiver on another thread gets it queued.
        Q_EMIT m_owner->syncStatusChanged(qzsync::Status::Aborted, QString());
        return;
    }
    m_synchronizer->execute(basePath, request);
}

void ThreadWorker::authTokenChanged(const AuthTokenResult &result)
{
    // The provider is the ProxyAuthenticationProvider that init gave the manager; if init passes
    // another type, this cast yields null and the assertion fails.
    auto *provider = qobject_cast<ProxyAuthenticationProvider *>(m_manager->authProvider());
    PESTD_ASSERT(provider != nullptr, "the Sync Thread's manager needs a proxy provider");
    LOG_INFO(lcSyncInProcess, "Received new auth token");
    provider->onAuthTokenChanged(result);
}

void ThreadWorker::networkAvailabilityChanged(bool available)
{
    m_manager->setAvailability(available ? LinkProvider::Online : LinkProvider::Offline);
}

void ThreadWorker::releaseEntryLock(const entry::Id &id)
{
    m_synchronizer->releaseEntryLock(id);
}

void ThreadWorker::setAvailableDiskSpace(qint64 available)
{
    m_synchronizer->setAvailableDiskSpace(available);
}

void ThreadWorker::requestAbortAndCleanup()
{
    m_synchronizer->requestAbortAndCleanup();
}

void ThreadWorker::setProtocolFlag(qzsync::ProtocolFlag flag)
{
    // Stored before the check for None, so execute turns down new batches from here on, even while
    // the engine still holds the former flag. When sync returns, the new flag reaches both.
    m_protocolFlag = flag;
    // The account lost sync (at logout, for one): a running batch stops, and the engine keeps
    // the protocol it runs with, since the batch's steps read it until they end.
    if (flag == qzsync::ProtocolFlag::None) {
        m_synchronizer->requestAbortAndCleanup();
        return;
    }
    m_synchronizer->setProtocolFlag(uint(flag));
}

// Changes the relay in place, because the engine holds a reference to it and a new object would
// leave that reference dangling. The relay has no lock, so this has to run on the Sync Thread.
void ThreadWorker::setUserId(const QString &id)
{
    m_userIdRelay->setUserId(id.toStdString());
}
