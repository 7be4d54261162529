/*
 * Declares the log categories that the session, facade and painter write to.
 */
#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

namespace screenshare::detail {

Q_DECLARE_LOGGING_CATEGORY(lcClient)
Q_DECLARE_LOGGING_CATEGORY(lcPainter)

} // namespace screenshare::detail
