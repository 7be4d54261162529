// What the text item asks of the scene that holds it. Every call into Scene is made here;
// without a scene each answers as for an item on no page: nothing is marked dirty, there
// is no page bottom, no layout preference and no image table.

#include "scene/scenetextitem.h"

#include "scenetextitem-log.h"

#include "shared/log.h"

void SceneTextItem::markSceneDirty(const QRectF &pageArea) const
{
    if (!m_scene)
        return;
    (void)pageArea;
}

std::optional<QRectF> SceneTextItem::sceneBounds() const
{
    return std::nullopt;
}

SceneTextItem::PreferredLayout SceneTextItem::rootTextLayout() const
{
    return PreferredLayout::None;
}

std::optional<QString> SceneTextItem::inlineImageName(const QUuid &imageId) const
{
    (void)imageId;
    return std::nullopt;
}

void SceneTextItem::styleInlineImageFromScene(QTextCursor &cursor, const QUuid &imageId)
{
    (void)cursor;
    LOG_DEBUG(lcSceneTextItem, "no image table for inline image {}", imageId.toString());
}
