#pragma once

// The broker over the room requests, with the tablet's messages coming in as the account's
// push events.

#include "screenshare_core/broker.h"
#include "screenshare_core/roombroker.h"
#include "screenshare_core/timekeeper.h"

#include <memory>

namespace http {
class Client;
}

namespace screenshare {

class UserInfoProvider;

class RestBroker : public Broker
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds KeepAliveInterval {30000};

    RestBroker(std::unique_ptr<http::Client> client, std::shared_ptr<Timekeeper> timekeeper,
               const UserInfoProvider *userInfoProvider, const QString &deviceId);
    ~RestBroker() override;

    bool initialize() override { return true; }
    void connectToServer(const QString &userName) override;
    void leaveRoom() override;
    void roomNotification(const QJsonObject &notification) override;
    void lookForActiveRoom() override { joinActiveRoom(false); }
    void joinActiveRoom() override { joinActiveRoom(true); }
    void sendCreateRoom(const QString &unused) override;
    void sendRequestOffer(const QString &roomId) override;
    void checkRoom(const QString &roomId) override;
    void sendDirect(const QString &targetClientId, const QJsonObject &payload) override;
    void sendWebrtc(const QString &targetClientId, const QJsonObject &payload) override;
    bool isConnected() override { return true; }
    QString deviceId() override { return m_deviceId; }
    QString roomId() override { return m_roomId; }
    void clearRoomId() override { m_roomId.clear(); }
    void setRoomId(const QString &roomId) override { m_roomId = roomId; }

    void forwardMessageReceived(const QString &sender, const QJsonObject &message);

private:
    void joinActiveRoom(bool report);
    void startKeepAlive();
    // The join or create reply's room and configuration; false when it names no room.
    bool takeRoom(const QJsonObject &reply, QJsonObject &config);

    const UserInfoProvider *m_userInfoProvider;
    bool m_roomCreationRequested = false;
    QString m_deviceId;
    std::shared_ptr<Timekeeper> m_timekeeper;
    QString m_roomId;
    std::unique_ptr<RoomBroker> m_roomBroker;
};

// The JSON object in a push event's data (base64url JSON); empty when it holds none.
QJsonObject decodeEventData(const QString &data);

} // namespace screenshare
