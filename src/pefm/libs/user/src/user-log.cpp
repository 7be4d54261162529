/*
 * Defines three logging categories whose debug messages stay off unless logging rules enable them.
 */
#include "user-log.h"

namespace pefm::libs::user::detail {

Q_LOGGING_CATEGORY(lcUserToken, "qz.network.usertoken", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCredentials, "qz.user.credentials", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUserSettings, "qz.user.settings", QtInfoMsg)

} // namespace pefm::libs::user::detail
