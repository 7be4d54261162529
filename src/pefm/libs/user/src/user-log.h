/*
 * Declares the three logging categories, so that several sources can log through them.
 */
#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

namespace pefm::libs::user::detail {

Q_DECLARE_LOGGING_CATEGORY(lcUserToken)
Q_DECLARE_LOGGING_CATEGORY(lcCredentials)
Q_DECLARE_LOGGING_CATEGORY(lcUserSettings)

} // namespace pefm::libs::user::detail
