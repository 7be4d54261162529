#pragma once

// The screen-share session: turns the tablet's room into a live picture. It follows the
// account, joins the room the tablet opens, asks the user before a new session, negotiates
// WebRTC, runs the framebuffer protocol on the "screenshare" channel, and ends the session on
// the tablet's shutdown, time-outs and errors. Lives on the "ScreenShare" thread.

#include <screenshare_core/rfb-connection.h>

#include <QBasicTimer>
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace WebRtc {
class Channel;
class Manager;
class ManagerFactory;
struct WebRtcConfig;
} // namespace WebRtc

namespace screenshare {

class Broker;
class BrokerFactory;
class UserInfoProvider;

class Client : public QObject
{
    Q_OBJECT
public:
    enum class ClientState : std::uint8_t { Initialized = 0, Active = 1, Stopped = 2 };
    Q_ENUM(ClientState)
    enum class DisconnectReason : std::uint8_t {
        UserInitiated = 0,
        ServerShutdown = 1,
        PingTimeout = 2,
        NegotiationTimeout = 3,
        ProtocolError = 4,
        WebRtcFailure = 5,
    };
    Q_ENUM(DisconnectReason)

    static constexpr int kNegotiationTimeoutMs = 10000;
    static constexpr int kPingTimeoutMs = 20000;
    static constexpr int kTimerIntervalMs = 10000;
    // How often the room of an unanswered request is asked after: the tablet that quits
    // meanwhile takes its room along, and nothing else tells of it.
    static constexpr int kRequestCheckIntervalMs = 3000;

    Client(const UserInfoProvider *userInfoProvider, const QString &clientId,
           std::unique_ptr<BrokerFactory> brokerFactory,
           std::unique_ptr<WebRtc::ManagerFactory> managerFactory);
    ~Client() override;

    void disconnectFromServer(const QString &reason,
                              DisconnectReason code = DisconnectReason::UserInitiated);
    void joinActiveRoom();

    ClientState state() const { return m_state; }
    QImage framebuffer() const { return m_framebuffer; }

    // For the time-out checks: what a tick does at a given moment.
    void handleNegotiationTimerEvent(const QDateTime &now);
    void handlePingTimerEvent(const QDateTime &now);
    Broker *broker() const { return m_broker.get(); }
    WebRtc::Manager *manager() const { return m_manager.get(); }

Q_SIGNALS:
    void connectionAccepted();
    void connectionDeclined();
    void connected(int clientId);
    void disconnected(int clientId);
    void roomNotification(QJsonObject notification);
    void stopped();
    void framebufferUpdated(QRect updateRect);
    void framebufferResized();
    void cursorUpdated(QPoint point);
    void serverAvailableChanged();
    void rotationChanged(int rotation);
    void clientStateChanged();
    void connectionFailed();
    void roomNotFound();
    // The unanswered request's room ended: the request is no more, and an answer does nothing.
    void requestWithdrawn();
    // Each end of a session with its reason, before the channel goes: a receiver on another
    // thread has the reason by the time the channel's disconnected() reaches it.
    void ended(screenshare::Client::DisconnectReason reason);

public Q_SLOTS:
    // The push socket connected, the first time or again: a room that the tablet opened
    // while it was away announced itself to nobody, so this looks for one unless a session
    // runs or is being negotiated.
    void lookForActiveRoom();
    void screenShareDeclined();
    void onChannelOpened(WebRtc::Channel *channel);
    void onChannelClosed(WebRtc::Channel *channel);
    void onChannelData(WebRtc::Channel *channel, QByteArray data);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    void onUserInfoChanged();
    void initBroker(const QString &token);
    void initWebRTCManager(const WebRtc::WebRtcConfig &config);
    void negotitateRoom(const QString &roomId);
    void startWebRtcNegotiation(const QString &roomId, const QJsonObject &webRtcConfig);
    void requestConnectionApproval(const QString &roomId, std::function<void()> accept,
                                   std::function<void()> decline);
    // Drops the unanswered request's answers and stops asking after its room.
    void endRequest();
    void onRoomEnded(const QString &roomId);
    void stopNegotiationTimer();
    void onRoomNotFound(const QString &reason);

    const UserInfoProvider *m_userInfoProvider;
    std::unique_ptr<BrokerFactory> m_brokerFactory;
    std::unique_ptr<Broker> m_broker;
    std::unique_ptr<WebRtc::ManagerFactory> m_managerFactory;
    std::unique_ptr<WebRtc::Manager> m_manager;
    WebRtc::Channel *m_channel = nullptr;
    std::unique_ptr<Rfb::ServerConnectionData> m_connection;
    QBasicTimer m_pingTimer;
    QBasicTimer m_negotiationTimer;
    QDateTime m_negotiationStart;
    ClientState m_state = ClientState::Stopped;
    QImage m_framebuffer;
    QByteArray m_receiveBuffer;
    std::unique_ptr<QObject> m_approvalContext;
    QBasicTimer m_requestTimer;
    QString m_requestRoomId;
    QString m_clientId;
};

} // namespace screenshare
