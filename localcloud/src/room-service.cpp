#include "room-service.h"

#include "localcloud-log.h"
#include "notification-hub.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace localcloud {

namespace {

constexpr QByteArrayView Base = "/screenshare/v1/rooms";

Reply roomNotFound()
{
    return problemReply(404, "screenshare/room-not-found", "Not found", "no such room");
}

Reply roomMethodNotAllowed(const char *allowed)
{
    Reply reply = problemReply(405, "method-not-allowed", "Method not allowed");
    reply.headers.emplace_back("Allow", allowed);
    return reply;
}

QString newRoomIdText()
{
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

} // namespace

bool isRoomToken(const QString &text)
{
    return !text.isEmpty() && text.size() <= 64
        && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                   || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
           });
}

RoomService::RoomService(Cloud &cloud, NotificationHub &hub) : m_cloud(cloud), m_hub(hub)
{
    m_leaving = QObject::connect(&hub, &NotificationHub::deviceLeft,
                                 [this](const QString &accountId, const QString &deviceId) {
                                     deviceLeft(accountId, deviceId);
                                 });
}

RoomService::~RoomService()
{
    QObject::disconnect(m_leaving);
}

void RoomService::deviceLeft(const QString &accountId, const QString &deviceId)
{
    const auto ended = std::erase_if(m_rooms, [&](const auto &entry) {
        return entry.second.accountId == accountId && entry.second.creator == deviceId;
    });
    if (ended > 0)
        LOG_DEBUG(lcLocalCloud, "{} screen-share rooms ended: their creator left", ended);
}

std::optional<Reply> RoomService::handle(const QHttpServerRequest &request, QByteArrayView path,
                                         const UserIdentity &identity)
{
    if (!path.startsWith(Base))
        return std::nullopt;
    dropExpired();
    const QByteArrayView rest = path.sliced(Base.size());
    const auto method = request.method();
    if (rest.isEmpty()) {
        if (method != QHttpServerRequest::Method::Post)
            return roomMethodNotAllowed("POST");
        return createRoom(identity);
    }
    if (rest == "/join-active") {
        if (method != QHttpServerRequest::Method::Post)
            return roomMethodNotAllowed("POST");
        return joinActive(identity);
    }
    if (!rest.startsWith("/"))
        return std::nullopt;
    // "/{id}" or "/{id}/{call}" with call one of join, keepalive, messages/broadcast,
    // messages/direct. An empty id ("/rooms//join") is no room.
    const QString tail = QString::fromUtf8(rest.sliced(1));
    const qsizetype slash = tail.indexOf(u'/');
    const QString roomId = slash < 0 ? tail : tail.left(slash);
    const QString call = slash < 0 ? QString() : tail.mid(slash + 1);
    if (!isRoomToken(roomId))
        return problemReply(400, "screenshare/invalid-room", "Bad request",
                            "the room id must be 1 to 64 letters, digits, '-' or '_'");
    return roomCall(request, roomId, call, identity);
}

void RoomService::dropExpired()
{
    const QDateTime now = m_cloud.now();
    std::erase_if(m_rooms, [&](const auto &entry) { return entry.second.expires <= now; });
}

QJsonObject RoomService::roomReply(const QString &roomId) const
{
    // Host candidates on this machine need no STUN or TURN server.
    return QJsonObject {{"roomId", roomId}, {"iceServers", QJsonArray {}}};
}

Reply RoomService::createRoom(const UserIdentity &identity)
{
    const auto owned = std::count_if(m_rooms.begin(), m_rooms.end(), [&](const auto &entry) {
        return entry.second.accountId == identity.accountId;
    });
    if (owned >= MaxRoomsPerAccount)
        return problemReply(409, "screenshare/too-many-rooms", "Conflict",
                            "the account has its most rooms open: one ends when the device "
                            "that opened it leaves or after a while without a keep-alive");
    const QString roomId = newRoomIdText();
    const QDateTime now = m_cloud.now();
    m_rooms.emplace(roomId,
                    Room {identity.accountId,
                          identity.deviceId,
                          {identity.deviceId},
                          now,
                          now.addSecs(RoomLifetime.count())});
    m_hub.publishRoomEvent(identity.accountId, {}, identity.deviceId,
                           QJsonObject {{"event", "ScreenshareRoomCreated"}, {"roomId", roomId}},
                           {});
    LOG_DEBUG(lcLocalCloud, "screen-share room created");
    return jsonReply(roomReply(roomId));
}

