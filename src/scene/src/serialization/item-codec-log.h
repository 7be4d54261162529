#pragma once

// The category of the scene item values and their item behaviour ("qz.scene.item", warning
// and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneItem)
