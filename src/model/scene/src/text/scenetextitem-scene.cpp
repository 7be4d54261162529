// What the text item asks of the page that holds it. Every call into its host is made here;
// without one each answers as for an item on no page: nothing is marked dirty, there is no
// page bottom, no layout preference and no image table.

#include "scene/text/scenetextitem.h"

#include "scene/items/sceneresourcemanager.h"
#include "scene/text/texthost.h"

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

SceneResourceManager *SceneTextItem::sceneImages() const
{
    return m_host ? &m_host->textImages() : nullptr;
}
