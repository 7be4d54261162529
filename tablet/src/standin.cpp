/*
 * Plays a tablet that shares its screen through the cloud. Control runs as a chain of asynchronous
 * steps: pairing yields a user token, the token opens the notification socket, and the connected
 * socket leads to a room. Pushed messages then drive the WebRTC manager, whose open channels
 * become viewers; a viewer gets frames only after its 12-byte handshake. The picture and rotation
 * are shared by all viewers, so commands change them once and send the change to everyone
 * streaming. Everything hangs on the event loop, and failures come out as status lines.
 */
#include "standin.h"

#include "frame-writer.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <utility>

namespace tablet {

namespace {

// The event travels as base64url-encoded JSON inside the push. Missing or malformed data gives an
// empty object, whose empty type matches no branch in onPush.
QJsonObject eventData(const QJsonObject &message)
{
    const QByteArray data = message.value("data").toString().toLatin1();
    return QJsonDocument::fromJson(QByteArray::fromBase64(data, QByteArray::Base64UrlEncoding))
        .object();
}

// "failed <what> <status>", and the reason the cloud's problem body gives.
QString failure(const QString &what, int status, const QByteArray &body)
{
    // Gives for example "failed room 503", with ": " and the detail after it if there is one.
    // simplified() folds line breaks into spaces, so that a status stays on one line.
    QString line = QStringLiteral("failed %1 %2").arg(what).arg(status);
    const QString detail = QJsonDocument::fromJson(body).object().value("detail").toString();
    if (!detail.isEmpty())
        line += QStringLiteral(": ") + detail.simplified();
    return line;
}

} // namespace

// Eight random bytes become 16 hex digits after the prefix, so separate starts practically never
// share an id.
QString newDeviceId()
{
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QStringLiteral("tablet-standin-")
        + QString::fromLatin1(
               QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

// All shapes scale with a twelfth of the width: at 1404 by 1872 the unit is 117, and the five
// lines stand at heights 1638, 1521, 1404, 1287 and 1170. The lower bound of 1 keeps shapes from
// vanishing when the width is under 12.
QImage defaultPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB16);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int unit = std::max(1, width / 12);
    painter.fillRect(unit, unit, unit * 4, unit * 3, QColor(0x20, 0x40, 0xc0));
    painter.fillRect(unit * 6, unit * 2, unit * 5, unit * 2, QColor(0xe0, 0x30, 0x30));
    painter.setBrush(QColor(0x20, 0xa0, 0x40));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(width / 2, height / 2), unit * 3, unit * 3);
    painter.setPen(QPen(Qt::black, std::max(1, unit / 6)));
    for (int i = 0; i < 5; ++i)
        painter.drawLine(unit, height - unit * (2 + i), width - unit, height - unit * (2 + i));
    // A corner mark shows which way up the picture stands.
    painter.fillRect(width - unit * 2, height - unit * 2, unit, unit, Qt::black);
    return picture;
}

// The picture is held as RGB16 from the start, so updateMessage need not convert it for each
// update. It is read from m_options, not from the moved-from parameter, so m_options must be
// declared before m_picture.
StandIn::StandIn(StandInOptions options, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_picture(m_options.picture.isNull()
                    ? defaultPicture(1404, 1872)
                    : m_options.picture.convertToFormat(QImage::Format_RGB16)),
      m_manager(WebRtc::makeDefaultManagerFactory()->create())
{
    m_manager->setLocalAddresses({QStringLiteral("127.0.0.1")});
    m_socket.setSslConfiguration(m_options.ssl);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &StandIn::onPush);
    connect(&m_socket, &QWebSocket::connected, this, &StandIn::createRoom);
    connect(m_manager.get(), &WebRtc::Manager::signalingData, this, &StandIn::sendSignalling);
    connect(m_manager.get(), &WebRtc::Manager::channelOpened, this, &StandIn::onChannelOpened);
    m_pings.setInterval(m_options.pingIntervalMs);
    connect(&m_pings, &QTimer::timeout, this, [this] { send(pingMessage()); });
    // Only the interval is set here; createRoom starts the timer once there is a room id to put in
    // the path.
    m_keepAlive.setInterval(30000);
    connect(&m_keepAlive, &QTimer::timeout, this, [this] {
        callCloud(cloudcalls::roomKeepAlive, {m_roomId.toStdString()}, "{}", m_userToken, {});
    });
}

