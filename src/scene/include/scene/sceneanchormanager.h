#pragma once

// Anchors handwriting to the root text of a scene. It exists exactly as long as the scene's
// root text; the anchoring itself arrives with the scene actions. Until then no anchor
// exists, so there is nothing to visualise.

#include "crdt/id.h"

#include <QList>

#include <memory>
#include <optional>

class SceneItem;
class SceneRenderContext;
class SceneTextItem;

class SceneAnchorManager
{
public:
    // Handwriting anchored to a text range, taken out of the page with copied or moved text
    // and put back where the text lands.
    struct AnchoredGroup
    {
        // Of the anchor character, relative to the start of the range it was taken from.
        int index = 0;
        int mode = 0;
        // Only for vertically anchored groups that have one.
        std::optional<double> initialOriginX;
        // Copies in group coordinates, without ids.
        QList<std::shared_ptr<SceneItem>> items;
        crdt::Id sourceLayer;
    };

    explicit SceneAnchorManager(SceneTextItem *rootText) : m_rootText(rootText) { }
    SceneAnchorManager(const SceneAnchorManager &) = delete;
    SceneAnchorManager &operator=(const SceneAnchorManager &) = delete;

    SceneTextItem *rootText() const { return m_rootText; }
    // The render pass paints the anchors only while this is on.
    bool visualizationEnabled() const { return false; }
    void paintDebug(SceneRenderContext &) { }

    // Off while a page file is integrated, so that anchors are not recomputed for every
    // block; on again once the whole file is in.
    bool isActive() const { return m_active; }
    void activate() { m_active = true; }
    void deactivate() { m_active = false; }

private:
    SceneTextItem *m_rootText;
    bool m_active = true;
};
