/*
 * Turns property changes into repaints and draws the cover from vector shapes. A setter emits
 * propertyChanged only on a real change; the slot then empties the held picture and asks for an
 * update. paint looks up the finished pixmap in the application-wide QPixmapCache and draws it if
 * absent, so cacheKey has to cover whatever drawCover and its helpers read.
 */
#include "ui/documentcover.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

namespace {

template<typename T>
bool coverAssign(T &stored, const T &value)
{
    if (stored == value)
        return false;
    stored = value;
    return true;
}

// Fuzzy, so that rounding noise from a binding causes no repaint. The comparison is relative:
// against a stored 0, any other value counts as a change.
bool coverAssignReal(qreal &stored, qreal value)
{
    if (qFuzzyCompare(stored, value))
        return false;
    stored = value;
    return true;
}

// The shortest text that reads back as the same number, so sizes that differ slightly still get
// different keys.
QString coverNumber(qreal value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

DocumentCover::DocumentCover(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    connect(this, &DocumentCover::propertyChanged, this, &DocumentCover::handlePropertyChange);
    // The antialiasing of the drawing is part of the picture, so of the cache key.
    connect(this, &QQuickItem::antialiasingChanged, this, &DocumentCover::handlePropertyChange);
}

// Each expansion defines one setter; assign stores the value and tells whether it differed.
#define QZ_COVER_SETTER(name, type, member, assign)                                                \
    void DocumentCover::name(type value)                                                           \
    {                                                                                              \
        if (assign(member, value))                                                                 \
            Q_EMIT propertyChanged();                                                              \
    }
QZ_COVER_SETTER(setDocumentType, DocumentType, m_documentType, coverAssign)
QZ_COVER_SETTER(setBorderWidth, qreal, m_borderWidth, coverAssignReal)
QZ_COVER_SETTER(setDecorationScale, qreal, m_decorationScale, coverAssignReal)
QZ_COVER_SETTER(setColor, const QColor &, m_color, coverAssign)
QZ_COVER_SETTER(setBackgroundColor, const QColor &, m_backgroundColor, coverAssign)
QZ_COVER_SETTER(setBorderColor, const QColor &, m_borderColor, coverAssign)
QZ_COVER_SETTER(setFillMode, FillMode, m_fillMode, coverAssign)
QZ_COVER_SETTER(setCoverSmooth, bool, m_smooth, coverAssign)
QZ_COVER_SETTER(setCached, bool, m_cached, coverAssign)
#undef QZ_COVER_SETTER

void DocumentCover::handlePropertyChange()
{
    m_picture = QImage();
    update();
}

QString DocumentCover::cacheKey() const
{
    // A 120 by 160 cover with default properties and no antialiasing gives
    // 0:1:#ffffffff:#ff000000:#ffffffff:0:120x160; a decoration scale of 2 adds :2:0.
    QString key
        = QStringLiteral("%1:%2:%3:%4:%5:%6:%7x%8")
              .arg(int(m_documentType))
              .arg(coverNumber(m_borderWidth), m_color.name(QColor::HexArgb),
                   m_borderColor.name(QColor::HexArgb), m_backgroundColor.name(QColor::HexArgb))
              .arg(int(m_fillMode))
              .arg(coverNumber(width()), coverNumber(height()));
    // Appended only when they differ from the defaults, so the default covers keep the key
    // they always had.
    if (!qFuzzyCompare(m_decorationScale, 1.0) || antialiasing())
        key += QStringLiteral(":%1:%2")
                   .arg(coverNumber(m_decorationScale))
                   .arg(int(antialiasing()));
    return key;
}

void DocumentCover::paint(QPainter *painter)
{
    painter->save();
    if (m_cached) {
        const QString key = cacheKey();
        QPixmap pixmap;
        if (!QPixmapCache::find(key, &pixmap)) {
            // Rounded up, as a width of 100.4 cut to 100 would lose the last partial column.
            pixmap = QPixmap(int(std::ceil(width())), int(std::ceil(height())));
            pixmap.fill(Qt::transparent);
            QPainter coverPainter(&pixmap);
            drawCover(&coverPainter);
            // Painting has to end before the pixmap is shared with the cache.
            coverPainter.end();
            // The cache may drop the entry at a later time; the next paint then draws it anew.
            QPixmapCache::insert(key, pixmap);
        }
        m_picture = pixmap.toImage();
        if (m_smooth)
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QPointF(0, 0), m_picture);
    } else {
        drawCover(painter);
    }
    painter->restore();
}

void DocumentCover::drawCover(QPainter *painter) const
{
    QPen pen = Qt::NoPen;
    if (m_borderWidth > 0)
        pen = QPen(m_borderColor, m_borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setRenderHint(QPainter::Antialiasing, antialiasing());
    const qreal w = width();
    const qreal h = height();
    switch (m_documentType) {
    case Undefined:
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A pen of width 1 centred on half coordinates fills whole units: at a width of 100 the
        // edges lie at 0.5 and 99.5, and the stroke reaches exactly 0 and 100.
        painter->drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
        break;
    case Notebook:
        drawBook(painter, pen);
        painter->setPen(pen);
        painter->setBrush(m_color);
        // Drawn after the book so that the band covers its left edge. At scale 1 it is 11 wide,
        // which a pen of width 1 extends to 12.
        painter->drawRect(QRectF(0.5, 0.5, 12 * m_decorationScale - 1, h - 1));
        break;
    case Ebook:
        drawBook(painter, pen);
        break;
    case Pdf:
        drawSheet(painter, pen);
        break;
    }
}

void DocumentCover::drawBook(QPainter *painter, const QPen &pen) const
{
    const qreal w = width();
    const qreal h = height();
    const qreal r = 18 * m_decorationScale;
    // Only the right-hand corners are rounded. With w 100 and r 18 the top edge ends at 81.5 and
    // the curve meets the right edge at y 18.
    QPainterPath outline(QPointF(0.5, 0.5));
    outline.lineTo(w - 0.5 - r, 0.5);
    outline.quadTo(w - 0.5, 0.5, w - 0.5, r);
    outline.lineTo(w - 0.5, h - 0.5 - r);
    outline.quadTo(w - 0.5, h - 0.5, w - 0.5 - r, h - 0.5);
    outline.lineTo(r, h - 0.5);
    outline.lineTo(0.5, h - 0.5);
    outline.lineTo(0.5, 0.5);
    if (m_fillMode == Transparent) {
        // Encloses just the two slivers outside the rounded corners, so whatever lies under the
        // item stays visible in the middle and looks rounded.
        QPainterPath corners(QPointF(w, 0));
        corners.lineTo(w - r, 0);
        corners.quadTo(w, 0, w, r);
        corners.lineTo(w, h - r);
        corners.quadTo(w, h, w - r, h);
        corners.lineTo(r, h);
        corners.lineTo(w, h);
        corners.lineTo(w, 0);
        painter->fillPath(corners, m_backgroundColor);
    } else {
        painter->fillPath(outline, m_color);
    }
    painter->strokePath(outline, pen);
}

void DocumentCover::drawSheet(QPainter *painter, const QPen &pen) const
{
    const qreal w = width();
    const qreal h = height();
    const qreal d = 40 * m_decorationScale;
    // x + d equals w - 1, so the flap ends on the right border: w 100 and d 40 give a flap from 59
    // to 99.
    const qreal x = w - d - 1;
    if (m_fillMode == Transparent) {
        painter->setPen(QPen(m_backgroundColor, 1));
        painter->setBrush(m_backgroundColor);
        // Hides the corner beyond the fold; the rest of the sheet stays see-through.
        painter->drawPolygon(QPolygonF({{x, 0.5}, {w, 0.5}, {w, d}}));
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        painter->drawPolygon(
            QPolygonF({{0.5, 0.5}, {x - 1, 0.5}, {w - 1, d}, {w - 1, h}, {0.5, h}}));
    }
    // The flap is white whatever the cover's colour.
    painter->setPen(pen);
    painter->setBrush(Qt::white);
    painter->drawPolygon(QPolygonF({{x, 0.5}, {x, d}, {x + d, d}}));
    if (m_borderWidth > 0) {
        // The top edge stops at x and the right edge starts at d; the flap's slanted side, drawn
        // with the same pen, closes the gap.
        painter->drawLine(QPointF(0.5, 0.5), QPointF(x, 0.5));
        painter->drawLine(QPointF(w - 1, d), QPointF(w - 1, h - 1));
        painter->drawLine(QPointF(0.5, h - 1), QPointF(w - 1, h - 1));
        painter->drawLine(QPointF(0.5, 0.5), QPointF(0.5, h - 1));
    }
}
