#pragma once

// The REST client of the cloud's screen-share rooms: one authorised request per room
// operation, every one with a JSON body, each reply either a JSON object for the success
// callback or the failed reply for the failure callback.

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace http {
class Client;
class Reply;
enum class RequestMethod : int;
} // namespace http

namespace screenshare {

class RoomBroker
{
public:
    using Success = std::function<void(const QJsonObject &)>;
    using Failure = std::function<void(const http::Reply &)>;

    RoomBroker(std::unique_ptr<http::Client> client, std::string_view basePath);
    ~RoomBroker();

    void createRoom(Success success, Failure failure);
    void joinActiveRoom(Success success, Failure failure);
    void getRoomInfo(const QString &roomId, Success success, Failure failure = {});
    void joinRoom(const QString &roomId, Success success);
    void keepAliveRoom(const QString &roomId, Success success, Failure failure);
    void deleteRoom(const QString &roomId);
    void sendBroadcastMessage(const QString &roomId, const QJsonObject &message, Failure failure);
    void sendDirectMessage(const QString &roomId, const QString &targetClientId,
                           const QJsonObject &message, Failure failure);

private:
    void request(http::RequestMethod method, std::string_view endpoint,
                 std::optional<QJsonObject> body, Success success, Failure failure);
    static void handleReply(const http::Reply &reply, const Success &success,
                            const Failure &failure);
    // A room operation with an id that would not name one room: refused before any request.
    bool refuseRoomId(const QString &roomId, std::string_view operation) const;

    std::unique_ptr<http::Client> m_client;
    std::string m_basePath;
};

// Whether the text may stand as one path segment of a room request.
bool isRoomIdText(const QString &roomId);

} // namespace screenshare
