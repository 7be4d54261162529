#pragma once

#include <QByteArray>
#include <QUrl>

#include <string>

namespace http::detail {

// The text of a URL for log lines: scheme, host and path. Signed storage links carry their
// credentials in the query, and a URL may carry a user and password, so neither (nor the
// port or fragment) is ever written.
std::string loggableUrl(const QUrl &url);
// The same for a "location" value as a reply carried it.
std::string loggableUrl(const QByteArray &location);

} // namespace http::detail
