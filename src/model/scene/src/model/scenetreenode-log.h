#pragma once

// The category of the scene tree's nodes and of the id requests made on their behalf
// ("qz.scene.tree.node", info and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneTreeNode)
