#pragma once

// The tablet's side of screen share: pairs with the cloud as a device of the account, opens
// a room, answers each desktop's request for an offer with a "screenshare" data channel over
// WebRTC (host candidates on 127.0.0.1), and streams a picture in the framebuffer protocol:
// its size, the whole screen, changed rectangles, the pen, rotation and pings. Every desktop
// of the account that asks gets the picture on a channel of its own.

#include <webrtc/webrtc.h>

#include <cloudcalls/endpoints.h>

#include <QImage>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tablet {

// "tablet-standin-" and random hexadecimal digits.
QString newDeviceId();

struct StandInOptions
{
    QUrl cloud;
    QSslConfiguration ssl;
    QString code;
    // A one-time code pairs a device id once: a fresh one for each start by default.
    QString deviceId = newDeviceId();
    QImage picture;
    int pingIntervalMs = 5000;
};

class StandIn : public QObject
{
    Q_OBJECT
public:
    explicit StandIn(StandInOptions options, QObject *parent = nullptr);
    ~StandIn() override;

    void start();
    // One of the control commands: "change", "rotate <degrees>", "cursor <x> <y>",
    // "stop-pings", "ping" (one now), "shutdown", "close".
    bool command(const QString &line);

    // The picture as it stands after the changes so far.
    const QImage &picture() const { return m_picture; }

Q_SIGNALS:
    // Lines for whoever drives the stand-in: "paired <device id>", "room <id>",
    // "offer requested", "channel open", "streaming to <desktop>", "channel closed",
    // "sent <x> <y> <w> <h>", "sent ping", "room closed" (after "shutdown"),
    // "failed <what> <status>[: <the cloud's reason>]".
    void status(QString line);
    // The pairing was refused or broke off: without an account the stand-in can do nothing.
    void pairingFailed();

private:
    // A POST or DELETE call of the cloud's table, with the room id where its path takes one.
    void callCloud(const cloudcalls::Endpoint &call, std::initializer_list<std::string_view> room,
                   const QByteArray &body, const QByteArray &token,
                   std::function<void(int, QByteArray)> done);
    void pair();
    void openSocket();
    void createRoom();
    void closeRoom();
    void onPush(const QString &text);
    void sendSignalling(const QString &target, const QJsonObject &message);
    // A desktop's channel, from its opening to its end; it streams once the desktop's
    // handshake came.
    struct Viewer
    {
        WebRtc::Channel *channel = nullptr;
        QString desktop;
        QByteArray received;
        bool streaming = false;
    };

    void onChannelOpened(WebRtc::Channel *channel);
    void onChannelData(WebRtc::Channel *channel, const QByteArray &bytes);
    void onChannelClosed(WebRtc::Channel *channel);
    Viewer *viewerOf(WebRtc::Channel *channel);
    // To every streaming viewer.
    void send(const QByteArray &bytes);
    void sendTo(const Viewer &viewer, const QByteArray &bytes);
    void changePicture();

    StandInOptions m_options;
    QImage m_picture;
    QNetworkAccessManager m_network;
    QWebSocket m_socket;
    QByteArray m_userToken;
    QString m_roomId;
    std::unique_ptr<WebRtc::Manager> m_manager;
    std::vector<Viewer> m_viewers;
    int m_rotation = 0;
    int m_changes = 0;
    QTimer m_pings;
    QTimer m_keepAlive;
};

// The picture the stand-in shares when it is given none: shapes in plain colours on white.
QImage defaultPicture(int width, int height);

} // namespace tablet
