/*
 * Holds selected areas in scene coordinates together with their path in view coordinates, and
 * paints that path by inverting what lies under it. A new transform or new areas rebuild the path
 * before the change is signalled.
 */
#include "sceneview/glyphselection.h"

#include <QPainter>

namespace pefm::libs::sceneview {

void GlyphSelection::setSceneToViewTransform(const QTransform &transform)
{
    if (transform == m_sceneToViewTransform)
        return;
    m_sceneToViewTransform = transform;
    rebuildPath();
    Q_EMIT sceneToViewTransformChanged();
}

QRectF GlyphSelection::selectionBoundingRect() const
{
    if (m_selectedAreas.isEmpty() || m_path.isEmpty())
        return QRectF();
    return m_path.boundingRect();
}

void GlyphSelection::updateSelectedAreas(QList<QRectF> selectedAreas)
{
    // An empty list leaves the previous selection in place and signals nothing.
    if (selectedAreas.isEmpty())
        return;
    m_selectedAreas = std::move(selectedAreas);
    rebuildPath();
    Q_EMIT selectionBoundingRectChanged();
}

void GlyphSelection::rebuildPath()
{
    // The winding rule fills an overlap once, so it is inverted once.
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF &area : std::as_const(m_selectedAreas))
        path.addRect(m_sceneToViewTransform.mapRect(area));
    m_path = path;
}

void GlyphSelection::paint(QPainter *painter)
{
    painter->save();
    // Difference with white inverts each channel, so 30 becomes 225. The save and restore around
    // it keep the mode from affecting later painting.
    painter->setCompositionMode(QPainter::CompositionMode_Difference);
    painter->fillPath(m_path, Qt::white);
    painter->restore();
}

} // namespace pefm::libs::sceneview
