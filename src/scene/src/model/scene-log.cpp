/*
 * Defines lcScene, whose name lcSceneLine shares, so one filter rule covers both.
 */
#include "model/scene-log.h"

Q_LOGGING_CATEGORY(lcScene, "qz.scene", QtWarningMsg)
