#pragma once

// Screen share's own thread "ScreenShare": its request manager, the context object through
// which the facade reaches it, the view of the account and the makers of the room broker and
// the WebRTC manager.

#include <http/iauthprovider.h>
#include <http/manager.h>

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <string_view>

class Notifications;

namespace pefm::libs::user {
class UserInfo;
} // namespace pefm::libs::user

namespace WebRtc {
class ManagerFactory;
}

namespace screenshare {

class Broker;
class UserInfoProvider;

// The screen-share request manager: no disk cache, the main manager's user agent, and a
// proxy of the application's authentication.
std::unique_ptr<http::Manager>
createScreenShareManager(http::Manager &mainManager, pefm::libs::user::IAuthProvider *authProvider);

class HttpThread
{
public:
    HttpThread(std::string_view name, std::unique_ptr<http::Manager> manager);
    virtual ~HttpThread();

    QThread *get() const { return m_thread.get(); }
    std::unique_ptr<http::Client> createHttpClient();
    // Deletes the request manager on the thread, then ends the thread; its clients must be
    // gone by then. Once is enough.
    void finish();

private:
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<http::Manager> m_manager;
};

class BrokerFactory
{
public:
    virtual ~BrokerFactory() = default;
    virtual std::unique_ptr<Broker> create(const UserInfoProvider *provider,
                                           const QString &clientId)
        = 0;
};

class RestBrokerFactory : public BrokerFactory
{
public:
    explicit RestBrokerFactory(HttpThread *httpThread) : m_httpThread(httpThread) { }
    std::unique_ptr<Broker> create(const UserInfoProvider *provider,
                                   const QString &clientId) override;

private:
    HttpThread *m_httpThread;
};

struct WorkerDependencies
{
    QString clientId;
    std::unique_ptr<pefm::libs::user::IAuthProvider> authProvider;
    std::unique_ptr<pefm::libs::user::IAuthProvider> userInfoAuthProvider;
    pefm::libs::user::UserInfo *userInfo = nullptr;
    Notifications *notifications = nullptr;
    std::unique_ptr<http::Manager> httpManager;
};

class Worker
{
public:
    explicit Worker(WorkerDependencies dependencies);
    ~Worker();

    QThread *thread() const;
    QObject *workerContext() const;
    UserInfoProvider *userInfoProvider() const;
    const QString &clientId() const { return m_clientId; }
    Notifications *notifications() const { return m_notifications; }
    std::unique_ptr<BrokerFactory> brokerFactory();
    std::unique_ptr<WebRtc::ManagerFactory> webRtcManagerFactory();
    // Runs `cleanup` on the thread (when there is a client), deletes the account view there,
    // then stops the thread; the caller waits for all of it.
    void finish(QObject *client, const std::function<void()> &cleanup);

private:
    Notifications *m_notifications;
    std::unique_ptr<pefm::libs::user::IAuthProvider> m_authProvider;
    std::unique_ptr<HttpThread> m_httpThread;
    std::unique_ptr<QObject> m_workerContext;
    QString m_clientId;
    std::unique_ptr<UserInfoProvider> m_userInfoProvider;
};

} // namespace screenshare
