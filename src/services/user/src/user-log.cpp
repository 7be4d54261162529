#include "user-log.h"

namespace pefm::libs::user::detail {

Q_LOGGING_CATEGORY(lcUserToken, "qz.network.usertoken", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCredentials, "qz.user.credentials", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUserSettings, "qz.user.settings", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUserInfo, "qz.user.userinfo", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUserClaims, "qz.user.legacy", QtInfoMsg)
Q_LOGGING_CATEGORY(lcAuthWrapper, "qz.user.authwrapper", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTestLogin, "qz.user.oauth", QtInfoMsg)

} // namespace pefm::libs::user::detail
