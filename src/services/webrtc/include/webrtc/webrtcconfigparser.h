#pragma once

// The ICE servers that a screen-share room names, read from the room's WebRTC
// configuration object ({"ice_servers": [{"url", "username", "credential"}, ...]}).

#include <QJsonObject>
#include <QString>

#include <vector>

namespace WebRtc {

struct IceServerConfig
{
    QString url;
    QString username;
    QString credential;
};

struct WebRtcConfig
{
    bool hasIceServers = false;
    std::vector<IceServerConfig> iceServers;
};

using Config = WebRtcConfig;

WebRtcConfig parse(const QJsonObject &configuration);

} // namespace WebRtc
