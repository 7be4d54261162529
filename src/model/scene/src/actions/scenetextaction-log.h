#pragma once

// The category of undoable scene edits ("qz.scene.action", warning and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneAction)
