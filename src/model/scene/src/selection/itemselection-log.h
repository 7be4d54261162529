#pragma once

// The category of item selection ("qz.scene.itemselection", warning and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneItemSelection)
