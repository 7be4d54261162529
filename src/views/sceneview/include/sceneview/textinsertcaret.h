#pragma once

// Where dragged text would land: a black bar or line. Its owner asks for its position at
// most once a frame: scheduleUpdate coalesces requests into one positionNeeded at polish.

#include <QPainter>
#include <QQuickPaintedItem>

class TextInsertCaret : public QQuickPaintedItem
{
    Q_OBJECT

public:
    explicit TextInsertCaret(QQuickItem *parent = nullptr) : QQuickPaintedItem(parent) { }

    Q_INVOKABLE void scheduleUpdate()
    {
        if (m_updatePending)
            return;
        m_updatePending = true;
        polish();
    }

    void paint(QPainter *painter) override
    {
        painter->fillRect(QRectF(0, 0, width(), height()), Qt::black);
    }

Q_SIGNALS:
    void positionNeeded();

protected:
    void updatePolish() override
    {
        if (!m_updatePending)
            return;
        m_updatePending = false;
        Q_EMIT positionNeeded();
    }

private:
    bool m_updatePending = false;
};
