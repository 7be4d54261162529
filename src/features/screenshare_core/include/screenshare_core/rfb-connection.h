#pragma once

// The client's record of one framebuffer-protocol connection: what the tablet last told it
// (cursor, time of its last ping, its protocol version), and the signals through which the
// parsed messages leave.

#include "screenshare_core/rfb-types.h"

#include <QDateTime>
#include <QObject>
#include <QPoint>
#include <QRect>

namespace Rfb {

class ConnectionData : public QObject
{
    Q_OBJECT
public:
    ConnectionData();
    ~ConnectionData() override;
};

class ServerConnectionData : public ConnectionData
{
    Q_OBJECT
public:
    QPoint cursor;
    QDateTime lastPing = QDateTime::currentDateTimeUtc();
    ScreenShareVersion serverVersion = ScreenShareVersion::Version2;

Q_SIGNALS:
    void cursorUpdated(QPoint point);
    void rotationChanged(int rotation);
    void framebufferUpdated(QRect updateRect);
    void framebufferResized();
};

} // namespace Rfb
