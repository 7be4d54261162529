#pragma once

// The category of the scene tree ("qz.scene.tree", warnings and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneTree)
