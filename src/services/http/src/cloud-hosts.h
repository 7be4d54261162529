#pragma once

#include <QLatin1StringView>

namespace http::detail {

// The cloud's own hosts for requests that name none: the internal host of each service
// environment. The domain of the accounts' gateways is a setting (gatewayDomain).
inline constexpr QLatin1StringView kProdInternalHost("internal.cloud.corvantine.no");
inline constexpr QLatin1StringView kStagingInternalHost("internal.cloud.staging.corvantine.no");
inline constexpr QLatin1StringView kDevInternalHost("internal.cloud.dev.corvantine.no");
inline constexpr QLatin1StringView kQaInternalHost("internal.cloud.qa.corvantine.no");

// One DNS label: ASCII letters, digits and hyphens, 1 to 63 of them.
bool isDnsLabel(QStringView name);

} // namespace http::detail
