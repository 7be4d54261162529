#pragma once

// How the document workers find a page's template by the name the page map gives: the
// catalogue says where the template lives, and the drawing and description files are looked
// for beside it. Runs on the worker threads.

#include "scene/templates/scenetemplateinfo.h"

#include <QString>

#include <optional>

namespace pefm::libs::library {
class Templates;
}

namespace shell {

// No value for "Blank": the page has a plain background.
std::optional<SceneTemplateInfo> lookUpTemplateInfo(const pefm::libs::library::Templates &templates,
                                                    const QString &name);

// Publishes the lookup to every document worker, or, with null, takes it away. The catalogue
// must stay until the lookup is taken away and the workers have finished their jobs.
void installTemplateInfoLookup(const pefm::libs::library::Templates *templates);

} // namespace shell
