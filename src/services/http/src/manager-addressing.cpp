// Where a request that names no host goes: the account's enterprise gateway, or the
// internal host of the configured service environment.

#include "http/manager.h"

#include "http/cloud-addresses.h"

#include "cloud-hosts.h"
#include "http-log.h"

#include "settings/settings.h"

#include <utility>

namespace http {

namespace detail {

bool isDnsLabel(QStringView name)
{
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}

} // namespace detail

std::optional<Manager::GatewayAddress> Manager::gatewayUrl(const QString &name)
{
    if (!name.isEmpty()) {
        m_internalFallbackLogged = false;
        // The name comes from the user token; anything but one label could point the bearer
        // token at a host outside the gateway domain ("evil.example/", "a.b", "x@y").
        const std::optional<CloudAddress> address = gatewayAddress(name);
        if (!address)
            return std::nullopt;
        return GatewayAddress {address->host, address->port};
    }
    if (!std::exchange(m_internalFallbackLogged, true))
        LOG_CRITICAL(detail::lcHttpManager, "No vasselin, falling back to internal domain");
    switch (readServiceEnvironment()) {
    case Settings::Prod:
        return GatewayAddress {detail::kProdInternalHost};
    case Settings::Staging:
        return GatewayAddress {detail::kStagingInternalHost};
    case Settings::Dev:
        return GatewayAddress {detail::kDevInternalHost};
    case Settings::QA:
        return GatewayAddress {detail::kQaInternalHost};
    default:
        break;
    }
    // The cloud stand-in on this machine, at the address the settings name for it.
    const CloudAddress local = localServiceAddress();
    return GatewayAddress {local.host, local.port};
}

} // namespace http
