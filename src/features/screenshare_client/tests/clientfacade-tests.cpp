// The window's screen share against the local cloud, wired as the program wires it: the room
// requests on the "ScreenShare" thread and the tablet's events through the program's own
// push socket.

#include "screenshare_client/clientfacade.h"

#include "fakes/fake-auth-provider.h"
#include "localcloud/testing/two-devices.h"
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

// The program's account on a local cloud of its own, with a tablet paired to the same
// account, and the screen share's dependencies wired as the program wires them.
class ClientFacadeOnTheCloud : public localcloud::testing::TwoDevicesTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TwoDevicesTest::SetUp());
        NotificationsConfig config;
        config.deviceId = desktop.deviceId;
        config.port = cloud.port();
        notifications = std::make_unique<Notifications>(config, &pushManager, tokenOf(desktop));
        pefm::libs::user::UserInfo::Data account;
        account.id = QStringLiteral("user-1");
        userInfo.updateFromData(account);
    }

    screenshare::WorkerDependencies dependencies()
    {
        screenshare::WorkerDependencies wired;
        wired.clientId = desktop.deviceId;
        wired.authProvider = tokenOf(desktop);
        wired.userInfoAuthProvider = tokenOf(desktop);
        wired.userInfo = &userInfo;
        wired.notifications = notifications.get();
        wired.httpManager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        wired.httpManager->setAuthProvider(tokenOf(desktop));
        return wired;
    }

    http::Manager pushManager {http::CacheUsage::NoDiskCache};
    std::unique_ptr<Notifications> notifications;
    pefm::libs::user::UserInfo userInfo;
};

// The tablet opens its room after the program looked for one and before the program's push
// socket connected, so the room's creation reached no socket of the program: it is offered
// once the socket connects all the same.
TEST_F(ClientFacadeOnTheCloud, aRoomOpenedBeforeThePushSocketConnectsIsOffered)
{
    // The signed-in session looks for a room at once, and finds none.
    qztest::CategoryLogCapture log("qz.screenshare.roombroker");
    const auto lookedInVain = [&] {
        return log.messages(QtWarningMsg).filter(QStringLiteral("/rooms/join-active")).size();
    };
    screenshare::ClientFacade facade(dependencies());
    QSignalSpy offered(&facade, &screenshare::ClientFacade::serverAvailableChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return lookedInVain() == 1; }, 30000));

    ASSERT_FALSE(tabletCreatesRoom().isEmpty());
    QSignalSpy connected(notifications.get(), &Notifications::connected);
    notifications->checkIfShouldConnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !connected.isEmpty(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty(); }, 30000));
    EXPECT_EQ(lookedInVain(), 1);
}

// The tablet asks to share and is killed before the person answers: its push socket closes,
// its room ends with it, and the request leaves the window instead of waiting for an Accept
// that could only fail.
TEST_F(ClientFacadeOnTheCloud, aRequestWhoseTabletWentIsWithdrawn)
{
    // The tablet holds its own push socket, as the stand-in does: its room lives with it.
    auto tabletPush = std::make_unique<localcloud::testing::PushListener>(cloud, tablet.userToken);
    ASSERT_TRUE(tabletPush->waitConnected());
    ASSERT_FALSE(tabletCreatesRoom().isEmpty());
    screenshare::ClientFacade facade(dependencies());
    QSignalSpy offered(&facade, &screenshare::ClientFacade::serverAvailableChanged);
    QSignalSpy withdrawn(&facade, &screenshare::ClientFacade::requestWithdrawn);
    QSignalSpy notFound(&facade, &screenshare::ClientFacade::roomNotFound);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offered.isEmpty(); }, 30000));
    EXPECT_TRUE(withdrawn.isEmpty());

    tabletPush.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !withdrawn.isEmpty(); }, 30000));
    EXPECT_EQ(withdrawn.size(), 1);
    EXPECT_FALSE(facade.active());
    EXPECT_TRUE(notFound.isEmpty());
}

} // namespace
