/*
 * Declares the logging category that the notification sources write to.
 */
#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

namespace notifications::detail {

Q_DECLARE_LOGGING_CATEGORY(lcNotifications)

} // namespace notifications::detail
