#pragma once

// The stroke value and the stroke builder log under the scene's category, "qz.scene",
// whose lowest enabled level is warning.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneLine)
