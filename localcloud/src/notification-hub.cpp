/*
 * Keeps the open notification sockets, each with the identity that its token gave, and sends JSON
 * events to the sockets of one account. checkUpgrade judges a request by its head alone; accept
 * passes the plain socket to the WebSocket server, whose signal leads to onNewConnection and from
 * there into m_clients. A listed socket leaves through remove once it reports its disconnection,
 * so closeDevice and closeAll only start the closing.
 */
#include "notification-hub.h"

#include "localcloud-log.h"
#include "routes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>

namespace localcloud {

NotificationHub::NotificationHub(Cloud &cloud, QObject *parent)
    : QObject(parent),
      m_cloud(cloud),
      // The gate has done TLS already: the server upgrades plain sockets.
      m_server(QStringLiteral("localcloud"), QWebSocketServer::NonSecureMode)
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &NotificationHub::onNewConnection);
}

NotificationHub::~NotificationHub()
{
    // The sockets are cut off from the hub first: a disconnected signal during the delete would
    // run remove, which erases from the list being walked here.
    for (const Client &client : m_clients) {
        client.socket->disconnect(this);
        delete client.socket;
    }
}

// Returns the refusal to send, or nullopt when the upgrade may go ahead. The path is judged before
// the method, so a wrong path gets 404 whatever its method.
std::optional<Reply> NotificationHub::checkUpgrade(const RequestHead &head) const
{
    if (!cloudcalls::match(cloudcalls::notifications, pathText(head.path)))
        return problemReply(404, "not-found", "Not found", "no WebSocket at this path");
    if (!isCall(cloudcalls::notifications, head))
        return methodNotAllowed(methodText(cloudcalls::notifications.method));
    // Another site's page would ride on the user's own token otherwise.
    if (const std::optional<QByteArray> origin = head.field("origin");
        origin && (head.fieldCount("origin") > 1 || *origin != m_ownOrigin)) {
        return problemReply(403, "notifications/foreign-origin", "Forbidden",
                            "sockets open from the service's own pages only");
    }
    // Two authorization fields are refused rather than one of them being picked. A missing field
    // goes on as an empty value and is left to authenticateUser.
    if (head.fieldCount("authorization") > 1)
        return failureReply(Failure::InvalidToken);
    const auto identity
        = m_cloud.authenticateUser(bearerToken(head.field("authorization").value_or(QByteArray())));
    if (!identity)
        return failureReply(identity.unwrap_error_as());
    return std::nullopt;
}

void NotificationHub::accept(QTcpSocket *socket)
{
    m_server.handleConnection(socket);
    // The upgrade request arrived before the WebSocket server listened to the socket.
    Q_EMIT socket->readyRead();
}

void NotificationHub::onNewConnection()
{
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setMaxAllowedIncomingFrameSize(MaxIncomingMessage);
        socket->setMaxAllowedIncomingMessageSize(MaxIncomingMessage);
        // The token may have expired, or its device gone, since the gate looked at it.
        const auto identity
            = m_cloud.authenticateUser(bearerToken(socket->request().rawHeader("Authorization")));
        if (!identity) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                          QStringLiteral("invalid token"));
            // This socket never enters m_clients and is not connected to remove, so it needs its
            // own deletion.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { remove(socket); });
        m_clients.push_back({socket, identity.unwrap_as()});
        LOG_INFO(lcLocalCloudNotifications, "notification socket of device {} open ({} in all)",
                 identity->deviceRecordId, m_clients.size());
    }
}

void NotificationHub::remove(QWebSocket *socket)
{
    const auto found
        = std::find_if(m_clients.begin(), m_clients.end(),
                       [socket](const Client &client) { return client.socket == socket; });
    // Deleted later, since this runs inside the socket's own disconnected signal.
    socket->deleteLater();
    if (found == m_clients.end())
        return;
    // A copy, because the erase below destroys the entry that found points to.
    const UserIdentity identity = found->identity;
    m_clients.erase(found);
    LOG_INFO(lcLocalCloudNotifications, "notification socket of device {} closed ({} left)",
             identity.deviceRecordId, m_clients.size());
    // A device may hold several sockets: with two open, the first to close emits nothing and the
    // second emits deviceLeft.
    const bool stillThere
        = std::any_of(m_clients.begin(), m_clients.end(), [&](const Client &client) {
              return client.identity.accountId == identity.accountId
                  && client.identity.deviceId == identity.deviceId;
          });
    if (!stillThere)
        Q_EMIT deviceLeft(identity.accountId, identity.deviceId);
}

int NotificationHub::publish(const QString &accountId, const QString &sourceDeviceId,
                             const QString &event, const QString &requestId)
{
    // No device is skipped, so the source device's own sockets get the event too.
    return send(accountId, {}, sourceDeviceId, event, requestId);
}

int NotificationHub::publishExcept(const QString &accountId, const QString &deviceRecordId,
                                   const QString &sourceDeviceId, const QString &event)
{
    return send(accountId, deviceRecordId, sourceDeviceId, event, {});
}

// Returns the number of sockets written to, not of devices: a device with two sockets counts
// twice. An empty skippedDeviceRecordId skips nobody.
int NotificationHub::send(const QString &accountId, const QString &skippedDeviceRecordId,
                          const QString &sourceDeviceId, const QString &event,
                          const QString &requestId)
{
    QJsonObject attributes {{"event", event}, {"sourceDeviceID", sourceDeviceId}};
    if (!requestId.isEmpty())
        attributes.insert("ID", requestId);
    const QJsonObject message {
        {"message",
         QJsonObject {{"attributes", attributes},
                      {"messageId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                      {"publishTime", m_cloud.now().toUTC().toString(Qt::ISODateWithMs)}}}};
    // Serialized once before the loop, so the receivers share one messageId and publishTime.
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    int sent = 0;
    for (const Client &client : m_clients) {
        if (client.identity.accountId == accountId
            && (skippedDeviceRecordId.isEmpty()
                || client.identity.deviceRecordId != skippedDeviceRecordId)) {
            client.socket->sendTextMessage(text);
            ++sent;
        }
    }
    LOG_DEBUG(lcLocalCloudNotifications, "event {} went to {} sockets", event, sent);
    return sent;
}

int NotificationHub::publishRoomEvent(const QString &accountId, const std::set<QString> &deviceIds,
                                      const QString &sourceDeviceId, QJsonObject attributes,
                                      const QString &data)
{
    // Replaces a sourceDeviceID that the caller's attributes may already hold.
    attributes.insert("sourceDeviceID", sourceDeviceId);
    const QJsonObject message {
        {"message",
         QJsonObject {{"attributes", attributes},
                      {"data", data},
                      {"messageId", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                      {"publishTime", m_cloud.now().toUTC().toString(Qt::ISODateWithMs)}}}};
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    int sent = 0;
    for (const Client &client : m_clients) {
        if (client.identity.accountId == accountId
            && (deviceIds.empty() || deviceIds.contains(client.identity.deviceId))) {
            client.socket->sendTextMessage(text);
            ++sent;
        }
    }
    return sent;
}

void NotificationHub::closeDevice(const QString &deviceRecordId)
{
    for (const Client &client : m_clients) {
        if (client.identity.deviceRecordId == deviceRecordId)
            client.socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                                 QStringLiteral("device removed"));
    }
}

void NotificationHub::closeAll()
{
    // The entries stay listed until their sockets report disconnected, so the event loop has to
    // keep running after this call.
    for (const Client &client : m_clients)
        client.socket->close(QWebSocketProtocol::CloseCodeGoingAway,
                             QStringLiteral("service stopping"));
}

} // namespace localcloud
