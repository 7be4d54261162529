#pragma once

// A page's scene paints the template its page-map entry names, as the application's
// template lookup resolves it; without a lookup the scene keeps what it has.

#include "worker/documentworkersettings.h"

#include "scene/model/scene.h"
#include "scene/templates/scenetemplaterenderer.h"

#include "entryfile/pagemap.h"

#include <QString>

inline void applyPageTemplate(Scene &scene, const DocumentWorkerSettings &settings,
                              const QString &name)
{
    if (settings.templateInfoLookup)
        scene.templateRenderer()->setTemplate(settings.templateInfoLookup(name));
}

// The template a page shows: a variant of a template is drawn as the template itself.
inline QString shownTemplateName(const PageMap &map, int index)
{
    QString name = map.templateAt(index);
    if (name.endsWith(QLatin1String(" variant")))
        name.chop(8);
    return name;
}
