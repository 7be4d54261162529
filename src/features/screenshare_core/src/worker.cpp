/*
 * Runs the network side of a screen share on a thread of its own and takes it down in order.
 * HttpThread owns the thread and the HTTP manager living on it; Worker adds a context object and
 * the user information provider, both moved to that thread, and hands out the broker and WebRTC
 * factories. At the end finish() cleans up on the thread and then stops it, and the destructor
 * frees what is left.
 */
#include "screenshare_core/worker.h"

#include "screenshare_core/restbroker.h"
#include "screenshare_core/userinfoprovider.h"

#include <http/client.h>
#include <http/iauthprovider.h>
#include <http/manager.h>
#include <network/authprovider.h>
#include <pestd/assert.h>
#include <webrtc/webrtc.h>

namespace screenshare {

std::unique_ptr<http::Manager>
createScreenShareManager(http::Manager &mainManager, pefm::libs::user::IAuthProvider *authProvider)
{
    auto manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
    auto proxy = std::make_unique<ProxyAuthenticationProvider>();
    proxy->link(authProvider);
    manager->setAuthProvider(std::move(proxy));
    // Only the user agent is taken from the main manager; cache use and authentication are set up
    // separately.
    manager->setUserAgent(mainManager.userAgent());
    return manager;
}

HttpThread::HttpThread(std::string_view name, std::unique_ptr<http::Manager> manager)
    : m_thread(std::make_unique<QThread>()), m_manager(std::move(manager))
{
    m_thread->setObjectName(QString::fromUtf8(name.data(), qsizetype(name.size())));
    m_thread->start(QThread::InheritPriority);
    m_manager->moveToThread(m_thread.get());
}

HttpThread::~HttpThread()
{
    finish();
    // A thread that never ran leaves its manager to this one.
    m_manager.reset();
    m_thread.reset();
}

// Must be called from another thread, since a blocking call from the thread to itself would
// deadlock. A second call, such as the destructor's, finds no manager left, and quit() and wait()
// have nothing more to do.
void HttpThread::finish()
{
    // The manager's network objects live on the thread and go with it there; a deferred
    // delete asked once the thread has ended would never run.
    if (m_manager && m_thread->isRunning())
        QMetaObject::invokeMethod(
            m_manager.get(), [this] { m_manager.reset(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

// Needs the manager, so it must come before finish(), which leaves m_manager null.
std::unique_ptr<http::Client> HttpThread::createHttpClient()
{
    return m_manager->createClient({__FILE__, __func__, __LINE__});
}

std::unique_ptr<Broker> RestBrokerFactory::create(const UserInfoProvider *provider,
                                                  const QString &clientId)
{
    return std::make_unique<RestBroker>(m_httpThread->createHttpClient(), makeQTimekeeper(),
                                        provider, clientId);
}

Worker::Worker(WorkerDependencies dependencies)
    : m_notifications(dependencies.notifications),
      m_authProvider(std::move(dependencies.authProvider)),
      m_clientId(dependencies.clientId)
{
    PESTD_ASSERT(dependencies.userInfo != nullptr, "UserInfo cannot be null");
    // The thread comes first because thread(), which both moves below rely on, asserts that it
    // exists.
    m_httpThread = std::make_unique<HttpThread>("ScreenShare", std::move(dependencies.httpManager));
    m_workerContext = std::make_unique<QObject>();
    m_workerContext->moveToThread(thread());
    m_userInfoProvider = std::make_unique<UserInfoProvider>(
        dependencies.userInfo, std::move(dependencies.userInfoAuthProvider));
    m_userInfoProvider->moveToThread(thread());
}

Worker::~Worker()
{
    m_userInfoProvider.reset();
    m_workerContext.reset();
    // Goes last, since the two objects above belong to this thread.
    m_httpThread.reset();
}

QThread *Worker::thread() const
{
    PESTD_ASSERT(m_httpThread != nullptr);
    return m_httpThread->get();
}

QObject *Worker::workerContext() const
{
    PESTD_ASSERT(m_workerContext != nullptr);
    return m_workerContext.get();
}

UserInfoProvider *Worker::userInfoProvider() const
{
    PESTD_ASSERT(m_userInfoProvider != nullptr);
    return m_userInfoProvider.get();
}

// The factory keeps a plain pointer to the HTTP thread, so it must not create brokers once
// finish() has run or this Worker is gone.
std::unique_ptr<BrokerFactory> Worker::brokerFactory()
{
    return std::make_unique<RestBrokerFactory>(m_httpThread.get());
}

std::unique_ptr<WebRtc::ManagerFactory> Worker::webRtcManagerFactory()
{
    return WebRtc::makeDefaultManagerFactory();
}

void Worker::finish(QObject *client, const std::function<void()> &cleanup)
{
    // Blocking keeps cleanup, captured by reference, valid while the lambda runs, and has the
    // provider deleted on its own thread before that thread stops.
    QMetaObject::invokeMethod(
        workerContext(),
        [this, client, &cleanup] {
            if (client)
                cleanup();
            m_userInfoProvider.reset();
        },
        Qt::BlockingQueuedConnection);
    m_httpThread->finish();
}

} // namespace screenshare
