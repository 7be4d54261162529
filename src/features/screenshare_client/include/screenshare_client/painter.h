#pragma once

// The Qt Quick item that draws the shared screen: the facade's picture scaled to the item,
// and the tablet's pen as a filled circle. It repaints only what the updates and cursor
// moves touched.

#include <QColor>
#include <QPoint>
#include <QQuickPaintedItem>
#include <QRect>

namespace screenshare {

class ClientFacade;

class Painter : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(screenshare::ClientFacade *screenShare READ screenShare WRITE setScreenShare NOTIFY
                   screenShareChanged)
    Q_PROPERTY(QColor cursorColor READ cursorColor WRITE setCursorColor)
    Q_PROPERTY(int cursorSize READ cursorSize WRITE setCursorSize)
    Q_PROPERTY(int bufferHeight READ bufferHeight WRITE setBufferHeight)

public:
    explicit Painter(QQuickItem *parent = nullptr);
    ~Painter() override;

    ClientFacade *screenShare() const { return m_screenShare; }
    void setScreenShare(ClientFacade *screenShare);
    QColor cursorColor() const { return m_cursorColor; }
    void setCursorColor(const QColor &color);
    int cursorSize() const { return m_cursorSize; }
    void setCursorSize(int size);
    int bufferHeight() const { return m_bufferHeight; }
    void setBufferHeight(int height);

    Q_INVOKABLE void updateFramebuffer(QRect updateRect);
    Q_INVOKABLE void moveCursor(QPoint cursor);

    void paint(QPainter *painter) override;

    // For tests: what the next paint repaints.
    QRect dirty() const { return m_dirty; }

Q_SIGNALS:
    void screenShareChanged();

private:
    QRect cursorBox(double x, double y) const;

    ClientFacade *m_screenShare = nullptr;
    QRect m_dirty;
    double m_cursorX = 0;
    double m_cursorY = 0;
    QColor m_cursorColor;
    int m_cursorSize = 15;
    int m_bufferHeight = 0;
};

} // namespace screenshare
