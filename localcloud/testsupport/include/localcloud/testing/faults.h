#pragma once

// The service's faults on purpose, for the tests of clients: the next requests of the
// token's account under a path get a reply cut off after some bytes ("cut", "bytes"), a wrong
// x-goog-hash ("checksum"), a 5xx ("status", "status", and "error", the id of its problem
// body: "fault/injected" unless given, "storage/full" with a 507 as a cloud without room says
// it; with "seconds", a retry-after of them), a 429 with rate-limit fields ("ratelimit",
// "seconds" of retry-after), a late answer
// ("delay", "milliseconds") or no answer at all, the connection closed ("drop").
// "count" says how many requests take it (1 by default); {"kind": "clear"} drops them all.
//
//     setFault(client, device.userToken, {{"kind", "cut"}, {"path", "/sync/v3/files/"},
//                                         {"bytes", 2048}});

#include "localcloud/testing/https-client.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace localcloud::testing {

// 200 when the fault is set.
inline Response setFault(HttpsClient &client, const QByteArray &userToken, const QJsonObject &fault)
{
    return client.post(QStringLiteral("/localcloud/v1/faults"), QJsonDocument(fault).toJson(),
                       HttpsClient::bearer(userToken));
}

} // namespace localcloud::testing
