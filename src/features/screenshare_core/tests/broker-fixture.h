#pragma once

// The desktop's REST broker against the local cloud, beside a tablet of the same account
// that talks to the rooms through plain requests and hears its push events on its own socket.

#include "screenshare_core/restbroker.h"
#include "screenshare_core/userinfoprovider.h"

#include "fakes/fake-auth-provider.h"
#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"

#include <http/client.h>
#include <http/manager.h>
#include <user/userinfo.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSettings>
#include <QTest>
#include <QWebSocket>

namespace screensharetest {

// A device's notification socket, recording what it hears.
struct PushListener
{
    PushListener(localcloud::testing::Server &server, const QByteArray &token)
    {
        QUrl url = server.url(QStringLiteral("/notifications/ws/json/1"));
        url.setScheme(QStringLiteral("wss"));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token);
        socket.setSslConfiguration(server.sslConfiguration());
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
            events.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        socket.open(request);
    }
    bool waitConnected()
    {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; },
                               10000);
    }
    bool waitEvents(size_t count)
    {
        return QTest::qWaitFor([&] { return events.size() >= count; }, 10000);
    }

    QWebSocket socket;
    std::vector<QJsonObject> events;
};

class BrokerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
        localcloud::testing::pointRequestsAt(cloud);
        https = std::make_unique<localcloud::testing::HttpsClient>(cloud.url(),
                                                                   cloud.sslConfiguration());
        tablet = localcloud::testing::pairDevice(cloud, *https, "tablet-1");
        desktop = localcloud::testing::pairDevice(cloud, *https, "desktop-1");
        ASSERT_FALSE(desktop.userToken.isEmpty());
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

    // The tablet opens a room, as the stand-in does.
    QString tabletCreatesRoom()
    {
        const auto reply = https->post("/screenshare/v1/rooms", "{}",
                                       localcloud::testing::HttpsClient::bearer(tablet.userToken));
        return QJsonDocument::fromJson(reply.body).object().value("roomId").toString();
    }

    // The decoded data of a push event.
    static QJsonObject dataOf(const QJsonObject &event)
    {
        return screenshare::decodeEventData(
            event.value("message").toObject().value("data").toString());
    }

    localcloud::testing::Server cloud;
    std::unique_ptr<localcloud::testing::HttpsClient> https;
    localcloud::testing::PairedDevice tablet;
    localcloud::testing::PairedDevice desktop;
    std::unique_ptr<PushListener> tabletPush;
    std::unique_ptr<http::Manager> manager;
    pefm::libs::user::UserInfo userInfo;
    std::unique_ptr<screenshare::UserInfoProvider> userInfoProvider;
};

} // namespace screensharetest
