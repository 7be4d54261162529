/*
 * Defines the controller's logging category, with debug messages off by default.
 */
#include "scenecontroller-log.h"

Q_LOGGING_CATEGORY(lcSceneController, "qz.ui.scenecontroller", QtInfoMsg)
