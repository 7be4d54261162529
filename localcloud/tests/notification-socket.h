#pragma once

// A client's notification socket to the service, recording what it receives.

#include "localcloud/testing/server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTest>
#include <QWebSocket>

#include <vector>

namespace lctest {

class NotificationSocket
{
public:
    NotificationSocket(localcloud::testing::Server &server, const QByteArray &token)
    {
        QUrl url = server.url(QStringLiteral("/notifications/ws/json/1"));
        url.setScheme(QStringLiteral("wss"));
        QNetworkRequest request(url);
        socket.setSslConfiguration(server.sslConfiguration());
        if (!token.isNull())
            request.setRawHeader("Authorization", "Bearer " + token);
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString &text) { messages.push_back(text); });
        QObject::connect(
            &socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
            [this](QAbstractSocket::SocketError) { errors.push_back(socket.errorString()); });
        QObject::connect(&socket, &QWebSocket::disconnected, [this] { disconnected = true; });
        socket.open(request);
    }

    bool waitConnected()
    {
        return QTest::qWaitFor(
                   [this] {
                       return socket.state() == QAbstractSocket::ConnectedState || disconnected;
                   },
                   10000)
            && socket.state() == QAbstractSocket::ConnectedState;
    }
    bool waitDisconnected()
    {
        return QTest::qWaitFor([this] { return disconnected; }, 10000);
    }
    bool waitMessages(size_t count)
    {
        return QTest::qWaitFor([&] { return messages.size() >= count; }, 10000);
    }

    QWebSocket socket;
    std::vector<QString> messages;
    std::vector<QString> errors;
    bool disconnected = false;
};

// The attributes of a pushed message.
inline QJsonObject attributesOf(const QString &message)
{
    return QJsonDocument::fromJson(message.toUtf8())
        .object()
        .value("message")
        .toObject()
        .value("attributes")
        .toObject();
}

} // namespace lctest
