#pragma once

// The checkbox boxes of a scene's root text. It exists exactly as long as the scene's root
// text; the checkbox table arrives with the scene actions. Until then it holds no checkbox,
// so it answers no link and has nothing to visualise.

#include "scene/scenelink.h"

#include <QPointF>

class Scene;
class SceneRenderContext;
class SceneTextItem;

class SceneCheckboxManager
{
public:
    SceneCheckboxManager(Scene *scene, SceneTextItem *rootText)
        : m_scene(scene), m_rootText(rootText)
    { }
    SceneCheckboxManager(const SceneCheckboxManager &) = delete;
    SceneCheckboxManager &operator=(const SceneCheckboxManager &) = delete;

    Scene *scene() const { return m_scene; }
    SceneTextItem *rootText() const { return m_rootText; }
    bool hasCheckboxes() const { return false; }
    // The link of the checkbox box under point (scene coordinates); empty when none.
    SceneLink checkboxLink(QPointF) const { return {}; }
    // The render pass paints the boxes only while this is on.
    bool visualizationEnabled() const { return false; }
    void paintDebug(SceneRenderContext &) { }

private:
    Scene *m_scene;
    SceneTextItem *m_rootText;
};
