#pragma once

// The category of the anchoring of handwriting to text ("qz.scene.anchors", warning and up
// by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneAnchors)
