#pragma once

// The category of the proximity test and clustering ("qz.scene.proximitychecker", warning
// and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcProximityChecker)
