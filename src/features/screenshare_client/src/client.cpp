/*
 * Carries a session from the discovery of a room to its end. A joined room waits for the user's
 * answer, an accepted one is negotiated through the WebRTC manager, and the opened channel gets a
 * fresh protocol connection whose signals pass straight on to this object's own. From then on the
 * channel's bytes collect in a buffer and are parsed into the picture. m_state and m_connection
 * decide what the handlers may do, and they change at different moments: on an ordered end the
 * state falls to Stopped first, and the connection goes when the channel reports its closing.
 * Time-outs, protocol errors, the tablet's shutdown and a lost channel all end in
 * disconnectFromServer().
 */
#include "screenshare_client/client.h"

#include "client-log.h"

#include <screenshare_core/broker.h>
#include <screenshare_core/rfb-clientprotocol.h>
#include <screenshare_core/userinfoprovider.h>
#include <screenshare_core/worker.h>
#include <shared/enum-format.h>
#include <webrtc/webrtc.h>

#include <QDataStream>
#include <QIODevice>
#include <QTimerEvent>

#include <fmt/chrono.h>

#include <algorithm>
#include <chrono>

using namespace screenshare::detail;
using namespace std::chrono_literals;

namespace screenshare {

// The manager is created once and outlives each broker. It has to exist before onUserInfoChanged()
// runs at the end, because initBroker() connects to it. That last call picks up an account that
// was known already, for which no change signal need come.
Client::Client(const UserInfoProvider *userInfoProvider, const QString &clientId,
               std::unique_ptr<BrokerFactory> brokerFactory,
               std::unique_ptr<WebRtc::ManagerFactory> managerFactory)
    : m_userInfoProvider(userInfoProvider),
      m_brokerFactory(std::move(brokerFactory)),
      m_managerFactory(std::move(managerFactory)),
      m_clientId(clientId)
{
    LOG_DEBUG(lcClient, "ScreenShareClient::ScreenShareClient()");
    m_manager = m_managerFactory->create();
    connect(m_manager.get(), &WebRtc::Manager::channelOpened, this, &Client::onChannelOpened);
    connect(m_manager.get(), &WebRtc::Manager::logicError, this,
            [](const QString &error) { LOG_WARNING(lcClient, "WebRTC Logical error: {}", error); });
    connect(m_userInfoProvider, &UserInfoProvider::userInfoChanged, this,
            &Client::onUserInfoChanged);
    onUserInfoChanged();
}

Client::~Client()
{
    LOG_DEBUG(lcClient, "ScreenShareClient::~ScreenShareClient()");
    disconnectFromServer(QStringLiteral("Shutting down"));
    // The manager goes while this object is whole: deleting its channels reports them closed.
    m_manager.reset();
}

// Without both a user id and a token nothing happens, and a broker made earlier stays as it is.
// With both, each change signal replaces the broker, even if the values are the same as before.
void Client::onUserInfoChanged()
{
    const QString userId = m_userInfoProvider->userId();
    const bool initialise = !userId.isEmpty() && !m_userInfoProvider->authToken().isEmpty();
    LOG_DEBUG(lcClient, "user info changed: user {:?}, initialising the broker: {}", userId,
              initialise);
    if (initialise)
        initBroker(m_userInfoProvider->authToken());
}

// Replaces the broker and wires the new one. The connections need no undoing by hand: in each of
// them the broker is the sender, the receiver or the context object, so Qt drops them when it is
// deleted. That matters most for the manager's signalingData, since the manager lives on and would
// otherwise send a message once for each broker ever made.
void Client::initBroker(const QString &token)
{
    LOG_DEBUG(lcClient, "initialising the screen-share broker");
    if (m_broker) {
        m_broker->leaveRoom();
        m_broker.reset();
    }
    m_broker = m_brokerFactory->create(m_userInfoProvider, m_clientId);
    Broker *broker = m_broker.get();
    connect(this, &Client::roomNotification, broker, &Broker::roomNotification);
    connect(broker, &Broker::closeConnection, this, [this] { m_broker->leaveRoom(); });
    connect(broker, &Broker::connectedToServer, this, [this] { m_broker->lookForActiveRoom(); });
    connect(broker, &Broker::roomCreated, this, [this](const QString &) {
        if (m_state == ClientState::Active) {
            LOG_DEBUG(lcClient, "Client has an ongoing session - avoid new notification");
            return;
        }
        m_broker->lookForActiveRoom();
    });
    // Joining a room does not yet start the picture. Outside a running session nothing is
    // negotiated until the user accepts; the room id and configuration wait inside the accept
    // callback until then.
    connect(broker, &Broker::roomJoined, this,
            [this](const QString &roomId, const QJsonObject &webRtcConfig) {
                if (m_state == ClientState::Active) {
                    LOG_DEBUG(lcClient,
                              "Screen share v1 was already active, transitioning to v2 instead...");
                    startWebRtcNegotiation(roomId, webRtcConfig);
                    return;
                }
                requestConnectionApproval(
                    roomId,
                    [this, roomId, webRtcConfig] { startWebRtcNegotiation(roomId, webRtcConfig); },
                    [this] { screenShareDeclined(); });
            });
    // Each signalling message restarts the negotiation clock, so the time-out measures the silence
    // since the last message and not the length of the whole negotiation.
    connect(broker, &Broker::directWebrtc, this,
            [this](const QString &clientId, const QJsonObject &payload) {
                LOG_DEBUG(lcClient, "Processing direct WebRTC message in screenshare client...");
                m_negotiationStart = QDateTime::currentDateTimeUtc();
                m_manager->onSignalingMessage(clientId, payload);
            });
    connect(broker, &Broker::connectionFailed, this, &Client::connectionFailed);
    connect(broker, &Broker::roomNotFound, this, &Client::onRoomNotFound);
    connect(broker, &Broker::roomEnded, this, &Client::onRoomEnded);
    connect(this, &Client::stopped, broker, &Broker::clearRoomId);
    connect(m_manager.get(), &WebRtc::Manager::signalingData, broker,
            [this](const QString &id, const QJsonObject &json) { m_broker->sendWebrtc(id, json); });
    // A broker that fails to initialise is dropped. joinActiveRoom() and lookForActiveRoom() then
    // do nothing until a change of the user info creates another.
    if (broker->initialize()) {
        broker->connectToServer(token);
    } else {
        LOG_CRITICAL(lcClient, "Failed to initialize broker");
        m_broker.reset();
    }
}

void Client::joinActiveRoom()
{
    if (m_broker)
        m_broker->joinActiveRoom();
}

// Waiting for the user's answer does not change the state, so a reconnect during an unanswered
// request can look for a room again.
void Client::lookForActiveRoom()
{
    if (!m_broker || m_state != ClientState::Stopped) {
        LOG_DEBUG(lcClient, "push socket connected, no look for a room: {}", m_state);
        return;
    }
    LOG_DEBUG(lcClient, "push socket connected, looking for an active room");
    m_broker->lookForActiveRoom();
}

// m_approvalContext is the context object of both answer connections, so replacing it cuts them
// together. A second request therefore takes the place of the first, with its own answers, room id
// and a restarted timer, and one acceptance cannot start two negotiations.
void Client::requestConnectionApproval(const QString &roomId, std::function<void()> accept,
                                       std::function<void()> decline)
{
    m_approvalContext = std::make_unique<QObject>();
    // The request is closed before the answer is acted on, so a second answer finds nothing
    // connected.
    connect(this, &Client::connectionDeclined, m_approvalContext.get(), [this, decline] {
        endRequest();
        decline();
    });
    connect(this, &Client::connectionAccepted, m_approvalContext.get(), [this, accept] {
        endRequest();
        accept();
    });
    m_requestRoomId = roomId;
    m_requestTimer.start(kRequestCheckIntervalMs, Qt::CoarseTimer, this);
    Q_EMIT serverAvailableChanged();
}

void Client::endRequest()
{
    m_approvalContext = std::make_unique<QObject>();
    m_requestTimer.stop();
    m_requestRoomId.clear();
}

// The request timer runs exactly while a request waits, so an inactive timer means there is
// nothing to withdraw. The room id is compared as well: with a request open for room A, the end of
// room B changes nothing.
void Client::onRoomEnded(const QString &roomId)
{
    if (!m_requestTimer.isActive() || roomId != m_requestRoomId)
        return;
    LOG_INFO(lcClient, "the room {} of the unanswered request ended", roomId);
    // The answers are cut before any signal goes out, so a receiver that reacts by accepting can
    // no longer start a negotiation in the ended room.
    endRequest();
    disconnectFromServer(QStringLiteral("Room was not found"));
    Q_EMIT requestWithdrawn();
}

// Changes only the state and leaves the broker alone. The signal goes out even if the state was
// Stopped already.
void Client::screenShareDeclined()
{
    m_state = ClientState::Stopped;
    Q_EMIT clientStateChanged();
}

void Client::startWebRtcNegotiation(const QString &roomId, const QJsonObject &webRtcConfig)
{
    // The configuration is not logged: it holds the ICE servers' names and credentials.
    LOG_DEBUG(lcClient, "starting WebRTC negotiation in room {}", roomId);
    // The manager needs its configuration before the offer is requested, since the signalling
    // messages that follow go straight to it.
    initWebRTCManager(WebRtc::parse(webRtcConfig));
    negotitateRoom(roomId);
}

void Client::initWebRTCManager(const WebRtc::WebRtcConfig &config)
{
    LOG_DEBUG(lcClient, "Initializing webRTC manager...");
    m_manager->setConfig(config);
    LOG_DEBUG(lcClient, "WebRTC manager initialized.");
}

void Client::negotitateRoom(const QString &roomId)
{
    LOG_DEBUG(lcClient, "negotiating room {}", roomId);
    // Initialized means that a negotiation is under way; onChannelOpened() moves on to Active, and
    // disconnectFromServer() goes back to Stopped.
    m_state = ClientState::Initialized;
    m_negotiationTimer.start(kTimerIntervalMs, Qt::CoarseTimer, this);
    m_negotiationStart = QDateTime::currentDateTimeUtc();
    m_broker->sendRequestOffer(roomId);
    Q_EMIT clientStateChanged();
}

// An existing m_connection marks the one session allowed. A further channel with the same label is
// closed before any of its signals are connected, so its end cannot disturb the running session.
// Channels with other labels are left alone.
void Client::onChannelOpened(WebRtc::Channel *channel)
{
    if (channel->label() != u"screenshare")
        return;
    LOG_INFO(lcClient, "WebRTC channel opened for screenshare");
    if (m_connection) {
        LOG_WARNING(lcClient,
                    "Another connection is already established, disconnecting this low "
                    "level connection");
        m_manager->disconnect(channel);
        return;
    }
    connect(channel, &WebRtc::Channel::disconnected, this, &Client::onChannelClosed,
            Qt::UniqueConnection);
    connect(channel, &WebRtc::Channel::data, this, &Client::onChannelData, Qt::UniqueConnection);
    // Protocol state belongs to one channel, so each channel starts with a new object. The signal
    // connections made from it below vanish when it is deleted.
    m_connection = std::make_unique<Rfb::ServerConnectionData>();
    m_channel = channel;
    connect(m_connection.get(), &Rfb::ServerConnectionData::framebufferUpdated, this,
            &Client::framebufferUpdated);
    connect(m_connection.get(), &Rfb::ServerConnectionData::framebufferResized, this,
            &Client::framebufferResized);
    connect(m_connection.get(), &Rfb::ServerConnectionData::cursorUpdated, this,
            &Client::cursorUpdated);
    connect(m_connection.get(), &Rfb::ServerConnectionData::rotationChanged, this,
            &Client::rotationChanged);
    if (!m_pingTimer.isActive())
        m_pingTimer.start(kTimerIntervalMs, Qt::CoarseTimer, this);
    // Part of a message left over from an earlier channel would otherwise be read as the start of
    // this one's data.
    m_receiveBuffer.clear();
    QByteArray handshake;
    QDataStream out(&handshake, QIODevice::WriteOnly);
    Rfb::writeHandshake(out);
    channel->write(handshake);
    m_state = ClientState::Active;
    stopNegotiationTimer();
    LOG_INFO(lcClient, "WebRTC connection successfully established");
    Q_EMIT clientStateChanged();
    Q_EMIT connected(0);
}

// Data arrives in pieces that need not match messages, so it is gathered and parsed from the front
// until the parser asks for more. If a message of 10 bytes comes as 6 and 4, the first call ends
// with NeedMoreData and keeps the 6, and the second parses all 10. If two whole messages come
// together, the loop handles both in one call.
void Client::onChannelData(WebRtc::Channel *channel, QByteArray data)
{
    // Data after the channel-closed handler ran has no connection to go to.
    if (!m_connection)
        return;
    m_receiveBuffer.append(data);
    for (;;) {
        QByteArray reply;
        QDataStream out(&reply, QIODevice::WriteOnly);
        QDataStream in(m_receiveBuffer);
        const Rfb::ParseResult result
            = Rfb::parseMessage(*m_connection, m_receiveBuffer, in, out, m_framebuffer);
        // The reply goes out before the result is looked at, so what the parser wrote is sent even
        // when the message ends the session.
        channel->write(reply);
        switch (result) {
        case Rfb::ParseResult::Handled:
            // The stream's position tells how many bytes the message took. Only this case removes
            // any, so an incomplete message is read again from its first byte.
            m_receiveBuffer.remove(0, in.device()->pos());
            // A handler may have ended the session (a receiver of its signal stopped it).
            if (!m_connection)
                return;
            continue;
        case Rfb::ParseResult::Failed:
            LOG_DEBUG(lcClient, "We received an error in channel data reading. Disconnecting...");
            disconnectFromServer(QStringLiteral("Encountered an error"),
                                 DisconnectReason::ProtocolError);
            return;
        case Rfb::ParseResult::NeedMoreData:
            return;
        case Rfb::ParseResult::Shutdown:
            disconnectFromServer(QStringLiteral("Server is shutting down"),
                                 DisconnectReason::ServerShutdown);
            return;
        }
        return;
    }
}

// Runs when the channel fails and also from inside disconnectFromServer(). Connection and channel
// are cleared before the state is checked. After a failure, disconnectFromServer() then finds no
// channel to close again; during an ordered end, the Stopped state returns here and leaves the
// remaining steps to the caller.
void Client::onChannelClosed(WebRtc::Channel *)
{
    LOG_WARNING(lcClient, "WebRTC channel closed unexpectedly (client-side detection)");
    Q_EMIT disconnected(0);
    m_pingTimer.stop();
    m_receiveBuffer.clear();
    m_connection.reset();
    m_channel = nullptr;
    if (m_state == ClientState::Stopped) {
        LOG_INFO(lcClient,
                 "WebRTC channel closed but client already stopped, not triggering disconnect");
        return;
    }
    disconnectFromServer(QStringLiteral("WebRTC channel closed"), DisconnectReason::WebRtcFailure);
}

// A room id held by the broker means that a room in use is gone, so the session ends. Without one,
// only a search came back empty. roomNotFound() goes out in both cases.
void Client::onRoomNotFound(const QString &reason)
{
    LOG_DEBUG(lcClient, "Room not found: {}", reason);
    if (m_broker && !m_broker->roomId().isEmpty()) {
        LOG_DEBUG(lcClient, "Room in use was not found.");
        disconnectFromServer(QStringLiteral("Room was not found"));
    }
    Q_EMIT roomNotFound();
}

// May be called with no session running: the channel step is then skipped, but ended(),
// clientStateChanged() and stopped() still go out. The connection is not freed here but in
// onChannelClosed(), which needs m_state to be Stopped by then.
void Client::disconnectFromServer(const QString &reason, DisconnectReason code)
{
    LOG_DEBUG(lcClient,
              "ScreenShareClient disconnecting: {} (code: {}, hasConnection: {}, currentState: {})",
              reason, code, m_connection != nullptr, m_state);
    // Stopped first: the manager deletes the channel at once, and the channel's end, which
    // comes from inside that call, would otherwise be taken for the channel failing under a
    // running session and end it a second time as a WebRTC failure.
    m_state = ClientState::Stopped;
    Q_EMIT ended(code);
    if (m_connection && m_channel) {
        LOG_DEBUG(lcClient, "Disconnecting WebRTC channel");
        m_manager->disconnect(m_channel);
    }
    stopNegotiationTimer();
    Q_EMIT clientStateChanged();
    Q_EMIT stopped();
}

// An inactive QBasicTimer has the id 0, which no timer event carries, so a stopped timer matches
// nothing here.
void Client::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_pingTimer.timerId())
        handlePingTimerEvent(QDateTime::currentDateTimeUtc());
    else if (event->timerId() == m_negotiationTimer.timerId())
        handleNegotiationTimerEvent(QDateTime::currentDateTimeUtc());
    else if (event->timerId() == m_requestTimer.timerId() && m_broker)
        m_broker->checkRoom(m_requestRoomId);
}

