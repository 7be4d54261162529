#pragma once

// The push-notification sockets of signed-in devices. An upgrade is accepted only with a valid
// user token, checked before the upgrade is answered (a refusal is an HTTP 401 or 403, which
// clients read as an authorisation error) and again on the upgraded socket. Events go to every
// socket of the account, the sender's included: clients drop their own.

#include "cloud.h"
#include "problem.h"
#include "request-head.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QWebSocketServer>

#include <optional>
#include <set>
#include <vector>

class QTcpSocket;
class QWebSocket;

namespace localcloud {

class NotificationHub : public QObject
{
    Q_OBJECT

public:
    // Clients send nothing but pings; anything larger than this ends the connection.
    static constexpr qint64 MaxIncomingMessage = 64 * 1024;

    explicit NotificationHub(Cloud &cloud, QObject *parent = nullptr);
    ~NotificationHub() override;

    // The service's own origin ("https://127.0.0.1:5000"): the only one that a browser's page
    // may open a socket from. The program sends no origin at all.
    void setOwnOrigin(QByteArray origin) { m_ownOrigin = std::move(origin); }
    // The refusal of an upgrade request, or none when it may become a notification socket.
    std::optional<Reply> checkUpgrade(const RequestHead &head) const;
    // A socket whose upgrade request passed the check and is still unread.
    void accept(QTcpSocket *socket);

    // Sends the event to the account's sockets; the number of sockets it went to.
    int publish(const QString &accountId, const QString &sourceDeviceId, const QString &event,
                const QString &requestId);
    // The same for the sockets of the account's other pairings: the event tells what the
    // pairing that caused it did, and that one knows already.
    int publishExcept(const QString &accountId, const QString &deviceRecordId,
                      const QString &sourceDeviceId, const QString &event);
    // A screen-share room's event: to the account's sockets of the given devices (all of the
    // account's when none are given), with the attributes given besides the event's source and
    // with `data` as the message's data. The number of sockets it went to.
    int publishRoomEvent(const QString &accountId, const std::set<QString> &deviceIds,
                         const QString &sourceDeviceId, QJsonObject attributes,
                         const QString &data);
    // The sockets of a removed pairing end with it.
    void closeDevice(const QString &deviceRecordId);
    void closeAll();
    int connectionCount() const { return int(m_clients.size()); }

Q_SIGNALS:
    // The last socket of a device of the account closed: the device is gone until it opens
    // another one.
    void deviceLeft(const QString &accountId, const QString &deviceId);

private:
    struct Client
    {
        QWebSocket *socket;
        UserIdentity identity;
    };

    int send(const QString &accountId, const QString &skippedDeviceRecordId,
             const QString &sourceDeviceId, const QString &event, const QString &requestId);
    void onNewConnection();
    void remove(QWebSocket *socket);

    Cloud &m_cloud;
    QByteArray m_ownOrigin;
    QWebSocketServer m_server;
    std::vector<Client> m_clients;
};

} // namespace localcloud
