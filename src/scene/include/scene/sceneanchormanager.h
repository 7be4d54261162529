#pragma once

// Anchors handwriting to the root text of a scene. It exists exactly as long as the scene's
// root text; the anchoring itself arrives with the scene actions. Until then no anchor
// exists, so there is nothing to visualise.

class SceneRenderContext;
class SceneTextItem;

class SceneAnchorManager
{
public:
    explicit SceneAnchorManager(SceneTextItem *rootText) : m_rootText(rootText) { }
    SceneAnchorManager(const SceneAnchorManager &) = delete;
    SceneAnchorManager &operator=(const SceneAnchorManager &) = delete;

    SceneTextItem *rootText() const { return m_rootText; }
    // The render pass paints the anchors only while this is on.
    bool visualizationEnabled() const { return false; }
    void paintDebug(SceneRenderContext &) { }

private:
    SceneTextItem *m_rootText;
};
