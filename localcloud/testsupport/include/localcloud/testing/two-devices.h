#pragma once

// The fixture of tests in which two devices of one account meet on a fresh service, a tablet
// and a desktop (rooms, push events between them), and a device's notification socket that
// records what it hears.

#include "localcloud/testing/client-settings.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace localcloud::testing {

// A device's notification socket, recording what it hears; it closes with the object.
struct PushListener
{
    PushListener(Server &server, const QByteArray &token)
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

class TwoDevicesTest : public ::testing::Test
{
protected:
    // A fixture of its own calls this first, under ASSERT_NO_FATAL_FAILURE: nothing that
    // follows works without the devices' tokens.
    void SetUp() override
    {
        ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
        pointRequestsAt(cloud);
        https = std::make_unique<HttpsClient>(cloud.url(), cloud.sslConfiguration());
        tablet = pairDevice(cloud, *https, QStringLiteral("tablet-1"));
        desktop = pairDevice(cloud, *https, QStringLiteral("desktop-1"));
        ASSERT_FALSE(tablet.userToken.isEmpty());
        ASSERT_FALSE(desktop.userToken.isEmpty());
    }

    void TearDown() override { forgetRequestTarget(); }

    // The tablet opens a room, as the stand-in does; its id, empty when refused.
    QString tabletCreatesRoom()
    {
        const auto reply = https->post(QStringLiteral("/screenshare/v1/rooms"), "{}",
                                       HttpsClient::bearer(tablet.userToken));
        return QJsonDocument::fromJson(reply.body).object().value("roomId").toString();
    }

    Server cloud;
    std::unique_ptr<HttpsClient> https;
    PairedDevice tablet;
    PairedDevice desktop;
};

} // namespace localcloud::testing
