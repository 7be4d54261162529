/*
 * Looks up the host name of one service through a discovery request and keeps it. Later calls to
 * fetchHostname() are answered from the kept value; until one is there, each call sends a request
 * of its own.
 */
#include "http/servicehostname.h"

#include "http-log.h"

#include "http/client.h"
#include "http/reply.h"

#include "pestd/assert.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace http {

using detail::lcNetworkHostnames;

ServiceHostname::ServiceHostname(QStringView service) : m_service(service) { }

std::optional<RequestId> ServiceHostname::fetchHostname(Client *client, Callback callback)
{
    PESTD_ASSERT(static_cast<bool>(callback), "fetchHostname needs a callback");
    if (m_hostname) {
        // The callback runs before this function returns, and the empty result tells that no
        // request was sent.
        callback(*m_hostname);
        return std::nullopt;
    }
    Request request = client->createRequest(cloudcalls::discovery, AuthMode::None);
    const RequestId id = request.id();
    // The handler uses this object, which must therefore still exist when the reply comes.
    client->send(std::move(request), [this, callback = std::move(callback)](const Reply &reply) {
        if (reply.isSuccess()) {
            parseNetworkReply(reply.readAll());
            // Tests the kept name, not this reply: a name from an earlier reply is still delivered
            // when this body has none.
            if (m_hostname)
                callback(*m_hostname);
            else
                callback(pestd::make_unexpected(Error::UnspecifiedNetworkError));
            return;
        }
        callback(pestd::make_unexpected(reply.error().value_or(Error::UnspecifiedNetworkError)));
    });
    return id;
}

void ServiceHostname::parseNetworkReply(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    LOG_DEBUG(lcNetworkHostnames, "Json {}", document.toJson(QJsonDocument::Compact));
    // A body that is not a JSON object yields an undefined member here, so it ends in the same
    // warning as a missing service.
    const QJsonValue member = document.object().value(m_service);
    if (!member.isString()) {
        LOG_WARNING(lcNetworkHostnames, "Could not find hostname for service {}", m_service);
        return;
    }
    m_hostname = member.toString();
    LOG_DEBUG(lcNetworkHostnames, "Received hostname {}", *m_hostname);
}

} // namespace http
