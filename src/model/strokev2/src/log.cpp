/*
 * Defines the stroke code's logging category, which shows warnings and above by default.
 */
#include "strokev2/log.h"

namespace strokev2 {

Q_LOGGING_CATEGORY(strokeLog, "qz.stroke", QtWarningMsg)

} // namespace strokev2
