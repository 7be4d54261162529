/*
 * Declares the logging category that the module's source files share.
 */
#pragma once

#include "shared/log.h"

#include <QLoggingCategory>

namespace WebRtc::detail {

Q_DECLARE_LOGGING_CATEGORY(lcWebRtc)

} // namespace WebRtc::detail
