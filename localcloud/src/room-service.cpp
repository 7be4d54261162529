/*
 * Answers the calls on screen-share rooms and keeps the rooms in one map, m_rooms, by room id. A
 * request enters through handle, which drops expired rooms, matches the path, looks up the room
 * when the path names one, and then runs the handler for the method; the handlers take that lookup
 * as done. Rooms leave the map by expiry, by a delete call, or when the hub reports that their
 * creator left. Events go out through the hub, which is given the account, the targets and the
 * sender. The code takes no lock, so requests and the hub's signal must not reach m_rooms at the
 * same time.
 */
#include "room-service.h"

#include "localcloud-log.h"
#include "notification-hub.h"
#include "routes.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <algorithm>

namespace localcloud {

namespace {

// One answer for a room that does not exist, a room of another account and an unknown call below a
// room, so that the caller cannot tell which it was.
Reply roomNotFound()
{
    return problemReply(404, "screenshare/room-not-found", "Not found", "no such room");
}

Reply invalidRoomId()
{
    return problemReply(400, "screenshare/invalid-room", "Bad request",
                        "the room id must be 1 to 64 letters, digits, '-' or '_'");
}

Reply notAMember()
{
    return problemReply(403, "screenshare/not-a-member", "Forbidden",
                        "join the room before using it");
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
    // The empty text needs its own test, as all_of passes it. The ranges are ASCII on purpose:
    // QChar::isLetter would let in other alphabets.
    return !text.isEmpty() && text.size() <= 64
        && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                   || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
           });
}

RoomService::RoomService(Cloud &cloud, NotificationHub &hub) : m_cloud(cloud), m_hub(hub)
{
    // The lambda holds this, and the connection names no receiver whose end would cut it. So its
    // handle is kept for the destructor to disconnect; otherwise a later signal would reach a
    // destroyed service.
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
    // Both ids must match, so a device id counts within its account only. A device that merely
    // joined ends nothing by leaving, and stays in members.
    const auto ended = std::erase_if(m_rooms, [&](const auto &entry) {
        return entry.second.accountId == accountId && entry.second.creator == deviceId;
    });
    if (ended > 0)
        LOG_DEBUG(lcLocalCloud, "{} screen-share rooms ended: their creator left", ended);
}

std::optional<Reply> RoomService::handle(const QHttpServerRequest &request, QByteArrayView path,
                                         const UserIdentity &identity)
{
    if (!path.startsWith(callPath(cloudcalls::roomCreate)))
        return std::nullopt;
    // Comes before any lookup, so that neither accountRoom, joinActive nor the limit in createRoom
    // sees a room past its time.
    dropExpired();
    // A call on a room finds it first; the room is null for the others.
    struct Call
    {
        RoomService &rooms;
        const QHttpServerRequest &request;
        const UserIdentity &identity;
        const QString &roomId;
        Room *room;
    };
    using Handler = Reply (*)(const Call &);
    // RouteMatch keeps a reference to this table, which outlives it by being static. The handlers
    // are plain function pointers, so their lambdas cannot capture and get what they need through
    // Call.
    static constexpr auto routes = std::to_array<Route<Handler>>({
        {&cloudcalls::roomCreate,
         [](const Call &call) { return call.rooms.createRoom(call.identity); }},
        {&cloudcalls::roomJoinActive,
         [](const Call &call) { return call.rooms.joinActive(call.identity); }},
        {&cloudcalls::roomInfo, [](const Call &call) { return roomInfo(call.roomId, *call.room); }},
        {&cloudcalls::roomDelete,
         [](const Call &call) {
             return call.rooms.deleteRoom(call.roomId, *call.room, call.identity);
         }},
        {&cloudcalls::roomJoin,
         [](const Call &call) {
             return call.rooms.joinRoom(call.roomId, *call.room, call.identity);
         }},
        {&cloudcalls::roomKeepAlive,
         [](const Call &call) { return call.rooms.keepAlive(*call.room, call.identity); }},
        {&cloudcalls::roomBroadcast,
         [](const Call &call) {
             return call.rooms.message(call.request, *call.room, call.roomId, false, call.identity);
         }},
        {&cloudcalls::roomDirect,
         [](const Call &call) {
             return call.rooms.message(call.request, *call.room, call.roomId, true, call.identity);
         }},
    });
    const RouteMatch found(routes, path);
    if (!found)
        return unknownCall(request, path, identity);
    QString roomId;
    Room *room = nullptr;
    // Handlers that dereference call.room rely on this block: their paths carry a room id, and a
    // null room returns before a handler runs.
    if (found.argumentCount() > 0) {
        roomId = QString::fromUtf8(found.argument(0));
        if (!isRoomToken(roomId))
            return invalidRoomId();
        room = accountRoom(roomId, identity);
        if (!room)
            return roomNotFound();
    }
    const Route<Handler> *route = found.find(request.method());
    if (!route)
        return found.methodNotAllowed();
    return route->handler({*this, request, identity, roomId, room});
}

