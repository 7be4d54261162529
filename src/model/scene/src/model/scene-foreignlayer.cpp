#include "scene/model/scene.h"

#include "items/scene-log.h"

#include "shared/log.h"

#include <algorithm>

void Scene::setForeignLayer(std::unique_ptr<scene::IForeignLayer> layer)
{
    if (m_foreignLayer)
        LOG_WARNING(lcScene, "overwriting foreign background layer");
    m_foreignLayer = std::make_unique<scene::ForeignLayerAdaptor>(std::move(layer));
    m_foreignRows.reset();
}

QRectF Scene::pageBounds() const
{
    // New typed text goes on the line below the lowest content: on a document's page that
    // content includes the page's own text and pictures, which the scene's items and text do
    // not show.
    const std::optional<double> bottom = foreignContentBottom();
    if (!bottom)
        return m_boundingRect;
    QRectF bounds = m_boundingRect;
    // Reaching past the text's end by any amount puts the cursor on a line below it, which
    // the page's text over the text's last line asks for.
    bounds.setBottom(std::max({bounds.bottom(), *bottom, m_rootText->boundingRect().bottom() + 1}));
    return bounds;
}

std::optional<double> Scene::foreignContentBottom() const
{
    if (!m_foreignLayer || !m_rootText)
        return std::nullopt;
    if (!m_foreignRows) {
        std::vector<std::pair<double, double>> extents;
        for (const Glyph &glyph : m_foreignLayer->glyphs()) {
            if (!glyph.box.isEmpty())
                extents.emplace_back(glyph.box.top(), glyph.box.bottom());
        }
        for (const QRectF &picture : m_foreignLayer->pictures()) {
            if (!picture.isEmpty())
                extents.emplace_back(picture.top(), picture.bottom());
        }
        std::sort(extents.begin(), extents.end());
        std::vector<std::pair<double, double>> rows;
        for (const auto &extent : extents) {
            if (!rows.empty() && extent.first <= rows.back().second)
                rows.back().second = std::max(rows.back().second, extent.second);
            else
                rows.push_back(extent);
        }
        m_foreignRows = std::move(rows);
    }
    // Typing goes on at the text's last line, or below it.
    const QRectF text = m_rootText->boundingRect();
    const double lineHeight = m_rootText->pendingLineHeight();
    const double textTop = std::max(text.top(), text.bottom() - lineHeight);
    std::optional<double> lowest;
    for (const auto &row : *m_foreignRows) {
        if (row.second > textTop)
            lowest = std::max(lowest.value_or(row.second), row.second);
    }
    if (!lowest)
        return std::nullopt;
    // A typed line starts within a line below the bottom it is given and is a line high.
    const double band = 2 * lineHeight;
    if (!m_primaryContentRect || m_primaryContentRect->bottom() - *lowest >= band)
        return lowest;
    // A page full to its foot: the first gap between its lines that a typed line fits in.
    double above = textTop;
    for (const auto &row : *m_foreignRows) {
        if (row.second <= textTop)
            continue;
        if (row.first - above >= band)
            return above;
        above = std::max(above, row.second);
    }
    // No room on the paper at all: below the page's text rather than over it.
    return lowest;
}

SceneLink Scene::linkAt(const QPointF &point) const
{
    if (m_foreignLayer) {
        for (const SceneLink &link : m_foreignLayer->links()) {
            if (link.rect.contains(point))
                return m_foreignLayer->resolveLink(link);
        }
    }
    return m_helpers->checkboxLinkAt(point);
}
