#pragma once

// The category of a scene's image table and image storage ("qz.scene.resourcemanager",
// debug and up by default).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSceneResourceManager)

#include <QString>

// The warning of a resource name that is not of the accepted form (see
// scene::isValidImageResourceName).
void logRefusedImageResourceName(const QString &name, const QString &page);
