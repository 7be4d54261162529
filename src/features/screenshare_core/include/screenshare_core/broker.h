#pragma once

// The screen-share client's link to the cloud's rooms: it joins the account's active room,
// asks the tablet in it for an offer, and relays signalling messages. Every operation reports
// through the signals.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace screenshare {

class Broker : public QObject
{
    Q_OBJECT
public:
    ~Broker() override;

    virtual bool initialize() = 0;
    virtual void connectToServer(const QString &userName) = 0;
    virtual void leaveRoom() = 0;
    virtual void roomNotification(const QJsonObject &notification) = 0;
    virtual void lookForActiveRoom() = 0;
    virtual void joinActiveRoom() = 0;
    virtual void sendCreateRoom(const QString &unused) = 0;
    virtual void sendRequestOffer(const QString &roomId) = 0;
    // Asks whether the room is still there: roomEnded when the cloud no longer knows it.
    virtual void checkRoom(const QString &roomId) = 0;
    virtual void sendDirect(const QString &targetClientId, const QJsonObject &payload) = 0;
    virtual void sendWebrtc(const QString &targetClientId, const QJsonObject &payload) = 0;
    virtual bool isConnected() = 0;
    virtual QString deviceId() = 0;
    virtual QString roomId() = 0;
    virtual void clearRoomId() = 0;
    virtual void setRoomId(const QString &roomId) = 0;

    // The whole-message path: a signalling message as JSON text from a sender.
    void messageReceived(const QString &sender, const QByteArray &message);

Q_SIGNALS:
    void closeConnection();
    void connectedToServer();
    void roomNotFound(QString reason);
    // A room asked after ended: its tablet left it or stopped keeping it alive.
    void roomEnded(QString roomId);
    void roomCreated(QString roomId);
    void roomJoined(QString roomId, QJsonObject webRtcConfig);
    void directWebrtc(QString clientId, QJsonObject payload);
    void requestOffer(QString senderClientId);
    void connectionFailed();
    void connectionRefused();
};

} // namespace screenshare
