#pragma once

// The category of the checkbox paragraphs ("qz.scene.checkboxes", warning and up by
// default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneCheckboxes)
