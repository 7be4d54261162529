// What the text item asks of the scene that holds it. Every call into Scene is made here;
// without a scene each answers as for an item on no page: nothing is marked dirty, there
// is no page bottom, no layout preference and no image table.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include "scene/model/scene.h"
#include "scene/model/sceneresourcemanager.h"

#include "shared/log.h"

void SceneTextItem::markSceneDirty(const QRectF &pageArea) const
{
    if (m_scene)
        m_scene->markDirty(pageArea, crdt::Id());
}

std::optional<QRectF> SceneTextItem::sceneBounds() const
{
    if (!m_scene)
        return std::nullopt;
    return m_scene->boundingRect();
}

SceneTextItem::PreferredLayout SceneTextItem::rootTextLayout() const
{
    // Any other text item lays out as in the Medium layout.
    if (!m_scene || m_scene->rootText().get() != this)
        return PreferredLayout::None;
    return m_scene->rootDocumentPreferredTextLayout();
}

std::optional<QString> SceneTextItem::inlineImageName(const QUuid &imageId) const
{
    if (!m_scene)
        return std::nullopt;
    const std::optional<ImageDesc> description = m_scene->resourceManager().descriptor(imageId);
    if (!description)
        return std::nullopt;
    return description->name.value;
}

void SceneTextItem::styleInlineImageFromScene(QTextCursor &cursor, const QUuid &imageId)
{
    // The character stays plain until the item is attached: attaching replays the text.
    if (!m_scene) {
        LOG_DEBUG(lcSceneTextItem, "no image table for inline image {}", imageId.toString());
        return;
    }
    styleInlineImage(cursor, m_scene->resourceManager(), imageId);
}

SceneResourceManager *SceneTextItem::sceneImages() const
{
    return m_scene ? &m_scene->resourceManager() : nullptr;
}