std::optional<Reply> RoomService::unknownCall(const QHttpServerRequest &request,
                                              QByteArrayView path, const UserIdentity &identity)
{
    // A path below a room id that names none of the room's calls is refused as those calls
    // refuse: for its room id, then for its room, then for a method other than theirs.
    const QByteArrayView base = callPath(cloudcalls::roomCreate);
    if (!path.sliced(base.size()).startsWith("/"))
        return std::nullopt;
    const QByteArrayView tail = path.sliced(base.size() + 1);
    const qsizetype slash = tail.indexOf('/');
    // For the tail "abc/other" the slash is at 3 and the id is "abc". Without a slash the whole
    // tail is the id, and an empty tail is refused as an invalid id.
    const QString roomId = QString::fromUtf8(slash < 0 ? tail : tail.first(slash));
    if (!isRoomToken(roomId))
        return invalidRoomId();
    if (!accountRoom(roomId, identity))
        return roomNotFound();
    if (callMethod(request.method()) != cloudcalls::roomJoin.method)
        return methodNotAllowed(methodText(cloudcalls::roomJoin.method));
    return roomNotFound();
}

void RoomService::dropExpired()
{
    const QDateTime now = m_cloud.now();
    // The end is exclusive: a room that expires at 12:00:00 is gone at 12:00:00 sharp.
    std::erase_if(m_rooms, [&](const auto &entry) { return entry.second.expires <= now; });
}

QJsonObject RoomService::roomReply(const QString &roomId) const
{
    // Host candidates on this machine need no STUN or TURN server.
    return QJsonObject {{"roomId", roomId}, {"iceServers", QJsonArray {}}};
}

Reply RoomService::createRoom(const UserIdentity &identity)
{
    // Counts by account, not by device. handle has dropped the expired rooms already, so with
    // three left a fourth opens, and with four the call is refused.
    const auto owned = std::count_if(m_rooms.begin(), m_rooms.end(), [&](const auto &entry) {
        return entry.second.accountId == identity.accountId;
    });
    if (owned >= MaxRoomsPerAccount)
        return problemReply(409, "screenshare/too-many-rooms", "Conflict",
                            "the account has its most rooms open: one ends when the device "
                            "that opened it leaves or after a while without a keep-alive");
    const QString roomId = newRoomIdText();
    const QDateTime now = m_cloud.now();
    // The creator is a member from the start, so it passes the membership checks of keepAlive,
    // message and deleteRoom without joining.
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
        // The latest room wins; the strict comparison keeps the first in id order when two were
        // created at the same moment.
        if (room.accountId == identity.accountId && (!active || room.created > active->created)) {
            active = &room;
            activeId = id;
        }
    }
    if (!active)
        return roomNotFound();
    // A member that joins again gets the same answer even when the room is full, and takes no
    // second place. Joining does not move the expiry.
    if (!active->members.contains(identity.deviceId)) {
        if (int(active->members.size()) >= MaxMembers)
            return problemReply(409, "screenshare/room-full", "Conflict", "the room is full");
        active->members.insert(identity.deviceId);
    }
    return jsonReply(roomReply(activeId));
}

RoomService::Room *RoomService::accountRoom(const QString &roomId, const UserIdentity &identity)
{
    const auto found = m_rooms.find(roomId);
    // Another account's room is no room of this one.
    if (found == m_rooms.end() || found->second.accountId != identity.accountId)
        return nullptr;
    return &found->second;
}

Reply RoomService::roomInfo(const QString &roomId, const Room &room)
{
    QJsonArray members;
    for (const QString &member : room.members)
        members.append(member);
    return jsonReply(QJsonObject {{"roomId", roomId}, {"members", members}});
}

Reply RoomService::deleteRoom(const QString &roomId, const Room &room, const UserIdentity &identity)
{
    // Any member may delete the room, not just its creator. Others get a 404 here, unlike the 403
    // of keepAlive and message.
    if (!room.members.contains(identity.deviceId))
        return roomNotFound();
    // Destroys the element that room refers to, so room must not be used from here on. roomId
    // stays valid: it is handle's own string, not the map's key.
    m_rooms.erase(roomId);
    return jsonReply({});
}

Reply RoomService::joinRoom(const QString &roomId, Room &room, const UserIdentity &identity)
{
    if (!room.members.contains(identity.deviceId)) {
        if (int(room.members.size()) >= MaxMembers)
            return problemReply(409, "screenshare/room-full", "Conflict", "the room is full");
        room.members.insert(identity.deviceId);
    }
    return jsonReply(roomReply(roomId));
}

Reply RoomService::keepAlive(Room &room, const UserIdentity &identity)
{
    if (!room.members.contains(identity.deviceId))
        return notAMember();
    // Counted from now, not from the old expiry: a room created at second 0 and kept alive at 60
    // lasts until 150.
    room.expires = m_cloud.now().addSecs(RoomLifetime.count());
    return jsonReply({});
}

Reply RoomService::message(const QHttpServerRequest &request, Room &room, const QString &roomId,
                           bool direct, const UserIdentity &identity)
{
    if (!room.members.contains(identity.deviceId))
        return notAMember();
    // Tested before parsing, so that an oversized body costs no JSON work. The limit is on the
    // whole body, not the payload alone, and exactly 65536 bytes still pass.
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
    // Written anew from the parsed object, so blanks between the tokens of the sender's JSON do
    // not travel; an empty payload, {}, becomes "e30=".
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