StandIn::~StandIn()
{
    // The manager goes first, while the viewers and timers still exist: anything it signals on its
    // way out can still reach the slots here.
    m_manager.reset();
}

void StandIn::start()
{
    pair();
}

// Sends one request and returns at once; done runs later with the HTTP status and body. With no
// HTTP answer, as when the connection is refused, the status is 0, so a test against 200 catches
// that too. An empty done ignores the outcome. The body is not sent with a DELETE.
void StandIn::callCloud(const cloudcalls::Endpoint &call,
                        std::initializer_list<std::string_view> room, const QByteArray &body,
                        const QByteArray &token, std::function<void(int, QByteArray)> done)
{
    // Any other method would go out as a POST below.
    PESTD_ASSERT(call.method == cloudcalls::Method::Post
                     || call.method == cloudcalls::Method::Delete,
                 "{} is no POST or DELETE", call.name);
    QUrl url = m_options.cloud;
    url.setPath(QString::fromStdString(cloudcalls::path(call, room)));
    QNetworkRequest request(url);
    request.setSslConfiguration(m_options.ssl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = call.method == cloudcalls::Method::Delete
        ? m_network.deleteResource(request)
        : m_network.post(request, body);
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        reply->deleteLater();
        if (done)
            done(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                 reply->readAll());
    });
}

// Trades the one-time code for a device token, then that for a user token. Each reply body is the
// bare token on success and the problem text otherwise, which is why failure() is given the token
// variable. A failure at either step emits pairingFailed, and the socket is never opened.
void StandIn::pair()
{
    const QByteArray body = QJsonDocument(QJsonObject {{"code", m_options.code},
                                                       {"deviceDesc", "tablet-standin"},
                                                       {"deviceID", m_options.deviceId},
                                                       {"secret", ""}})
                                .toJson();
    callCloud(
        cloudcalls::pairDevice, {}, body, {}, [this](int status, const QByteArray &deviceToken) {
            if (status == 409) {
                // The cloud keeps the first pairing of an id; a person who named it reuses it only
                // after removing that pairing.
                Q_EMIT this->status(failure(QStringLiteral("pairing"), status, deviceToken)
                                    + QStringLiteral(" (device id %1: remove that device in the "
                                                     "cloud's page, or start without --device-id)")
                                          .arg(m_options.deviceId));
                Q_EMIT pairingFailed();
                return;
            }
            if (status != 200) {
                Q_EMIT this->status(failure(QStringLiteral("pairing"), status, deviceToken));
                Q_EMIT pairingFailed();
                return;
            }
            callCloud(cloudcalls::newUserToken, {}, {}, deviceToken,
                      [this](int status, const QByteArray &user) {
                          if (status != 200) {
                              Q_EMIT this->status(
                                  failure(QStringLiteral("user token"), status, user));
                              Q_EMIT pairingFailed();
                              return;
                          }
                          // Stored before openSocket, which sends it, as do the room calls that
                          // follow.
                          m_userToken = user;
                          Q_EMIT this->status(QStringLiteral("paired ") + m_options.deviceId);
                          openSocket();
                      });
        });
}

void StandIn::openSocket()
{
    QUrl url = m_options.cloud;
    // Host and port stay those of the cloud address; only scheme and path change.
    url.setScheme(QStringLiteral("wss"));
    url.setPath(QString::fromStdString(cloudcalls::path(cloudcalls::notifications)));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + m_userToken);
    m_socket.open(request);
}

// Runs when the socket has connected, so pushes can already arrive by the time the room exists. A
// failure here is only reported: unlike a failed pairing it does not emit pairingFailed.
void StandIn::createRoom()
{
    callCloud(cloudcalls::roomCreate, {}, "{}", m_userToken,
              [this](int status, const QByteArray &body) {
                  m_roomId = QJsonDocument::fromJson(body).object().value("roomId").toString();
                  if (status != 200 || m_roomId.isEmpty()) {
                      Q_EMIT this->status(failure(QStringLiteral("room"), status, body));
                      return;
                  }
                  m_keepAlive.start();
                  Q_EMIT this->status(QStringLiteral("room ") + m_roomId);
              });
}

