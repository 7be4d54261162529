#pragma once

// Notifications against the real local cloud service: a paired device whose token a fake
// provider hands out, and a subclass that reaches the gateway at the service's address on
// 127.0.0.1 and opens the handlers to the tests.

#include "notifications/notifications.h"

#include "http/manager.h"

#include "fakes/fake-auth-provider.h"

#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace notificationstest {

class TestNotifications : public Notifications
{
public:
    using Notifications::Notifications;
    using Notifications::onNotificationReceived;
    using Notifications::onNotificationSocketError;

    // Every accepted gateway is the service on this machine.
    QString vasselinToGateWay(const QString &name) override
    {
        const QString host = Notifications::vasselinToGateWay(name);
        return host.isEmpty() || !local ? host : QStringLiteral("127.0.0.1");
    }

    bool local = true;
};

class NotificationsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
        QSettings().setValue("Network/CaBundle", cloud.certificateAuthorityPath());
        https = std::make_unique<localcloud::testing::HttpsClient>(cloud.url(),
                                                                   cloud.sslConfiguration());
        desktop = localcloud::testing::pairDevice(cloud, *https, "desktop-1");
        ASSERT_FALSE(desktop.userToken.isEmpty());
        manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        config.deviceId = desktop.deviceId;
        config.port = cloud.port();
    }

    void TearDown() override
    {
        notifications.reset();
        manager.reset();
        QSettings().remove("Network/CaBundle");
    }

    // The provider holds the desktop's token and the service's gateway name.
    TestNotifications &makeNotifications(const QString &gateway = QStringLiteral("localcloud"))
    {
        auto owned = std::make_unique<httptest::FakeAuthProvider>();
        owned->setToken(desktop.userToken);
        owned->gateway = gateway;
        provider = owned.get();
        notifications
            = std::make_unique<TestNotifications>(config, manager.get(), std::move(owned));
        return *notifications;
    }

    bool waitConnected(int timeoutMs = 10000)
    {
        QSignalSpy connected(notifications.get(), &Notifications::connected);
        return connected.wait(timeoutMs);
    }

    localcloud::testing::Response sendEvent(const QByteArray &userToken, const QJsonObject &body)
    {
        return https->post("/localcloud/v1/events", QJsonDocument(body).toJson(),
                           localcloud::testing::HttpsClient::bearer(userToken));
    }

    localcloud::testing::Server cloud;
    std::unique_ptr<localcloud::testing::HttpsClient> https;
    localcloud::testing::PairedDevice desktop;
    std::unique_ptr<http::Manager> manager;
    NotificationsConfig config;
    httptest::FakeAuthProvider *provider = nullptr;
    std::unique_ptr<TestNotifications> notifications;
};

} // namespace notificationstest
