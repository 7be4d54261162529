/*
 * Works out which part of the item a change touches and redraws it from the facade's picture.
 * Positions come in picture pixels and are scaled by item height over buffer height, so
 * bufferHeight has to be set first. Touched areas join in m_dirty until paint() clears it. The
 * item does not listen to the facade itself: updateFramebuffer() and moveCursor() have to be
 * called from outside.
 */
#include "screenshare_client/painter.h"

#include "client-log.h"
#include "screenshare_client/clientfacade.h"

#include <pestd/expected.h>

#include <QPainter>
#include <QRectF>

#include <cmath>

using namespace screenshare::detail;

namespace screenshare {

namespace {

pestd::expected<double, std::string> scaleFactor(double itemHeight, int bufferHeight)
{
    if (bufferHeight == 0)
        return pestd::unexpected(std::string("buffer height not initalized"));
    return itemHeight / bufferHeight;
}

} // namespace

Painter::Painter(QQuickItem *parent) : QQuickPaintedItem(parent) { }

Painter::~Painter() = default;

void Painter::setScreenShare(ClientFacade *screenShare)
{
    m_screenShare = screenShare;
    Q_EMIT screenShareChanged();
    update();
}

void Painter::setCursorColor(const QColor &color)
{
    if (color != m_cursorColor)
        m_cursorColor = color;
}

void Painter::setCursorSize(int size)
{
    if (size != m_cursorSize)
        m_cursorSize = size;
}

void Painter::setBufferHeight(int height)
{
    if (height != m_bufferHeight)
        m_bufferHeight = height;
}

// Adds 2 pixels on each side of the circle for its outline, then rounds outwards. With size 15 and
// x at 100, the box runs from 90.5 to 109.5 and becomes 90 to 110.
QRect Painter::cursorBox(double x, double y) const
{
    const double half = m_cursorSize * 0.5;
    return QRectF(x - half - 2, y - half - 2, m_cursorSize + 4, m_cursorSize + 4).toAlignedRect();
}

void Painter::updateFramebuffer(QRect updateRect)
{
    const auto scale = scaleFactor(height(), m_bufferHeight);
    if (!scale) {
        LOG_DEBUG(lcPainter, "unable to update buffer");
        return;
    }
    const double s = scale.unwrap_as();
    // Rounding outwards keeps partly covered pixels. At scale 0.5, x 101 and width 11 become 50.5
    // to 56, so the area spans 50 to 56.
    m_dirty |= QRectF(updateRect.x() * s, updateRect.y() * s, updateRect.width() * s,
                      updateRect.height() * s)
                   .toAlignedRect();
    update(m_dirty);
}

void Painter::moveCursor(QPoint cursor)
{
    const auto scale = scaleFactor(height(), m_bufferHeight);
    if (!scale) {
        LOG_DEBUG(lcPainter, "unable to move cursor");
        return;
    }
    const double x = cursor.x() * scale.unwrap_as();
    const double y = cursor.y() * scale.unwrap_as();
    // The position (0, 0) stands for no pen: no new box is added, but the old one below still is,
    // so the last circle gets erased.
    if (cursor != QPoint(0, 0))
        m_dirty |= cursorBox(x, y);
    if (m_cursorX != 0.0 || m_cursorY != 0.0)
        m_dirty |= cursorBox(m_cursorX, m_cursorY);
    // A null rectangle would ask for a repaint of the whole item, as update() without an argument
    // does.
    if (!m_dirty.isNull())
        update(m_dirty);
    m_cursorX = x;
    m_cursorY = y;
}

void Painter::paint(QPainter *painter)
{
    if (!m_screenShare)
        return;
    const QImage framebuffer = m_screenShare->framebuffer();
    if (!framebuffer.isNull()) {
        // The aspect ratio is kept only in this step; drawImage() then fills the item. A 1000x2000
        // picture in a 500x900 item is scaled to 450x900 and stretched to 500 wide.
        const QImage scaled = framebuffer.scaled(int(width()), int(height()), Qt::KeepAspectRatio,
                                                 Qt::SmoothTransformation);
        painter->drawImage(QRectF(0, 0, width(), height()), scaled);
    }
    if (m_cursorX != 0.0 || m_cursorY != 0.0) {
        painter->setPen(m_cursorColor);
        painter->setBrush(QBrush(m_cursorColor, Qt::SolidPattern));
        painter->drawEllipse(int(m_cursorX - m_cursorSize * 0.5),
                             int(m_cursorY - m_cursorSize * 0.5), m_cursorSize, m_cursorSize);
    }
    m_dirty = QRect();
}

} // namespace screenshare
