// The window's screen share against the local cloud, wired as the program wires it: the room
// requests on the "ScreenShare" thread and the tablet's events through the program's own
// push socket.

#include "screenshare_client/clientfacade.h"

#include "fakes/fake-auth-provider.h"
#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"
#include "testsupport/category-log.h"

#include <http/manager.h>
#include <notifications/notifications.h>
#include <user/userinfo.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<httptest::FakeAuthProvider> tokenOf(const localcloud::testing::PairedDevice &device)
{
    auto provider = std::make_unique<httptest::FakeAuthProvider>();
    provider->setToken(device.userToken);
    provider->gateway = QStringLiteral("localcloud");
    return provider;
}

// The tablet opens its room after the program looked for one and before the program's push
// socket connected, so the room's creation reached no socket of the program: it is offered
// once the socket connects all the same.
TEST(ClientFacadeOnTheCloud, aRoomOpenedBeforeThePushSocketConnectsIsOffered)
{
    localcloud::testing::Server cloud;
    ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
    localcloud::testing::pointRequestsAt(cloud);
    localcloud::testing::HttpsClient https(cloud.url(), cloud.sslConfiguration());
    const auto tablet = localcloud::testing::pairDevice(cloud, https, QStringLiteral("tablet-1"));
    const auto desktop = localcloud::testing::pairDevice(cloud, https, QStringLiteral("desktop-1"));
    ASSERT_FALSE(tablet.userToken.isEmpty());
    ASSERT_FALSE(desktop.userToken.isEmpty());

    http::Manager pushManager(http::CacheUsage::NoDiskCache);
    NotificationsConfig config;
    config.deviceId = desktop.deviceId;
    config.port = cloud.port();
    Notifications notifications(config, &pushManager, tokenOf(desktop));

    pefm::libs::user::UserInfo userInfo;
    pefm::libs::user::UserInfo::Data account;
    account.id = QStringLiteral("user-1");
    userInfo.updateFromData(account);
    screenshare::WorkerDependencies dependencies;
    dependencies.clientId = desktop.deviceId;
    dependencies.authProvider = tokenOf(desktop);
    dependencies.userInfoAuthProvider = tokenOf(desktop);
    dependencies.userInfo = &userInfo;
    dependencies.notifications = &notifications;
    dependencies.httpManager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
    dependencies.httpManager->setAuthProvider(tokenOf(desktop));

    // The signed-in session looks for a room at once, and finds none.
    qztest::CategoryLogCapture log("qz.screenshare.roombroker");
    const auto lookedInVain = [&] {
        return log.messages(QtWarningMsg).filter(QStringLiteral("/rooms/join-active")).size();
    };
    screenshare::ClientFacade facade(std::move(dependencies));
    QSignalSpy offered(&facade, &screenshare::ClientFacade::serverAvailableChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookedInVain() == 1; }, 30000));

    const auto created = https.post(QStringLiteral("/screenshare/v1/rooms"), "{}",
                                    localcloud::testing::HttpsClient::bearer(tablet.userToken));
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    QSignalSpy connected(&notifications, &Notifications::connected);
    notifications.checkIfShouldConnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connected.isEmpty(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty(); }, 30000));
    EXPECT_EQ(lookedInVain(), 1);
    localcloud::testing::forgetRequestTarget();
}

} // namespace
