// What the scene does for its root text and for the glyph ranges that follow the text.

#include "scene/model/scene.h"

#include "scene/model/scenetreenode.h"

void Scene::markTextDirty(const QRectF &pageArea)
{
    markDirty(pageArea, crdt::Id());
}

Scene::PreferredLayout Scene::layoutPreferenceFor(const SceneTextItem &text) const
{
    // Any other text item lays out as in the Medium layout.
    if (m_rootText.get() != &text)
        return PreferredLayout::None;
    return rootDocumentPreferredTextLayout();
}

void Scene::glyphRangeMoved(crdt::Id node, const QRectF &area)
{
    if (const auto found = m_tree.findNode(node))
        found->invalidateBoundingRect();
    markDirty(area, crdt::Id());
}
