#pragma once

// Fills a triangle along one edge or in one corner of its area (QML "Triangle").

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

class TriangleItem : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(Qt::Edges edge READ edge WRITE setEdge NOTIFY edgeChanged)

public:
    explicit TriangleItem(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    Qt::Edges edge() const { return m_edge; }
    void setEdge(Qt::Edges edge);

    // Empty for a combination of edges that names no side or corner.
    QPainterPath trianglePath() const;
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void colorChanged();
    void edgeChanged();

private:
    QColor m_color = Qt::black;
    Qt::Edges m_edge = Qt::TopEdge;
};
