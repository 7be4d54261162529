/*
 * Defines the lcSceneItem category that the header declares for its users.
 */
#include "serialization/item-codec-log.h"

Q_LOGGING_CATEGORY(lcSceneItem, "qz.scene.item", QtWarningMsg)
