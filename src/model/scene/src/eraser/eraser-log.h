#pragma once

// The category of erasing ("qz.scene.eraser", warning and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneEraser)
