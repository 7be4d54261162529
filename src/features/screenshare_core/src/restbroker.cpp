#include "screenshare_core/restbroker.h"

#include "screenshare-log.h"
#include "screenshare_core/format.h"
#include "screenshare_core/userinfoprovider.h"

#include <http/client.h>
#include <http/reply.h>
#include <pestd/assert.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace screenshare::detail;

namespace screenshare {

namespace {

constexpr std::string_view kBasePath = "/screenshare/v1";

// What a log line may show of a room reply: never the ICE servers' names and credentials.
std::string roomSummary(const QJsonObject &reply)
{
    const QJsonValue servers = reply.value(QLatin1String("iceServers"));
    return fmt::format("room {:?} with {} ICE servers",
                       reply.value(QLatin1String("roomId")).toString(),
                       servers.isArray() ? servers.toArray().size() : 0);
}

} // namespace

QJsonObject decodeEventData(const QString &data)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        data.toUtf8(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    // Lenient: padding is optional, and a stray character falls back to Qt's forgiving decoder.
    const QByteArray bytes
        = decoded ? *decoded : QByteArray::fromBase64(data.toUtf8(), QByteArray::Base64UrlEncoding);
    return QJsonDocument::fromJson(bytes).object();
}

RestBroker::RestBroker(std::unique_ptr<http::Client> client, std::shared_ptr<Timekeeper> timekeeper,
                       const UserInfoProvider *userInfoProvider, const QString &deviceId)
    : m_userInfoProvider(userInfoProvider),
      m_deviceId(deviceId),
      m_timekeeper(std::move(timekeeper)),
      m_roomBroker(std::make_unique<RoomBroker>(std::move(client), kBasePath))
{
    PESTD_ASSERT(m_userInfoProvider != nullptr);
    LOG_DEBUG(lcBroker, "creating screenshare REST broker client with id {}",
              QStringLiteral("%1-%2").arg(m_userInfoProvider->userId(), m_deviceId));
}

RestBroker::~RestBroker() = default;

void RestBroker::connectToServer(const QString &)
{
    Q_EMIT connectedToServer();
}

void RestBroker::leaveRoom()
{
    if (!m_roomId.isEmpty())
        m_roomBroker->deleteRoom(m_roomId);
}

bool RestBroker::takeRoom(const QJsonObject &reply, QJsonObject &config)
{
    const QString roomId = reply.value(QLatin1String("roomId")).toString();
    // A reply without a usable room would send every later request to no room at all.
    if (!isRoomIdText(roomId)) {
        LOG_WARNING(lcBroker, "room reply without a room id");
        return false;
    }
    m_roomId = roomId;
    config = QJsonObject {{"ice_servers", reply.value(QLatin1String("iceServers"))}};
    return true;
}

void RestBroker::joinActiveRoom(bool report)
{
    LOG_DEBUG(lcBroker, "sendJoinActiveRoom");
    const auto failed = [this, report] {
        if (report)
            Q_EMIT roomNotFound(QStringLiteral("active"));
    };
    m_roomBroker->joinActiveRoom(
        [this, failed](const QJsonObject &reply) {
            LOG_INFO(lcBroker, "sendJoinActiveRoom response {}", roomSummary(reply));
            QJsonObject config;
            if (!takeRoom(reply, config)) {
                failed();
                return;
            }
            Q_EMIT roomJoined(m_roomId, config);
        },
        [failed](const http::Reply &) { failed(); });
}

void RestBroker::roomNotification(const QJsonObject &notification)
{
    const QJsonObject message = notification.value(QLatin1String("message")).toObject();
    const QJsonObject attributes = message.value(QLatin1String("attributes")).toObject();
    const QString kind = attributes.value(QLatin1String("event")).toString();
    const QJsonObject data = decodeEventData(message.value(QLatin1String("data")).toString());
    if (kind == u"ScreenshareRoomCreated") {
        Q_EMIT roomCreated(attributes.value(QLatin1String("roomId")).toString());
        joinActiveRoom(true);
    } else if (kind == u"ScreenshareMessage") {
        const QString sender = attributes.value(QLatin1String("sourceDeviceID")).toString();
        // The data carries descriptions and candidates: its type only.
        LOG_DEBUG(lcBroker,
                  "Handling received direct screenshare notification message from deviceId:{}, "
                  "data:{}",
                  sender, data.value(QLatin1String("type")).toString());
        const QJsonValue type = data.value(QLatin1String("type"));
        if (type == QJsonValue(QStringLiteral("request-offer")))
            Q_EMIT requestOffer(sender);
        else if (type.toString() == u"webtrc")
            Q_EMIT directWebrtc(sender, data.value(QLatin1String("payload")).toObject());
    }
}

void RestBroker::sendCreateRoom(const QString &)
{
    if (m_roomCreationRequested)
        return;
    m_roomCreationRequested = true;
    if (!m_roomId.isEmpty()) {
        LOG_DEBUG(lcBroker, "sendCreateRoom room already created {}", m_roomId);
        return;
    }
    LOG_DEBUG(lcBroker, "sendCreateRoom");
    m_roomBroker->createRoom(
        [this](const QJsonObject &reply) {
            LOG_INFO(lcBroker, "sendCreateRoom response {}", roomSummary(reply));
            QJsonObject config;
            if (!takeRoom(reply, config)) {
                Q_EMIT connectionFailed();
                return;
            }
            startKeepAlive();
            Q_EMIT roomJoined(m_roomId, config);
        },
        [this](const http::Reply &reply) {
            LOG_INFO(lcBroker, "sendCreateRoom error response {}", reply);
            Q_EMIT connectionFailed();
        });
}

void RestBroker::startKeepAlive()
{
    LOG_DEBUG(lcBroker, "startKeepAlive for room {}", m_roomId);
    m_timekeeper->schedule(KeepAliveInterval, [this] {
        // Nothing to keep alive once the room id is cleared.
        if (m_roomId.isEmpty())
            return;
        const QString roomId = m_roomId;
        m_roomBroker->keepAliveRoom(
            roomId,
            [roomId](const QJsonObject &) {
                LOG_DEBUG(lcBroker, "keepalive room successful {}", roomId);
            },
            [this, roomId](const http::Reply &reply) {
                LOG_DEBUG(lcBroker, "keepalive room failed {} {}", roomId, reply);
                Q_EMIT connectionRefused();
            });
    });
}

void RestBroker::sendRequestOffer(const QString &roomId)
{
    // A tablet that quit between its request and the person's answer took its room along:
    // nobody would offer, and the accepted request would end in silence at the negotiation's
    // time-out. The room in use that is gone is reported as the join reports one.
    const auto failed = [this, roomId](const http::Reply &reply) {
        if (!reply.hasStatus(404) || roomId != m_roomId)
            return;
        LOG_INFO(lcBroker, "the room {} asked for an offer is gone", roomId);
        Q_EMIT roomNotFound(QStringLiteral("offer"));
    };
    m_roomBroker->sendBroadcastMessage(roomId, QJsonObject {{"type", "request-offer"}}, failed);
}

void RestBroker::checkRoom(const QString &roomId)
{
    // Only a cloud that answers for the room and no longer knows it ends it: a lost
    // connection or a refusal of another kind says nothing about the tablet. The caller asked
    // after that room, held or not, and is told of it.
    m_roomBroker->getRoomInfo(roomId, {}, [this, roomId](const http::Reply &reply) {
        if (!reply.hasStatus(404))
            return;
        LOG_INFO(lcBroker, "the room {} has ended", roomId);
        Q_EMIT roomEnded(roomId);
    });
}

void RestBroker::sendDirect(const QString &targetClientId, const QJsonObject &payload)
{
    m_roomBroker->sendDirectMessage(m_roomId, targetClientId, payload, {});
}

void RestBroker::sendWebrtc(const QString &targetClientId, const QJsonObject &payload)
{
    m_roomBroker->sendDirectMessage(m_roomId, targetClientId,
                                    QJsonObject {{"type", "webtrc"}, {"payload", payload}}, {});
}

void RestBroker::forwardMessageReceived(const QString &sender, const QJsonObject &message)
{
    LOG_DEBUG(lcBroker, "forwarding message received {} {}", sender,
              message.value(QLatin1String("type")).toString());
    messageReceived(sender, QJsonDocument(message).toJson(QJsonDocument::Compact));
}

} // namespace screenshare
