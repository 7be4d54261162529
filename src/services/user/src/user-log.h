#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

namespace pefm::libs::user::detail {

Q_DECLARE_LOGGING_CATEGORY(lcUserToken)
Q_DECLARE_LOGGING_CATEGORY(lcCredentials)
Q_DECLARE_LOGGING_CATEGORY(lcUserSettings)
Q_DECLARE_LOGGING_CATEGORY(lcUserInfo)
Q_DECLARE_LOGGING_CATEGORY(lcUserClaims)
Q_DECLARE_LOGGING_CATEGORY(lcAuthWrapper)
Q_DECLARE_LOGGING_CATEGORY(lcTestLogin)

} // namespace pefm::libs::user::detail
