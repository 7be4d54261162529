/*
 * Defines the four logging categories, which by default print info records and above and drop
 * debug ones.
 */
#include "view/view-log.h"

Q_LOGGING_CATEGORY(lcSceneView, "qz.ui.sceneview", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSceneTileManager, "qz.ui.scenetilemanager", QtInfoMsg)
Q_LOGGING_CATEGORY(lcClientSceneViewport, "qz.ui.clientsceneviewport", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDeviceSceneViewport, "qz.ui.devicesceneviewport", QtInfoMsg)