Reply RoomService::joinActive(const UserIdentity &identity)
{
    Room *active = nullptr;
    QString activeId;
    for (auto &[id, room] : m_rooms) {
        if (room.accountId == identity.accountId && (!active || room.created > active->created)) {
            active = &room;
            activeId = id;
        }
    }
    if (!active)
        return roomNotFound();
    if (!active->members.contains(identity.deviceId)) {
        if (int(active->members.size()) >= MaxMembers)
            return problemReply(409, "screenshare/room-full", "Conflict", "the room is full");
        active->members.insert(identity.deviceId);
    }
    return jsonReply(roomReply(activeId));
}

Reply RoomService::roomCall(const QHttpServerRequest &request, const QString &roomId,
                            const QString &call, const UserIdentity &identity)
{
    const auto found = m_rooms.find(roomId);
    // Another account's room is no room of this one.
    if (found == m_rooms.end() || found->second.accountId != identity.accountId)
        return roomNotFound();
    Room &room = found->second;
    const auto method = request.method();
    if (call.isEmpty()) {
        if (method == QHttpServerRequest::Method::Get) {
            QJsonArray members;
            for (const QString &member : room.members)
                members.append(member);
            return jsonReply(QJsonObject {{"roomId", roomId}, {"members", members}});
        }
        if (method == QHttpServerRequest::Method::Delete) {
            if (!room.members.contains(identity.deviceId))
                return roomNotFound();
            m_rooms.erase(found);
            return jsonReply({});
        }
        return roomMethodNotAllowed("GET, DELETE");
    }
    if (method != QHttpServerRequest::Method::Post)
        return roomMethodNotAllowed("POST");
    if (call == u"join") {
        if (!room.members.contains(identity.deviceId)) {
            if (int(room.members.size()) >= MaxMembers)
                return problemReply(409, "screenshare/room-full", "Conflict", "the room is full");
            room.members.insert(identity.deviceId);
        }
        return jsonReply(roomReply(roomId));
    }
    if (!room.members.contains(identity.deviceId))
        return problemReply(403, "screenshare/not-a-member", "Forbidden",
                            "join the room before using it");
    if (call == u"keepalive") {
        room.expires = m_cloud.now().addSecs(RoomLifetime.count());
        return jsonReply({});
    }
    if (call == u"messages/broadcast")
        return message(request, room, roomId, false, identity);
    if (call == u"messages/direct")
        return message(request, room, roomId, true, identity);
    return roomNotFound();
}

Reply RoomService::message(const QHttpServerRequest &request, Room &room, const QString &roomId,
                           bool direct, const UserIdentity &identity)
{
    if (request.body().size() > MaxPayloadBytes)
        return problemReply(413, "screenshare/payload-too-large", "Payload too large");
    const QJsonDocument document = QJsonDocument::fromJson(request.body());
    const QJsonValue payload = document.object().value(QLatin1String("payload"));
    if (!document.isObject() || !payload.isObject())
        return problemReply(400, "request/invalid-field", "Bad request",
                            "'payload' must be a JSON object");
    std::set<QString> targets;
    if (direct) {
        const QString target = document.object().value(QLatin1String("targetClientId")).toString();
        if (!isRoomToken(target))
            return problemReply(400, "request/invalid-field", "Bad request",
                                "'targetClientId' must be a member's client id");
        if (!room.members.contains(target))
            return problemReply(404, "screenshare/no-such-member", "Not found",
                                "the target is not in the room");
        targets.insert(target);
    } else {
        targets = room.members;
        targets.erase(identity.deviceId);
    }
    const QByteArray data = QJsonDocument(payload.toObject())
                                .toJson(QJsonDocument::Compact)
                                .toBase64(QByteArray::Base64UrlEncoding);
    const int sent
        = m_hub.publishRoomEvent(identity.accountId, targets, identity.deviceId,
                                 QJsonObject {{"event", "ScreenshareMessage"}, {"roomId", roomId}},
                                 QString::fromLatin1(data));
    return jsonReply(QJsonObject {{"delivered", sent}});
}

} // namespace localcloud
