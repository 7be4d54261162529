#pragma once

// Keeps one WebSocket open to the cloud's push-notification service while the account has a
// token and an enterprise gateway name and the network is up, and turns the JSON events that
// arrive into signals. Failed attempts back off (each error multiplies the reconnect interval
// by 1.5 after a random addition, up to 30 s); a ping every `pingInterval` that gets no pong
// within `pongTimeout` closes the socket and starts a new attempt.

#include "http/iauthprovider.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <chrono>
#include <cstdint>
#include <memory>

namespace http {
class Manager;
}

struct NotificationsConfig
{
    // Events that this installation caused are dropped.
    QString deviceId;
    std::int64_t reconnectInterval = 500;
    // Exclusive upper bound of the random addition of the back-off.
    std::int64_t reconnectJitter = 500;
    std::int64_t pingInterval = 45000;
    std::int64_t pongTimeout = 10000;
    std::int64_t connectTimeout = 10000;
    QString scheme = QStringLiteral("wss");
    int port = 443;
};

class Notifications : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool notificationsAvailable READ notificationsAvailable NOTIFY
                   notificationsAvailableChanged)
    Q_PROPERTY(bool notificationsConnecting READ notificationsConnecting NOTIFY
                   notificationsAvailableChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)

public:
    // The manager is borrowed and must outlive this object; the provider is its own.
    Notifications(NotificationsConfig config, http::Manager *manager,
                  std::unique_ptr<pefm::libs::user::IAuthProvider> authProvider);
    ~Notifications() override;

    bool notificationsAvailable() const;
    bool notificationsConnecting() const;
    bool hasError() const { return m_hasError; }

    // The gateway's host for the account's gateway name (the stand-in's host in the Localhost
    // service environment); empty for a name that is not one DNS label, which then never
    // receives the token.
    virtual QString vasselinToGateWay(const QString &name);

    // Whether a socket error text tells of a token the service refused (case-sensitive).
    static bool isAuthorisationProblem(const QString &errorText);

    // The interval of the next connection attempt.
    std::chrono::milliseconds reconnectInterval() const;

Q_SIGNALS:
    void notificationsAvailableChanged();
    void resetPasscodeApproved(QString requestId);
    void resetPasscodeDenied(QString requestId);
    void resetPasscodeRequested(QString requestId);
    void integrationsUpdated(QString requestId);
    void updateNotificationReceived();
    void searchIndexUpdated();
    void roomNotification(QJsonObject notification);
    void connected();
    void hasErrorChanged();

public Q_SLOTS:
    void checkIfShouldConnect();

protected:
    void tryConnect();
    bool openNotificationSocket(const QString &host, int port, const QByteArray &token);
    void onStateChanged(QAbstractSocket::SocketState state);
    void onNotificationSocketError(QAbstractSocket::SocketError error);
    void onNotificationReceived(const QString &text);
    void setHasError(bool hasError);

private:
    QWebSocket &socket();
    QAbstractSocket::SocketState socketState() const;
    void closeSocket();
    void sendPing();
    void onPong(quint64 elapsedTime);
    void onPongTimeout();

    QTimer m_reconnectTimer;
    QTimer m_connectTimer;
    QTimer m_pongTimer;
    QTimer m_pingTimer;
    NotificationsConfig m_config;
    std::unique_ptr<QWebSocket> m_socket;
    http::Manager *m_manager;
    std::unique_ptr<pefm::libs::user::IAuthProvider> m_authProvider;
    bool m_hasError = false;
    // A token without a gateway name has been renewed once already.
    bool m_refreshedForMissingName = false;
};