// Ticks come about every 10 s, and the age is counted from the last signalling message. If that
// came 4 s after the start, the tick at 10 s sees 6 s and waits, and the tick at 20 s sees 16 s
// and ends the attempt.
void Client::handleNegotiationTimerEvent(const QDateTime &now)
{
    LOG_DEBUG(lcClient, "Handling negotiation timer event...");
    if (m_state == ClientState::Active || m_negotiationStart.isNull())
        return;
    if (m_negotiationStart.msecsTo(now) < kNegotiationTimeoutMs)
        return;
    disconnectFromServer(QStringLiteral("Negotiation timeout"),
                         DisconnectReason::NegotiationTimeout);
}

void Client::handlePingTimerEvent(const QDateTime &now)
{
    if (m_state != ClientState::Active)
        return;
    LOG_DEBUG(lcClient, "Handling V2 ping timer...");
    // Without a recorded ping there is no age to measure, so the tick does nothing and the timer
    // goes on at its present interval.
    if (!m_connection || m_connection->lastPing.isNull())
        return;
    const auto age = std::chrono::milliseconds(m_connection->lastPing.msecsTo(now));
    if (age >= std::chrono::milliseconds(kPingTimeoutMs)) {
        LOG_WARNING(lcClient, "ping timeout - last ping: {} (timeout: {})", age, 20s);
        disconnectFromServer(QStringLiteral("Ping timeout"), DisconnectReason::PingTimeout);
        return;
    }
    // A tick every interval would find a tablet that went silent just after one up to an
    // interval past the limit, its picture frozen meanwhile: the next tick comes when the
    // limit runs out, unless a ping comes first (it is then checked again).
    const qint64 untilLimit = kPingTimeoutMs - age.count();
    // With the last ping 15 s old, 5000 ms remain, so a precise timer is set for just that time.
    // With it 3 s old, 17000 ms remain and the usual 10 s tick comes early enough. Starting a
    // running timer replaces its interval.
    if (untilLimit < kTimerIntervalMs)
        m_pingTimer.start(int(std::max<qint64>(untilLimit, 1)), Qt::PreciseTimer, this);
    else
        m_pingTimer.start(kTimerIntervalMs, Qt::CoarseTimer, this);
}

// The start time is cleared along with the timer because handleNegotiationTimerEvent() can also be
// called directly and must then find nothing to time out.
void Client::stopNegotiationTimer()
{
    m_negotiationTimer.stop();
    m_negotiationStart = QDateTime();
}

} // namespace screenshare
