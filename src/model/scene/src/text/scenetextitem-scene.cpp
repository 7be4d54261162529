// What the text item asks of the page that holds it. Every call into its host is made here;
// without one each answers as for an item on no page: nothing is marked dirty, there is no
// page bottom, no layout preference and no image table.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include "scene/items/sceneresourcemanager.h"
#include "scene/text/texthost.h"

#include "shared/log.h"

Scene *SceneTextItem::scene() const
{
    return m_host ? m_host->textScene() : nullptr;
}

void SceneTextItem::markSceneDirty(const QRectF &pageArea) const
{
    if (m_host)
        m_host->markTextDirty(pageArea);
}

std::optional<QRectF> SceneTextItem::sceneBounds() const
{
    if (!m_host)
        return std::nullopt;
    return m_host->pageBounds();
}

SceneTextItem::PreferredLayout SceneTextItem::rootTextLayout() const
{
    if (!m_host)
        return PreferredLayout::None;
    return m_host->layoutPreferenceFor(*this);
}

std::optional<QString> SceneTextItem::inlineImageName(const QUuid &imageId) const
{
    if (!m_host)
        return std::nullopt;
    const std::optional<ImageDesc> description = m_host->textImages().descriptor(imageId);
    if (!description)
        return std::nullopt;
    return description->name.value;
}

void SceneTextItem::styleInlineImageFromScene(QTextCursor &cursor, const QUuid &imageId)
{
    // The character stays plain until the item is attached: attaching replays the text.
    if (!m_host) {
        LOG_DEBUG(lcSceneTextItem, "no image table for inline image {}", imageId.toString());
        return;
    }
    styleInlineImage(cursor, m_host->textImages(), imageId);
}

SceneResourceManager *SceneTextItem::sceneImages() const
{
    return m_host ? &m_host->textImages() : nullptr;
}
