#pragma once

// The screen-share rooms of each account, under "/screenshare/v1": the sharing device creates
// a room and keeps it alive, other devices of the account join the active one, and messages
// between members go out as push events ("ScreenshareMessage", the payload as base64url JSON
// in "data", the sender as "sourceDeviceID"). A member is known by the device id it paired
// with, taken from its token: nobody can post as another. Rooms live in memory only; a room
// without a keep-alive for RoomLifetime is gone, and so is one whose creator left (closed its
// last notification socket): nobody else in it can share, and a tablet that ends a share by
// going away must not hold one of the account's rooms until it expires.

#include "cloud.h"
#include "problem.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaObject>
#include <QString>

#include <chrono>
#include <map>
#include <optional>
#include <set>

class QHttpServerRequest;

namespace localcloud {

class NotificationHub;

class RoomService
{
public:
    static constexpr std::chrono::seconds RoomLifetime {90};
    static constexpr int MaxRoomsPerAccount = 4;
    static constexpr int MaxMembers = 8;
    // Descriptions and candidates are a few kilobytes; nothing else travels here.
    static constexpr qsizetype MaxPayloadBytes = 64 * 1024;

    RoomService(Cloud &cloud, NotificationHub &hub);
    ~RoomService();
    RoomService(const RoomService &) = delete;
    RoomService &operator=(const RoomService &) = delete;

    // None when the path is none of the room calls.
    std::optional<Reply> handle(const QHttpServerRequest &request, QByteArrayView path,
                                const UserIdentity &identity);

private:
    struct Room
    {
        QString accountId;
        QString creator;
        std::set<QString> members;
        QDateTime created;
        QDateTime expires;
    };

    // A path below a room id that names none of the calls on a room.
    std::optional<Reply> unknownCall(const QHttpServerRequest &request, QByteArrayView path,
                                     const UserIdentity &identity);
    // The room of that id when it is the account's.
    Room *accountRoom(const QString &roomId, const UserIdentity &identity);
    Reply createRoom(const UserIdentity &identity);
    Reply joinActive(const UserIdentity &identity);
    static Reply roomInfo(const QString &roomId, const Room &room);
    Reply deleteRoom(const QString &roomId, const Room &room, const UserIdentity &identity);
    Reply joinRoom(const QString &roomId, Room &room, const UserIdentity &identity);
    Reply keepAlive(Room &room, const UserIdentity &identity);
    Reply message(const QHttpServerRequest &request, Room &room, const QString &roomId, bool direct,
                  const UserIdentity &identity);
    QJsonObject roomReply(const QString &roomId) const;
    void dropExpired();
    void deviceLeft(const QString &accountId, const QString &deviceId);

    Cloud &m_cloud;
    NotificationHub &m_hub;
    std::map<QString, Room> m_rooms;
    QMetaObject::Connection m_leaving;
};

// A room id or client id as the rooms use them: 1 to 64 letters, digits, '-' and '_'.
bool isRoomToken(const QString &text);

} // namespace localcloud
