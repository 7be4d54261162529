/*
 * Turns room operations into HTTP requests in token mode and hands the outcome to the caller's
 * callbacks. An operation that takes a room id checks it first, then passes a method, an endpoint
 * and perhaps a body to request(), which prefixes the base path and sends. The reply comes back
 * through handleReply(), which runs the failure callback for an error reply and the success
 * callback otherwise; either may be empty. The two message operations wrap their payload in a JSON
 * object and report only failures.
 */
#include "screenshare_core/roombroker.h"

#include "screenshare-log.h"
#include "screenshare_core/format.h"

#include <http/client.h>
#include <http/reply.h>
#include <http/request.h>
#include <pestd/assert.h>
#include <shared/enum-format.h>

#include <QJsonDocument>

#include <algorithm>

using namespace screenshare::detail;

namespace screenshare {

bool isRoomIdText(const QString &roomId)
{
    // These characters are the ones a URL carries unescaped, so the callers join an id to the path
    // without encoding it; "a/b" is refused, since its slash would add a path segment. They are
    // all ASCII, so the limit of 128 characters is also 128 bytes after toStdString().
    return !roomId.isEmpty() && roomId.size() <= 128
        && std::all_of(roomId.begin(), roomId.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')
                   || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.' || c == u'~';
           });
}

RoomBroker::RoomBroker(std::unique_ptr<http::Client> client, std::string_view basePath)
    : m_client(std::move(client)), m_basePath(basePath)
{
    PESTD_ASSERT(m_client != nullptr);
    PESTD_ASSERT(!m_basePath.empty());
}

RoomBroker::~RoomBroker() = default;

// Returns true when the caller has to stop. Neither callback of the operation runs then, and the
// log line is the only sign.
bool RoomBroker::refuseRoomId(const QString &roomId, std::string_view operation) const
{
    if (isRoomIdText(roomId))
        return false;
    LOG_WARNING(lcRoomBroker, "{}: no valid room id, nothing sent", operation);
    return true;
}

void RoomBroker::createRoom(Success success, Failure failure)
{
    request(http::RequestMethod::Post, "/rooms", std::nullopt, std::move(success),
            std::move(failure));
}

void RoomBroker::joinActiveRoom(Success success, Failure failure)
{
    request(http::RequestMethod::Post, "/rooms/join-active", std::nullopt, std::move(success),
            std::move(failure));
}

void RoomBroker::getRoomInfo(const QString &roomId, Success success, Failure failure)
{
    if (refuseRoomId(roomId, "getRoomInfo"))
        return;
    request(http::RequestMethod::Get, "/rooms/" + roomId.toStdString(), std::nullopt,
            std::move(success), std::move(failure));
}

// Takes no failure callback: an error reply to a join is logged by handleReply() and goes no
// further.
void RoomBroker::joinRoom(const QString &roomId, Success success)
{
    if (refuseRoomId(roomId, "joinRoom"))
        return;
    request(http::RequestMethod::Post, "/rooms/" + roomId.toStdString() + "/join", std::nullopt,
            std::move(success), {});
}

void RoomBroker::keepAliveRoom(const QString &roomId, Success success, Failure failure)
{
    if (refuseRoomId(roomId, "keepAliveRoom"))
        return;
    request(http::RequestMethod::Post, "/rooms/" + roomId.toStdString() + "/keepalive",
            std::nullopt, std::move(success), std::move(failure));
}

void RoomBroker::deleteRoom(const QString &roomId)
{
    if (refuseRoomId(roomId, "deleteRoom"))
        return;
    request(http::RequestMethod::Delete, "/rooms/" + roomId.toStdString(), std::nullopt,
            [](const QJsonObject &) {}, {});
}

void RoomBroker::sendBroadcastMessage(const QString &roomId, const QJsonObject &message,
                                      Failure failure)
{
    if (refuseRoomId(roomId, "sendBroadcastMessage"))
        return;
    const QJsonObject body {{"payload", message}};
    LOG_DEBUG(lcRoomBroker, "posting broadcast message with wrapping {}", body);
    // The empty success makes handleReply() return before it parses a good reply.
    request(http::RequestMethod::Post, "/rooms/" + roomId.toStdString() + "/messages/broadcast",
            body, {}, std::move(failure));
}

void RoomBroker::sendDirectMessage(const QString &roomId, const QString &targetClientId,
                                   const QJsonObject &message, Failure failure)
{
    if (refuseRoomId(roomId, "sendDirectMessage"))
        return;
    const QJsonObject body {{"payload", message}, {"targetClientId", targetClientId}};
    LOG_DEBUG(lcRoomBroker, "posting direct message with wrapping {}", body);
    request(http::RequestMethod::Post, "/rooms/" + roomId.toStdString() + "/messages/direct", body,
            {}, std::move(failure));
}

void RoomBroker::request(http::RequestMethod method, std::string_view endpoint,
                         std::optional<QJsonObject> body, Success success, Failure failure)
{
    // The endpoint may view a temporary string of the caller, which lives only until this call
    // returns, so it is copied into the path here and not kept for the reply.
    const std::string path = m_basePath + std::string(endpoint);
    http::Request request = m_client->createRequest(method, path, http::AuthMode::Token);
    // A request without a body, a GET included, carries an empty JSON object.
    request.setJsonPayload(body.value_or(QJsonObject {}), QJsonDocument::Indented);
    LOG_DEBUG(lcRoomBroker, "sending request: {} {}", method, request.url().path());
    // The lambda owns both callbacks until the reply arrives. It captures no this, so
    // handleReply() has to stay static and free of member state.
    m_client->send(std::move(request),
                   [success = std::move(success), failure = std::move(failure)](
                       const http::Reply &reply) { handleReply(reply, success, failure); });
}

void RoomBroker::handleReply(const http::Reply &reply, const Success &success,
                             const Failure &failure)
{
    if (!reply.isSuccess()) {
        LOG_WARNING(lcRoomBroker, "error reply: {} - {}", reply.url().path(), reply);
        if (reply.errorBody())
            LOG_WARNING(lcRoomBroker, "{}", *reply.errorBody());
        if (failure)
            failure(reply);
        return;
    }
    if (!success)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.readAll(), &error);
    // A body that does not parse, such as an empty one, still counts as success: the callback gets
    // an empty object and must cope with absent keys.
    if (error.error != QJsonParseError::NoError) {
        LOG_DEBUG(lcRoomBroker, "no json parse in reply payload: {}", error.errorString());
        success(QJsonObject {});
        return;
    }
    // The body holds the room's ICE servers and their credentials: its size only.
    LOG_DEBUG(lcRoomBroker, "reply payload of {} bytes", document.toJson().size());
    // A document that holds an array also yields an empty object here.
    success(document.object());
}

} // namespace screenshare
