#include "network/authprovider.h"

#include "cloud-fixture.h"

#include "jwt.h"

#include "user/userinfo.h"

#include "testsupport/category-log.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using networktest::CloudFixture;
using pefm::libs::user::AuthToken;
using pefm::libs::user::AuthTokenError;
using pefm::libs::user::AuthTokenResult;

using AuthProviderTest = CloudFixture;

TEST_F(AuthProviderTest, mirrorsTheAccountsTokenAndAnnouncesOnlyChanges)
{
    Authentication &account = makeAuthentication();
    const auto provider = createAuthProvider(&account, nullptr);
    EXPECT_EQ(provider->authToken(), account.authToken());
    QSignalSpy changed(provider.get(), &pefm::libs::user::IAuthProvider::authTokenChanged);
    // A change signal that leaves the result as it was announces nothing.
    Q_EMIT account.loggedInChanged();
    EXPECT_EQ(changed.count(), 0);

    ASSERT_NO_FATAL_FAILURE(pair(account));
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(provider->authToken(), account.authToken());
    EXPECT_TRUE(provider->authToken().has_value());

    changed.clear();
    account.logout();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(provider->authToken().unwrap_error_as().type, AuthTokenError::Type::Unavailable);
}

TEST_F(AuthProviderTest, aRefreshIsAskedOfTheAccount)
{
    Authentication &account = makeAuthentication();
    ASSERT_NO_FATAL_FAILURE(pair(account));
    const auto provider = createAuthProvider(&account, nullptr);
    EXPECT_EQ(provider->vasselin(), "localcloud");
    const QByteArray before = provider->authToken().unwrap_as().value;
    QSignalSpy changed(provider.get(), &pefm::libs::user::IAuthProvider::authTokenChanged);
    provider->refreshAuthToken();
    provider->refreshAuthToken();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_NE(provider->authToken().unwrap_as().value, before);
}

TEST_F(AuthProviderTest, followsTheGatewayNameOfTheUserInformationSilently)
{
    Authentication &account = makeAuthentication();
    pefm::libs::user::UserInfo info;
    info.setVasselin("first");
    const auto provider = createAuthProvider(&account, &info);
    EXPECT_EQ(provider->vasselin(), "first");
    QSignalSpy changed(provider.get(), &pefm::libs::user::IAuthProvider::authTokenChanged);
    for (const char *name : {"second", "second", ""}) {
        info.setVasselin(name);
        EXPECT_EQ(provider->vasselin(), name);
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST(ProxyAuthenticationProviderTest, startsWithThePlaceholderAndTakesEveryDelivery)
{
    ProxyAuthenticationProvider proxy;
    EXPECT_EQ(proxy.authToken().unwrap_error_as().type, AuthTokenError::Type::Unavailable);
    EXPECT_EQ(proxy.authToken().unwrap_error_as().message.size(), 42u);
    EXPECT_TRUE(proxy.vasselin().isEmpty());
    QSignalSpy changed(&proxy, &pefm::libs::user::IAuthProvider::authTokenChanged);
    const AuthTokenResult token
        = AuthToken {usertest::makeUserToken(std::chrono::hours(1), {{"vasselin", "v"}})};
    proxy.onAuthTokenChanged(token);
    proxy.onAuthTokenChanged(token);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(proxy.vasselin(), "v");
    proxy.onAuthTokenChanged(AuthToken {"opaque"});
    EXPECT_TRUE(proxy.vasselin().isEmpty());

    QSignalSpy needed(&proxy, &pefm::libs::user::IAuthProvider::userTokenNeeded);
    proxy.refreshAuthToken();
    EXPECT_EQ(needed.count(), 1);
}

TEST(ProxyAuthenticationProviderTest, linkFollowsItsSourceAcrossThreads)
{
    {
        qztest::CategoryLogCapture log("qz.network.authprovider");
        ProxyAuthenticationProvider proxy;
        proxy.link(nullptr);
        EXPECT_EQ(log.messages(QtCriticalMsg).size(), 1);
    }
    ProxyAuthenticationProvider source;
    ProxyAuthenticationProvider errorProxy;
    QSignalSpy errorChanged(&errorProxy, &pefm::libs::user::IAuthProvider::authTokenChanged);
    errorProxy.link(&source);
    EXPECT_EQ(errorChanged.count(), 0);

    source.onAuthTokenChanged(AuthToken {"first"});
    auto proxy = std::make_unique<ProxyAuthenticationProvider>();
    proxy->link(&source);
    EXPECT_EQ(proxy->authToken(), AuthTokenResult(AuthToken {"first"}));

    QThread thread;
    proxy->moveToThread(&thread);
    thread.start();
    QSignalSpy changed(proxy.get(), &pefm::libs::user::IAuthProvider::authTokenChanged);
    source.onAuthTokenChanged(AuthToken {"second"});
    // The proxy's thread may take the token and signal before this thread waits: a wait
    // that starts after the signal would wait for a second one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 5000));
    AuthTokenResult seen;
    QMetaObject::invokeMethod(
        proxy.get(), [&] { seen = proxy->authToken(); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(seen, AuthTokenResult(AuthToken {"second"}));

    // A refresh asked on the proxy's thread reaches the source on its own.
    QSignalSpy needed(&source, &pefm::libs::user::IAuthProvider::userTokenNeeded);
    QMetaObject::invokeMethod(proxy.get(), [&] { proxy->refreshAuthToken(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !needed.isEmpty(); }, 5000));
    QMetaObject::invokeMethod(
        proxy.get(), [&] { proxy.reset(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

// A screen share's proxy goes with its session while the account's provider stays: the
// source's next token reaches nothing.
TEST(ProxyAuthenticationProviderTest, aProxyThatWentHearsNothingMoreFromItsSource)
{
    ProxyAuthenticationProvider source;
    auto proxy = std::make_unique<ProxyAuthenticationProvider>();
    proxy->link(&source);
    source.onAuthTokenChanged(AuthToken {"first"});
    QCoreApplication::processEvents();
    EXPECT_EQ(proxy->authToken(), AuthTokenResult(AuthToken {"first"}));

    proxy.reset();
    source.onAuthTokenChanged(AuthToken {"second"});
    QCoreApplication::processEvents();
    EXPECT_EQ(source.authToken(), AuthTokenResult(AuthToken {"second"}));
}

} // namespace
