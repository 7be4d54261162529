#pragma once

// The category of item selection ("qz.scene.itemselection", warning and up by default),
// which the keeping of inserted images logs to as well.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneItemSelection)
