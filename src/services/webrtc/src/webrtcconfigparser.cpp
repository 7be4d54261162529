/*
 * Turns the "ice_servers" array of a room's JSON into a WebRtcConfig. A missing key or a value
 * that is no array yields the default config and a warning.
 */
#include "webrtc/webrtcconfigparser.h"

#include "webrtc-log.h"

#include <QJsonArray>

namespace WebRtc {

using detail::lcWebRtc;

WebRtcConfig parse(const QJsonObject &configuration)
{
    const QJsonArray servers = configuration.value(QLatin1String("ice_servers")).toArray();
    WebRtcConfig config;
    if (servers.isEmpty()) {
        LOG_WARNING(lcWebRtc,
                    "WebRTC config did not contain ice server configuration. Skipping "
                    "parse of configuration...");
        return config;
    }
    for (const QJsonValue &value : servers) {
        const QJsonObject server = value.toObject();
        // An entry that is no object still adds a server with three empty strings, so positions
        // match the JSON.
        config.iceServers.push_back({server.value(QLatin1String("url")).toString(),
                                     server.value(QLatin1String("username")).toString(),
                                     server.value(QLatin1String("credential")).toString()});
    }
    config.hasIceServers = !config.iceServers.empty();
    return config;
}

} // namespace WebRtc
