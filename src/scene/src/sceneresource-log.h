#pragma once

// The category of a scene's image table and image storage ("qz.scene.resourcemanager",
// debug and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneResourceManager)