// Does nothing without a room. The id is emptied before the request goes out, so a second
// "shutdown" sends no second delete, even while the first is unanswered.
void StandIn::closeRoom()
{
    if (m_roomId.isEmpty())
        return;
    m_keepAlive.stop();
    // The account has few rooms: a tablet that has ended its share leaves its room to the
    // next one at once rather than when the room expires.
    const QString roomId = std::exchange(m_roomId, QString());
    callCloud(cloudcalls::roomDelete, {roomId.toStdString()}, {}, m_userToken,
              [this](int status, const QByteArray &body) {
                  Q_EMIT this->status(status == 200
                                          ? QStringLiteral("room closed")
                                          : failure(QStringLiteral("room close"), status, body));
              });
}

// Unreadable text becomes empty objects and stops at the event test, as do events of other kinds.
// A desktop first asks for an offer; its later "webtrc" messages carry the signalling, handed to
// the manager under the sender's id.
void StandIn::onPush(const QString &text)
{
    const QJsonObject message
        = QJsonDocument::fromJson(text.toUtf8()).object().value("message").toObject();
    const QJsonObject attributes = message.value("attributes").toObject();
    if (attributes.value("event").toString() != u"ScreenshareMessage")
        return;
    const QString sender = attributes.value("sourceDeviceID").toString();
    const QJsonObject data = eventData(message);
    const QString type = data.value("type").toString();
    if (type == u"request-offer") {
        Q_EMIT status(QStringLiteral("offer requested"));
        m_manager->sendOffer(sender, QStringLiteral("screenshare"));
    } else if (type == u"webtrc") {
        m_manager->onSignalingMessage(sender, data.value("payload").toObject());
    }
}

// The way out of what onPush takes in: the inner object has the same type and payload keys. The
// reply is not looked at, so a lost message shows only as a channel that does not open.
void StandIn::sendSignalling(const QString &target, const QJsonObject &message)
{
    const QJsonObject body {{"payload", QJsonObject {{"type", "webtrc"}, {"payload", message}}},
                            {"targetClientId", target}};
    callCloud(cloudcalls::roomDirect, {m_roomId.toStdString()}, QJsonDocument(body).toJson(),
              m_userToken, {});
}

// The viewer starts with nothing received and not streaming, so send() passes over it until its
// handshake is in. If the peer is already gone, the desktop's name stays empty.
void StandIn::onChannelOpened(WebRtc::Channel *channel)
{
    const std::shared_ptr<WebRtc::Peer> peer = channel->peer().lock();
    m_viewers.push_back(Viewer {channel, peer ? peer->id() : QString(), {}, false});
    connect(channel, &WebRtc::Channel::data, this, &StandIn::onChannelData);
    connect(channel, &WebRtc::Channel::disconnected, this, &StandIn::onChannelClosed);
    Q_EMIT status(QStringLiteral("channel open"));
}

// The pointer leads into m_viewers and holds only until a viewer is added or removed. Null for a
// channel not on the list.
StandIn::Viewer *StandIn::viewerOf(WebRtc::Channel *channel)
{
    const auto found = std::find_if(m_viewers.begin(), m_viewers.end(),
                                    [channel](const Viewer &v) { return v.channel == channel; });
    return found == m_viewers.end() ? nullptr : &*found;
}

// The channel is only compared by address, not used. Pings stop with the last viewer, but room,
// picture and rotation stay for the next one.
void StandIn::onChannelClosed(WebRtc::Channel *channel)
{
    std::erase_if(m_viewers, [channel](const Viewer &v) { return v.channel == channel; });
    if (m_viewers.empty())
        m_pings.stop();
    Q_EMIT status(QStringLiteral("channel closed"));
}

