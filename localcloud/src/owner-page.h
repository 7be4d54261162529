#pragma once

// The service's web page, which only its owner opens: it gives one-time codes and lists the
// account's devices with a button to remove each, as the cloud's own page does. It opens with
// the secret of the data folder, given once in the address that the service printed and kept
// in a cookie after that; every change it makes comes from a form of the page itself.

#include "problem.h"
#include "state.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHttpServerRequest>
#include <QString>

#include <optional>
#include <vector>

namespace localcloud {

enum class PageAccess {
    Denied,
    // The secret in the address: the answer moves it into the cookie.
    ByQuery,
    ByCookie,
};

PageAccess pageAccess(const QHttpServerRequest &request, QByteArrayView secret);

// A request that no other site's page can have sent: no Origin field (not a browser's form),
// or the service's own.
bool fromOwnOrigin(const QHttpServerRequest &request, const QString &host);

// The answer to the address with the secret: the cookie, and the page without it.
Reply pageEntryReply(QByteArrayView secret);
Reply pageDeniedReply();
Reply pageReply(const std::optional<QString> &code, const QString &codeProblem, qint64 codeMinutes,
                const std::vector<Device> &devices);
// Back to the page after a change.
Reply seeThePage();

// The device a removal form names; empty when the body names none.
QString removedDevice(const QByteArray &formBody);

} // namespace localcloud
