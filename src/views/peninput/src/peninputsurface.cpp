#include "peninput/peninputsurface.h"
#include "peninput-log.h"
#include "shared/log.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include <private/qquickitem_p.h>

namespace {

PenPoint simulatedPenPoint(const QPointF &position)
{
    return {float(position.x()), float(position.y()), PenInputSurface::kSimulatedPressure, 0, 0};
}

} // namespace

PenInputSurface::PenInputSurface(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(&m_replayTimer, &QTimer::timeout, this, &PenInputSurface::replayLastPenPoint);
    applyMode();
}

PenInputSurface::~PenInputSurface() = default;

void PenInputSurface::setHandler(PenInputHandler *handler)
{
    if (handler == m_handler)
        return;
    m_handler = handler;
    Q_EMIT handlerChanged();
}

void PenInputSurface::setManager(PenInputSurfaceManager *manager)
{
    if (manager == m_manager)
        return;
    m_manager = manager;
    applyMode();
    Q_EMIT managerChanged();
}

void PenInputSurface::applyMode()
{
    LOG_DEBUG(lcPenInput, " -> manager {}", penInputDebugText(m_manager));
    if (m_manager) {
        setAcceptedMouseButtons(Qt::NoButton);
        setFlag(ItemHasContents, false);
        LOG_DEBUG(lcPenInput, "PenInputSurface running in device mode {}", penInputDebugText(this));
        m_manager->registerInput(this);
    } else {
        setAcceptedMouseButtons(Qt::LeftButton);
        setFlag(ItemHasContents, true);
        LOG_DEBUG(lcPenInput, "PenInputSurface running in desktop / mobile mode {}",
                  penInputDebugText(this));
    }
}

QTransform PenInputSurface::sceneTransform() const
{
    return QQuickItemPrivate::get(this)->itemToWindowTransform();
}

void PenInputSurface::setTransform(QTransform xform)
{
    auto *lineHandler = qobject_cast<PenInputLineHandler *>(m_handler);
    if (!lineHandler)
        return;
    const QTransform combined = xform * (m_manager ? sceneTransform() : QTransform());
    lineHandler->setTransform(combined, combined.inverted());
}

QPointF PenInputSurface::mapPenPositionToLocal(QPointF position)
{
    return m_manager ? sceneTransform().inverted().map(position) : position;
}

// A mouse reports its position far less often than a digitizer samples a pen, and the stroke
// builder reads the distance between two samples as the pen's speed: a brisk drag would be
// drawn as a pen rushed over the paper, and the ballpoint's ink then skips wherever its
// grain peaks, at the same length of every such stroke. A move is given to the handler in
// steps no longer than a digitizer's, so the stroke's speed is the hand's, not the event
// rate's.
void PenInputSurface::addSimulatedPoints(const QPointF &to)
{
    const QPointF from = m_samplePosition;
    const int steps = std::max(1, int(std::ceil(QLineF(from, to).length() / kSimulatedStep)));
    for (int i = 1; i <= steps; ++i) {
        PenPoint point = simulatedPenPoint(i == steps ? to : from + (to - from) * i / steps);
        m_handler->addPoint(point);
    }
    m_strokeMoved = m_strokeMoved || to != from;
    m_samplePosition = to;
}

void PenInputSurface::replayLastPenPoint()
{
    if (!m_handler || !m_strokeActive)
        return;
    PenPoint point = m_lastPoint;
    m_handler->addPoint(point);
}

void PenInputSurface::clearFramebuffer()
{
    if ((m_handler && m_handler->mainThreadLocked) || m_dirtyRegion.isNull())
        return;
    update(m_dirtyRegion.boundingRect());
    m_image = QImage();
    m_dirtyRegion = QRegion();
}

void PenInputSurface::paint(QPainter *painter)
{
    painter->drawImage(QPointF(0, 0), m_image);
}

void PenInputSurface::mousePressEvent(QMouseEvent *event)
{
    if (!simulating()) {
        event->ignore();
        return;
    }
    const QSize size {int(width()), int(height())};
    if (m_image.size() != size) {
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
    }
    m_handler->setPendingRegion(QRegion(0, 0, int(width()), int(height())));
    m_handler->targetImage = &m_image;
    if (event->modifiers().testFlag(Qt::AltModifier)) {
        LOG_DEBUG(lcPenInput, "Simulating Eraser Tip");
        m_handler->eraserTip = true;
    }
    const PenPoint first = simulatedPenPoint(event->position());
    m_strokeActive = m_handler->beginStroke(first);
    if (m_strokeActive) {
        PenPoint point = first;
        m_handler->addPoint(point);
        m_samplePosition = event->position();
        m_strokeMoved = false;
    } else {
        m_handler->cancelStroke();
    }
    update(m_handler->dirtyRect.toAlignedRect());
    event->accept();
}

void PenInputSurface::mouseMoveEvent(QMouseEvent *event)
{
    if (!simulating() || !m_strokeActive) {
        event->ignore();
        return;
    }
    m_replayTimer.start(kReplayInterval);
    m_lastPoint = simulatedPenPoint(event->position());
    addSimulatedPoints(event->position());
    const QRect drawn = m_handler->dirtyRect.toAlignedRect();
    m_handler->dirtyRect = QRectF();
    m_dirtyRegion += drawn;
    update(drawn);
    event->accept();
}

void PenInputSurface::mouseReleaseEvent(QMouseEvent *event)
{
    if (!simulating() || !m_strokeActive) {
        event->ignore();
        return;
    }
    addSimulatedPoints(event->position());
    // The samples of a pen's tap never all coincide, its tip trembles a little on the paper,
    // but a mouse reports one place for a click or a press held still: a stroke whose points
    // all coincide has no segment, and draws nothing live, on the tiles or in a file's
    // reader. The tremor of a pen makes of it the dot a pen's tap leaves.
    if (!m_strokeMoved)
        addSimulatedPoints(m_samplePosition + QPointF(kTapTremor, 0));
    m_handler->endStroke();
    m_handler->finalize();
    m_handler->eraserTip = false;
    m_dirtyRegion += m_handler->dirtyRect.toAlignedRect();
    m_handler->dirtyRect = QRectF();
    update(m_dirtyRegion.boundingRect());
    m_strokeActive = false;
    m_replayTimer.stop();
    event->accept();
}
