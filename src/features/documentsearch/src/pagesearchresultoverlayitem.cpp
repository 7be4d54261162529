/*
 * Paints search hits over a page view: each hit's rectangles are mapped from scene to view
 * coordinates, redrawn from the tile manager's tiles, then darkened or inverted. The plain
 * property setters share one helper that stores a changed value, asks for a repaint and emits the
 * matching signal. The tile manager is set apart from them, because its own change signal must
 * also be tied to the repaint. paint() works only from the stored members.
 */
#include "documentsearch/pagesearchresultoverlayitem.h"

#include "sceneview/scenetilemanager.h"

#include <QPainter>

namespace {

// Stores a new value and repaints; equal values change nothing.
template<typename Value, typename Signal>
void assignAndRepaint(PageSearchResultOverlayItem *item, Value &member, const Value &value,
                      Signal changed)
{
    if (member == value)
        return;
    // Stored before the repaint request and the signal, so a handler that reads the property
    // already gets the new value.
    member = value;
    item->updateIfVisible();
    Q_EMIT(item->*changed)();
}

} // namespace

PageSearchResultOverlayItem::PageSearchResultOverlayItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{ }

PageSearchResultOverlayItem::~PageSearchResultOverlayItem() = default;

SceneTileManager *PageSearchResultOverlayItem::tileManager() const
{
    return m_tileManager.data();
}

void PageSearchResultOverlayItem::setTileManager(SceneTileManager *manager)
{
    // No comparison: setting the same manager again reattaches and repaints.
    if (m_tileManager)
        disconnect(m_tileManager.data(), &SceneTileManager::changed, this,
                   &PageSearchResultOverlayItem::updateIfVisible);
    m_tileManager = manager;
    // A null manager only detaches the old one; paint() then draws nothing.
    if (manager)
        connect(manager, &SceneTileManager::changed, this,
                &PageSearchResultOverlayItem::updateIfVisible);
    updateIfVisible();
    Q_EMIT tileManagerChanged();
}

void PageSearchResultOverlayItem::setVisibleResults(const QList<PageSearchResult> &results)
{
    assignAndRepaint(this, m_visibleResults, results,
                     &PageSearchResultOverlayItem::visibleResultsChanged);
}

void PageSearchResultOverlayItem::setActiveResultIndex(int index)
{
    assignAndRepaint(this, m_activeResultIndex, index,
                     &PageSearchResultOverlayItem::activeResultIndexChanged);
}

void PageSearchResultOverlayItem::setHighlightColor(const QColor &color)
{
    assignAndRepaint(this, m_highlightColor, color,
                     &PageSearchResultOverlayItem::highlightColorChanged);
}

void PageSearchResultOverlayItem::setActiveResultColor(const QColor &color)
{
    assignAndRepaint(this, m_activeResultColor, color,
                     &PageSearchResultOverlayItem::activeResultColorChanged);
}

void PageSearchResultOverlayItem::setHighlightMode(HighlightMode mode)
{
    assignAndRepaint(this, m_highlightMode, mode,
                     &PageSearchResultOverlayItem::highlightModeChanged);
}

void PageSearchResultOverlayItem::updateIfVisible()
{
    if (isVisible())
        update();
}

void PageSearchResultOverlayItem::paint(QPainter *painter)
{
    SceneTileManager *manager = m_tileManager.data();
    if (m_visibleResults.isEmpty() || !manager)
        return;
    for (qsizetype index = 0; index < m_visibleResults.size(); ++index) {
        // The index counts results, not rectangles, so a hit with two rectangles has both drawn as
        // active. An index outside the list, such as -1, matches no result.
        const bool active = index == m_activeResultIndex;
        for (const PageSearchResultMetrics &metrics : m_visibleResults[index].metrics) {
            const QRect viewRect = manager->sceneToView(metrics.boundingRect).toRect();
            // Rounding to whole pixels can leave nothing to draw: a rectangle 0.3 wide at x 10
            // ends up with width 0.
            if (viewRect.isEmpty())
                continue;
            // The page's own pixels first, so that the modes below work on them and not on
            // whatever lies under the item.
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter->drawImage(viewRect, manager->renderTilesToImage(viewRect));
            if (m_highlightMode == InvertAndGrayHighlights && active) {
                // Difference with white inverts each channel, so 0x20 becomes 0xdf.
                painter->setCompositionMode(QPainter::CompositionMode_Difference);
                painter->fillRect(viewRect, Qt::white);
            } else if (m_highlightMode == InvertAndGrayHighlights) {
                // Darken keeps the lower value per channel: white paper turns to 0x80 grey while
                // black text stays black.
                painter->setCompositionMode(QPainter::CompositionMode_Darken);
                painter->fillRect(viewRect, QColor(0x80, 0x80, 0x80));
            } else {
                painter->setCompositionMode(QPainter::CompositionMode_Darken);
                painter->fillRect(viewRect, active ? m_activeResultColor : m_highlightColor);
            }
        }
    }
    // The last highlight leaves its blend mode on the painter, so the default one is put back.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}
