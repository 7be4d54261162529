#pragma once

// Pairing through the service's endpoints, as a client does it, for tests that need a
// signed-in device.

#include "localcloud/testing/https-client.h"
#include "localcloud/testing/server.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace localcloud::testing {

inline QByteArray pairingBody(const QString &code, const QString &deviceId,
                              const QString &description = QStringLiteral("desktop-linux"))
{
    return QJsonDocument(QJsonObject {{"code", code},
                                      {"deviceDesc", description},
                                      {"deviceID", deviceId},
                                      {"secret", ""}})
        .toJson();
}

struct PairedDevice
{
    QString deviceId;
    QByteArray deviceToken;
    QByteArray userToken;
};

// Empty tokens when a step failed.
inline PairedDevice pairDevice(Server &server, HttpsClient &client, const QString &deviceId)
{
    PairedDevice device {deviceId, {}, {}};
    const Response paired
        = client.post("/token/json/2/device/new", pairingBody(server.newCode(), deviceId));
    if (paired.status != 200)
        return device;
    device.deviceToken = paired.body;
    const Response user
        = client.post("/token/json/2/user/new", {}, HttpsClient::bearer(paired.body));
    if (user.status == 200)
        device.userToken = user.body;
    return device;
}

} // namespace localcloud::testing
