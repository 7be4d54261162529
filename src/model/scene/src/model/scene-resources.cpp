/*
 * Collects the names of the images a scene refers to and tells whether they changed since the
 * previous check. hasResourceChanges() stores the list it compares, so a second call with no edit
 * in between gives false.
 */
#include "scene/model/scene.h"

#include "items/scene-debugtext.h"
#include "items/sceneresource-log.h"

#include "model/imagepruning.h"

#include "shared/log.h"

std::set<QString> Scene::referencedResources() const
{
    std::set<QString> names;
    std::optional<scene::ImageDescMap> table = m_resources.snapshot();
    if (!table || table->images.isEmpty())
        return names;
    scene::utils::pruneImageTable(*this, &*table);
    for (const ImageDesc &desc : std::as_const(table->images)) {
        // The page's resource access takes these as file names of the page folder.
        if (scene::isValidImageResourceName(desc.name.value)) {
            names.insert(desc.name.value);
        } else {
            logRefusedImageResourceName(desc.name.value, m_resources.pageName());
        }
    }
    return names;
}

bool Scene::hasResourceChanges()
{
    const std::set<QString> referenced = referencedResources();
    std::vector<QString> names(referenced.begin(), referenced.end());
    // The set hands out its names in sorted order, so equal sets always give equal vectors. With
    // no list stored yet the answer is true, even when no image is referenced.
    const bool changed = !m_lastResourceNames || *m_lastResourceNames != names;
    m_lastResourceNames = std::move(names);
    return changed;
}
