#pragma once

// The category of the page scene object: its settings, geometry, render pass and helpers,
// and of the stroke value, its file form and the stroke builder ("qz.scene", warning and up
// by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcScene)
