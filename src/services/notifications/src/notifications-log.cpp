/*
 * Defines the logging category, whose debug messages are off by default.
 */
#include "notifications-log.h"

namespace notifications::detail {

Q_LOGGING_CATEGORY(lcNotifications, "qz.network.notifications", QtInfoMsg)

} // namespace notifications::detail