void StandIn::onChannelData(WebRtc::Channel *channel, const QByteArray &bytes)
{
    Viewer *viewer = viewerOf(channel);
    if (!viewer || viewer->streaming)
        return;
    viewer->received += bytes;
    // The handshake may come in pieces: after 5 bytes nothing happens, after 7 more it is checked.
    if (viewer->received.size() < 12)
        return;
    // A viewer with a wrong handshake stays listed but never streams: the same first 12 bytes are
    // tested again whenever more data comes.
    if (!isClientHandshake(viewer->received.left(12))) {
        Q_EMIT status(QStringLiteral("failed handshake"));
        return;
    }
    // From here on, incoming data is ignored and send() includes this viewer. The handshake
    // message goes first, as it gives the size of the screen that the update fills.
    viewer->streaming = true;
    // A desktop that comes later sees the screen as it stands, turned as it is.
    sendTo(*viewer, handshakeMessage(2, m_picture.width(), m_picture.height()));
    sendTo(*viewer, rotationMessage(m_rotation));
    sendTo(*viewer, updateMessage(m_picture, {m_picture.rect()}));
    sendTo(*viewer, pingMessage());
    // One timer serves all viewers, and starting it again would put off the next ping for those
    // already streaming.
    if (!m_pings.isActive())
        m_pings.start();
    Q_EMIT status(QStringLiteral("streaming to ") + viewer->desktop);
}

void StandIn::send(const QByteArray &bytes)
{
    for (const Viewer &viewer : m_viewers) {
        if (viewer.streaming)
            sendTo(viewer, bytes);
    }
}

// A failed write is reported, but the viewer stays until its channel signals disconnection.
void StandIn::sendTo(const Viewer &viewer, const QByteArray &bytes)
{
    if (!viewer.channel->write(bytes))
        Q_EMIT status(QStringLiteral("failed write"));
}

// Repaints one fixed block, orange on odd calls and purple on even ones, so that each call really
// alters pixels. At a width of 1404 the block is 468 by 234 at (117, 702), reported as "sent 117
// 702 468 234". Only the block is sent, but m_picture keeps it for viewers that come later.
void StandIn::changePicture()
{
    ++m_changes;
    const int unit = std::max(1, m_picture.width() / 12);
    const QRect rect(unit, unit * 6, unit * 4, unit * 2);
    QPainter painter(&m_picture);
    painter.fillRect(rect, m_changes % 2 ? QColor(0xf0, 0xb0, 0x00) : QColor(0x80, 0x00, 0x80));
    painter.end();
    send(updateMessage(m_picture, {rect}));
    Q_EMIT status(QStringLiteral("sent %1 %2 %3 %4")
                      .arg(rect.x())
                      .arg(rect.y())
                      .arg(rect.width())
                      .arg(rect.height()));
}

// False means an unknown verb or a wrong number of words, as for "rotate" alone; a blank line
// counts as handled. Numbers that do not parse become 0.
bool StandIn::command(const QString &line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    const QString &verb = words.first();
    if (verb == u"change") {
        changePicture();
    } else if (verb == u"rotate" && words.size() == 2) {
        // Kept for later viewers, who get it after the handshake. The picture itself is not
        // turned; only the angle is sent.
        m_rotation = words.at(1).toInt();
        send(rotationMessage(m_rotation));
    } else if (verb == u"cursor" && words.size() == 3) {
        // Unlike the rotation, the position is not kept, so a later viewer does not get it.
        send(cursorMessage(words.at(1).toInt(), words.at(2).toInt()));
    } else if (verb == u"stop-pings") {
        // Holds until the next handshake, which starts the timer again.
        m_pings.stop();
    } else if (verb == u"ping") {
        send(pingMessage());
        Q_EMIT status(QStringLiteral("sent ping"));
    } else if (verb == u"shutdown") {
        // Tells the viewers and gives up the room, but leaves their channels open; "close" ends
        // those.
        send(shutdownMessage());
        closeRoom();
    } else if (verb == u"close") {
        // Disconnecting deletes the channel, whose end takes it off the list.
        std::vector<WebRtc::Channel *> channels;
        // The pointers are copied first because onChannelClosed erases from m_viewers, which would
        // break a loop running over it.
        for (const Viewer &viewer : m_viewers)
            channels.push_back(viewer.channel);
        for (WebRtc::Channel *channel : channels)
            m_manager->disconnect(channel);
    } else {
        return false;
    }
    return true;
}

} // namespace tablet
