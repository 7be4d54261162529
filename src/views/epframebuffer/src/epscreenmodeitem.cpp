/*
 * Carries a screen mode set on a Qt Quick item into the scene graph. setMode stores the value and
 * requests a repaint; updatePaintNode then copies the item's size, mode and object name into an
 * EPScreenModeNode. Code that walks the tree gets that node back through EPScreenModeNode::from,
 * which goes by the type number.
 */
#include "epframebuffer/epscreenmodeitem.h"

#include "epframebuffer/eprenderloop.h"

EPScreenModeItem::EPScreenModeItem(QQuickItem *parent) : QQuickItem(parent)
{
    // A static local is initialised once, so the type is registered by the first item constructed
    // and not again.
    static const int registered = [] {
        qRegisterMetaType<EPScreenModeItem::Mode>("EPScreenModeItem::Mode");
        return 0;
    }();
    Q_UNUSED(registered)
    setFlag(ItemHasContents, true);
}

void EPScreenModeItem::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
    update();
}

QSGNode *EPScreenModeItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    // Without the e-paper render loop no node of the custom type enters the scene graph.
    if (!EPRenderLoop::active())
        return nullptr;
    auto *node = static_cast<EPScreenModeNode *>(oldNode);
    if (!node)
        node = new EPScreenModeNode;
    node->rect = QRectF(0, 0, width(), height());
    node->mode = int(m_mode);
    node->name = objectName();
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}

QDataStream &operator<<(QDataStream &stream, EPScreenModeItem::Mode mode)
{
    return stream << int(mode);
}

QDataStream &operator>>(QDataStream &stream, EPScreenModeItem::Mode &mode)
{
    int value = 0;
    stream >> value;
    mode = EPScreenModeItem::Mode(value);
    return stream;
}

EPScreenModeNode::EPScreenModeNode() : QSGNode(QSGNode::NodeType(kNodeType)) { }

EPScreenModeNode *EPScreenModeNode::from(QSGNode *node)
{
    return node && int(node->type()) == kNodeType ? static_cast<EPScreenModeNode *>(node) : nullptr;
}
