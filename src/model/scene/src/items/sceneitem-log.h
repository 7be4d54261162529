#pragma once

// The category of the scene item values, their item behaviour and their references to
// images ("qz.scene.item", warning and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneItem)
