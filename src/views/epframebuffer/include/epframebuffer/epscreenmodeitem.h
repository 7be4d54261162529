#pragma once

// An invisible item that says in which screen mode the panel refreshes what is redrawn under
// it. Its node carries the mode into the scene graph, where the renderer turns it into the
// frame's screen-mode map. Without the e-paper render loop it adds nothing to the scene.

#include <QDataStream>
#include <QDebug>
#include <QQuickItem>
#include <QRectF>
#include <QSGNode>
#include <QString>

class EPScreenModeItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY modeChanged)

public:
    // The numbers are those of EPScreenMode.
    enum class Mode { Pen = 0, Mono, Animation, UI, Content, Sleep, Overlay, LastScreenMode };
    Q_ENUM(Mode)

    explicit EPScreenModeItem(QQuickItem *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);

Q_SIGNALS:
    void modeChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    Mode m_mode = Mode::UI;
};

QDataStream &operator<<(QDataStream &stream, EPScreenModeItem::Mode mode);
QDataStream &operator>>(QDataStream &stream, EPScreenModeItem::Mode &mode);

class EPScreenModeNode : public QSGNode
{
public:
    // One past Qt's RenderNodeType: how the renderer recognises the node.
    static constexpr int kNodeType = 7;

    EPScreenModeNode();

    static EPScreenModeNode *from(QSGNode *node);

    int mode = 3;
    // In the item's coordinates: (0, 0, width, height).
    QRectF rect;
    QString name;
};
