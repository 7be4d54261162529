#pragma once

// A page's scene paints the template its page-map entry names, as the application's
// template lookup resolves it; without a lookup the scene keeps what it has.

#include "worker/documentworkersettings.h"

#include "scene/model/scene.h"
#include "scene/templates/scenetemplaterenderer.h"

#include <QString>

inline void applyPageTemplate(Scene &scene, const DocumentWorkerSettings &settings,
                              const QString &name)
{
    if (settings.templateInfoLookup)
        scene.templateRenderer()->setTemplate(settings.templateInfoLookup(name));
}
