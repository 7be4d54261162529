/*
 * Declares the screen share logging categories, so that several sources can log to the same ones.
 */
#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

namespace screenshare::detail {

Q_DECLARE_LOGGING_CATEGORY(lcRfbClient)
Q_DECLARE_LOGGING_CATEGORY(lcRfbConnection)
Q_DECLARE_LOGGING_CATEGORY(lcBroker)
Q_DECLARE_LOGGING_CATEGORY(lcRoomBroker)

} // namespace screenshare::detail
