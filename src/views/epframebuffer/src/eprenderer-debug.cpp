// The renderer's dump of the scene graph and its render list, switched on by
// QSG_RENDERER_DEBUG=render.

#include "epframebuffer/epnode.h"
#include "epframebuffer/epnodes.h"
#include "epframebuffer/eprenderer.h"
#include "epframebuffer/epscreenmodeitem.h"

#include "ep-log.h"
#include "shared/log.h"

#include <QSGOpacityNode>
#include <QSGTransformNode>

namespace {

// Gives the object name and class of the QQuickPaintedItem behind a painter node, or an empty
// string for other nodes. The type check has to come before the cast to EPPainterNode.
QString describeDebugNode(QSGGeometryNode *node)
{
    if (EPNode::type(node) != EPNode::PainterNodeType)
        return {};
    QQuickPaintedItem *item = static_cast<EPPainterNode *>(node)->item();
    if (!item)
        return {};
    return QStringLiteral("(\"%1\" [%2])")
        .arg(item->objectName(), QString::fromLatin1(item->metaObject()->className()));
}

// Logs the node, then recurses into its children one level deeper. Unlike visitNode() it also
// enters blocked and fully transparent subtrees, so the tree can show nodes that have no entry in
// the render list.
void dumpDebugTree(QSGNode *node, int depth)
{
    // Two spaces per level, so depth 3 is indented by six. pad only points into this buffer, which
    // must live until the last log line of the call.
    const QByteArray indent(depth * 2, ' ');
    const std::string_view pad(indent.constData(), size_t(indent.size()));
    // Tested before the type switch, which would otherwise log the node under its plain scene
    // graph type.
    if (EPScreenModeNode *modeNode = EPScreenModeNode::from(node)) {
        LOG_DEBUG(lcEpDefault, "{}screen-mode-node({}): [{:.1f},{:.1f} {:.1f}x{:.1f}], mode={}",
                  pad, fmt::ptr(node), modeNode->rect.x(), modeNode->rect.y(),
                  modeNode->rect.width(), modeNode->rect.height(), modeNode->mode);
    } else {
        switch (node->type()) {
        case QSGNode::GeometryNodeType: {
            auto *geometryNode = static_cast<QSGGeometryNode *>(node);
            EPNode *epNode = EPNode::from(geometryNode);
            // A geometry node without an EPNode is logged with an empty rectangle; visitNode()
            // adds no render entry for it either.
            const QRectF rect = epNode ? epNode->rectangle() : QRectF();
            LOG_DEBUG(lcEpDefault,
                      "{}geometry-node({}): [{}] {} rect=[{:.3f}, {:.3f}, {:.3f}x{:.3f}]", pad,
                      fmt::ptr(node), EPNode::name(geometryNode), describeDebugNode(geometryNode),
                      rect.x(), rect.y(), rect.width(), rect.height());
            break;
        }
        case QSGNode::TransformNodeType: {
            const QTransform t = static_cast<QSGTransformNode *>(node)->matrix().toTransform();
            LOG_DEBUG(lcEpDefault,
                      "{}transform-node({}): dx/dy=[{:.3f} {:.3f}], sx/sy=[{:.3f} {:.3f}] "
                      "m21/12=[{:.3f} {:.3f}]",
                      pad, fmt::ptr(node), t.dx(), t.dy(), t.m11(), t.m22(), t.m21(), t.m12());
            break;
        }
        case QSGNode::ClipNodeType:
            LOG_DEBUG(lcEpDefault, "{}clip-node({}):", pad, fmt::ptr(node));
            break;
        case QSGNode::OpacityNodeType:
            LOG_DEBUG(lcEpDefault, "{}opacity-node({}): alpha={:f}", pad, fmt::ptr(node),
                      static_cast<QSGOpacityNode *>(node)->opacity());
            break;
        case QSGNode::RootNodeType:
            LOG_DEBUG(lcEpDefault, "{}root-node({}): ", pad, fmt::ptr(node));
            break;
        default:
            LOG_DEBUG(lcEpDefault, "{}other-node({}):", pad, fmt::ptr(node));
            break;
        }
    }
    for (QSGNode *child = node->firstChild(); child; child = child->nextSibling())
        dumpDebugTree(child, depth + 1);
}

} // namespace

// render() calls this after computeDamage() and before drawDamage(), because the entries need
// their visible regions and damageRegion must be final but not yet cleared.
void EPRenderer::dumpDebug() const
{
    if (QSGRootNode *root = rootNode())
        dumpDebugTree(root, 0);
    LOG_DEBUG(lcEpDefault, "Render list has {} elements", m_renderList.size());
    LOG_DEBUG(lcEpDefault, " - damage: {}", epDebugText(damageRegion));
    int index = 0;
    for (const RenderEntry &entry : m_renderList) {
        // The marker says whether the entry will be drawn in this frame. An item in plain view but
        // outside the damage is also marked as obscured. Both strings are ten characters wide to
        // keep the columns aligned.
        const char *marker
            = entry.visibleRegion.intersects(damageRegion) ? "          " : "*obscured*";
        const QRectF &r = entry.sceneRect;
        // visitNode() fills in either screenModeNode or the node and geometryNode pair, so this
        // test decides which pointers may be used below.
        if (entry.screenModeNode) {
            LOG_DEBUG(lcEpDefault,
                      " - {:3d}:     screen-mode {} [{}] sceneRect[{:.2f},{:.2f} {:.2f}x{:.2f}], "
                      "mode={}, name={}",
                      index, marker, fmt::ptr(entry.screenModeNode), r.x(), r.y(), r.width(),
                      r.height(), entry.screenModeNode->mode, entry.screenModeNode->name);
        } else {
            LOG_DEBUG(lcEpDefault,
                      " - {:3d}: {:>15} {} [{}] sceneRect=[{:.2f},{:.2f} {:.2f}x{:.2f}] {} {}",
                      index, EPNode::name(entry.geometryNode), marker, fmt::ptr(entry.geometryNode),
                      r.x(), r.y(), r.width(), r.height(),
                      entry.node->isTransparent() ? "translucent" : "opaque",
                      describeDebugNode(entry.geometryNode));
        }
        // The index follows paint order: 0 is drawn first and lies furthest back.
        ++index;
    }
}
