#pragma once

// The categories of page templates: "qz.scenetemplaterenderer" (info and up by default) for
// the renderer and painting, "qz.scenefilereader" (warning and up) for reading template
// files.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneTemplateRenderer)
Q_DECLARE_LOGGING_CATEGORY(lcSceneFileReader)
