#pragma once

// The host of one named cloud service, asked of the discovery document once and kept for
// the object's life.

#include "http/declarations.h"

#include "pestd/expected.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

namespace http {

class Client;

class ServiceHostname
{
public:
    using Callback = std::function<void(const pestd::expected<QString, Error> &)>;

    // The name must outlive the object (a string constant).
    explicit ServiceHostname(QStringView service);

    // With a known host the callback runs at once and no request is sent (no id); otherwise
    // the id of the discovery request, which the caller may abort through the client. The
    // object must outlive the request.
    std::optional<RequestId> fetchHostname(Client *client, Callback callback);

    const std::optional<QString> &hostname() const { return m_hostname; }

private:
    void parseNetworkReply(const QByteArray &body);

    QStringView m_service;
    std::optional<QString> m_hostname;
};

} // namespace http
