/*
 * Declares a painted item and the border object it owns. Setters store a value, signal the change
 * and ask for a repaint; outline() then builds the shape from the current size, border, radius and
 * notch values, and paint() strokes and fills it. The path is not cached, so no setter has to
 * invalidate anything.
 */
#pragma once

// The background of the design system's tooltips: a rounded rectangle with a notch on one
// side pointing at the item the tooltip explains.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace ark::controls {

class TooltipBoxBorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TooltipBoxBorder(QObject *parent = nullptr);

    double width() const { return m_width; }
    void setWidth(double width);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

Q_SIGNALS:
    void widthChanged();
    void colorChanged();
    // Follows widthChanged or colorChanged, so the box needs a single connection to repaint on
    // either.
    void changed();

private:
    double m_width = 0;
    QColor m_color;
};

class TooltipBox : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(ark::controls::TooltipBoxBorder *border READ border CONSTANT)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(double notchOffset READ notchOffset WRITE setNotchOffset NOTIFY notchOffsetChanged)
    Q_PROPERTY(
        double notchLongSide READ notchLongSide WRITE setNotchLongSide NOTIFY notchLongSideChanged)
    Q_PROPERTY(double notchShortSide READ notchShortSide WRITE setNotchShortSide NOTIFY
                   notchShortSideChanged)
    Q_PROPERTY(Qt::Edge position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(
        bool antialiasing READ boxAntialiasing WRITE setBoxAntialiasing NOTIFY antialiasingChanged)

public:
    explicit TooltipBox(QQuickItem *parent = nullptr);

    // Created in the constructor and never replaced, hence the CONSTANT property; the object's own
    // width and color still change.
    TooltipBoxBorder *border() const { return m_border; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double radius() const { return m_radius; }
    void setRadius(double value);
    double notchOffset() const { return m_notchOffset; }
    void setNotchOffset(double value);
    double notchLongSide() const { return m_notchLongSide; }
    void setNotchLongSide(double value);
    double notchShortSide() const { return m_notchShortSide; }
    void setNotchShortSide(double value);
    Qt::Edge position() const { return m_position; }
    void setPosition(Qt::Edge value);
    bool boxAntialiasing() const { return m_antialiasing; }
    // Named apart from QQuickItem::setAntialiasing(), which is not virtual; the constructor
    // connects the two.
    void setBoxAntialiasing(bool value);

    // Empty when the item is smaller than 10 pixels either way.
    QPainterPath outline() const;
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();
    void radiusChanged();
    void notchOffsetChanged();
    void notchLongSideChanged();
    void notchShortSideChanged();
    void positionChanged();
    void antialiasingChanged();

private:
    TooltipBoxBorder *m_border;
    QColor m_color;
    double m_radius = 0;
    // Distance from the centred place on the notched edge; outline() clamps the result.
    double m_notchOffset = 0;
    // Length along the edge, while the short side is how far the notch sticks out. Without a
    // border, 32 by 16 gives a right-angled tip.
    double m_notchLongSide = 32;
    double m_notchShortSide = 16;
    // Matches no Qt::Edge enumerator, so outline() adds no notch corners until a position is set.
    Qt::Edge m_position = Qt::Edge(0);
    bool m_antialiasing = false;
};

} // namespace ark::controls
