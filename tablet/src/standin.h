#pragma once

// The tablet's side of screen share: pairs with the cloud as a device of the account, opens
// a room, answers the desktop's request for an offer with a "screenshare" data channel over
// WebRTC (host candidates on 127.0.0.1), and streams a picture in the framebuffer protocol:
// its size, the whole screen, changed rectangles, the pen, rotation and pings.

#include <webrtc/webrtc.h>

#include <QImage>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <memory>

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
    // "stop-pings", "shutdown", "close".
    bool command(const QString &line);

    // The picture as it stands after the changes so far.
    const QImage &picture() const { return m_picture; }

Q_SIGNALS:
    // Lines for whoever drives the stand-in: "paired <device id>", "room <id>",
    // "offer requested", "channel open", "streaming", "sent <x> <y> <w> <h>",
    // "failed <what> <status>[: <the cloud's reason>]".
    void status(QString line);

private:
    void post(const QString &path, const QByteArray &body, const QByteArray &token,
              std::function<void(int, QByteArray)> done);
    void pair();
    void openSocket();
    void createRoom();
    void onPush(const QString &text);
    void sendSignalling(const QString &target, const QJsonObject &message);
    void onChannelOpened(WebRtc::Channel *channel);
    void onChannelData(const QByteArray &bytes);
    void send(const QByteArray &bytes);
    void changePicture();

    StandInOptions m_options;
    QImage m_picture;
    QNetworkAccessManager m_network;
    QWebSocket m_socket;
    QByteArray m_userToken;
    QString m_roomId;
    std::unique_ptr<WebRtc::Manager> m_manager;
    WebRtc::Channel *m_channel = nullptr;
    QByteArray m_received;
    bool m_streaming = false;
    int m_changes = 0;
    QTimer m_pings;
    QTimer m_keepAlive;
};

// The picture the stand-in shares when it is given none: shapes in plain colours on white.
QImage defaultPicture(int width, int height);

} // namespace tablet
