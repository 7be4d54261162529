#pragma once

// The desktop's REST broker against the local cloud, beside a tablet of the same account
// that talks to the rooms through plain requests and hears its push events on its own socket.

#include "screenshare_core/restbroker.h"
#include "screenshare_core/userinfoprovider.h"

#include "fakes/fake-auth-provider.h"
#include "localcloud/testing/two-devices.h"

#include <http/client.h>
#include <http/manager.h>
#include <user/userinfo.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTest>

namespace screensharetest {

using localcloud::testing::PushListener;

class BrokerFixture : public localcloud::testing::TwoDevicesTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(TwoDevicesTest::SetUp());
        tabletPush = std::make_unique<PushListener>(cloud, tablet.userToken);
        ASSERT_TRUE(tabletPush->waitConnected());

        manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        auto provider = std::make_unique<httptest::FakeAuthProvider>();
        provider->setToken(desktop.userToken);
        manager->setAuthProvider(std::move(provider));
        auto accountToken = std::make_unique<httptest::FakeAuthProvider>();
        accountToken->setToken(desktop.userToken);
        pefm::libs::user::UserInfo::Data data;
        data.id = "user-1";
        userInfo.updateFromData(data);
        userInfoProvider
            = std::make_unique<screenshare::UserInfoProvider>(&userInfo, std::move(accountToken));
    }

    std::unique_ptr<screenshare::RestBroker> makeBroker()
    {
        return std::make_unique<screenshare::RestBroker>(
            manager->createClient({__FILE__, __func__, __LINE__}), screenshare::makeQTimekeeper(),
            userInfoProvider.get(), "desktop-1");
    }

    // The decoded data of a push event.
    static QJsonObject dataOf(const QJsonObject &event)
    {
        return screenshare::decodeEventData(
            event.value("message").toObject().value("data").toString());
    }

    std::unique_ptr<PushListener> tabletPush;
    std::unique_ptr<http::Manager> manager;
    pefm::libs::user::UserInfo userInfo;
    std::unique_ptr<screenshare::UserInfoProvider> userInfoProvider;
};

} // namespace screensharetest
