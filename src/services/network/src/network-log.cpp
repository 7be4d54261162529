/*
 * Defines the module's log categories, which stay silent below info level unless logging rules
 * enable debug.
 */
#include "network-log.h"

namespace pefm::libs::network::detail {

Q_LOGGING_CATEGORY(lcAuthentication, "qz.network.authentication", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuthProvider, "qz.network.authprovider", QtInfoMsg)
Q_LOGGING_CATEGORY(lcNetworkClient, "qz.network.client", QtInfoMsg)

} // namespace pefm::libs::network::detail
