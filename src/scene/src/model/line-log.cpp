/*
 * Defines lcSceneLine, which passes warnings and above by default.
 */
#include "model/line-log.h"

Q_LOGGING_CATEGORY(lcSceneLine, "qz.scene", QtWarningMsg)
