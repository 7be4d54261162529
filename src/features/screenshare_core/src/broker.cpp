/*
 * Turns one JSON signalling message into Qt signals. The top-level "type" picks the branch, and
 * for "broadcast" and "direct" a second "type" inside the payload decides whether anything is
 * emitted. Types that match no branch end without a signal. For the two room types setRoomId runs
 * before the signal, so a directly connected slot runs after that call.
 */
#include "screenshare_core/broker.h"

#include "screenshare-log.h"

#include <QJsonDocument>

using namespace screenshare::detail;

namespace screenshare {

Broker::~Broker() = default;

void Broker::messageReceived(const QString &sender, const QByteArray &message)
{
    // The message may carry descriptions, candidates or ICE credentials: its size only.
    LOG_DEBUG(lcBroker, "message received '{}' '{} bytes'", sender, message.size());
    const QJsonDocument document = QJsonDocument::fromJson(message);
    if (!document.isObject()) {
        LOG_WARNING(lcBroker, "received a message that is not a json object");
        return;
    }
    // Absent or differently typed fields read as empty strings or objects, so {"type":"broadcast"}
    // alone gets an empty payload, matches no inner type and emits nothing.
    const QJsonObject object = document.object();
    const QString type = object.value(QLatin1String("type")).toString();
    const QString roomId = object.value(QLatin1String("roomId")).toString();
    const QString clientId = object.value(QLatin1String("clientId")).toString();
    const QJsonObject payload = object.value(QLatin1String("payload")).toObject();
    if (type == u"room-created") {
        setRoomId(roomId);
        Q_EMIT roomCreated(roomId);
    } else if (type == u"room-joined") {
        setRoomId(roomId);
        Q_EMIT roomJoined(roomId, object.value(QLatin1String("iceServers")).toObject());
    } else if (type == u"broadcast") {
        if (payload.value(QLatin1String("type")) == QJsonValue(QStringLiteral("request-offer")))
            Q_EMIT requestOffer(clientId);
    } else if (type == u"direct") {
        if (payload.value(QLatin1String("type")).toString() == u"webtrc")
            Q_EMIT directWebrtc(clientId, payload.value(QLatin1String("payload")).toObject());
    } else if (type == u"room-not-found") {
        Q_EMIT roomNotFound(object.value(QLatin1String("message")).toString());
    }
}

} // namespace screenshare
