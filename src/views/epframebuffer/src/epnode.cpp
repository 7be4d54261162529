/*
 * Gives the back-end's nodes a common base and tells their kinds apart. A node's kind is a number
 * kept in its scene-graph flags. The nodes share one empty geometry and one material, since they
 * paint with a QPainter and not from vertices.
 */
#include "epframebuffer/epnode.h"

#include <QSGGeometryNode>

QSGGeometry EPNode::s_dummyGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0,
                                    QSGGeometry::UnsignedShortType);
EPDummyMaterial EPNode::s_material;

QSGMaterialType *EPDummyMaterial::type() const
{
    static QSGMaterialType type;
    return &type;
}

QSGMaterialShader *EPDummyMaterial::createShader(QSGRendererInterface::RenderMode) const
{
    return nullptr;
}

EPNode::~EPNode() = default;

void EPNode::initialiseNode(QSGGeometryNode *node, NodeType type)
{
    // Both objects are static and shared, so a node must not be flagged as owning them: Qt would
    // delete them with it.
    node->setGeometry(&s_dummyGeometry);
    node->setMaterial(&s_material);
    node->setFlags(QSGNode::Flags::fromInt(int(type)), true);
}

EPNode::NodeType EPNode::type(const QSGGeometryNode *node)
{
    // The mask drops the scene graph's own flags, which share the integer.
    return NodeType(unsigned(node->flags().toInt()) & kTypeMask);
}

QString EPNode::name(const QSGGeometryNode *node)
{
    switch (type(node)) {
    case RectangleNodeType:
        return QStringLiteral("rectanglenode");
    case ImageNodeType:
        return QStringLiteral("imagenode");
    case GlyphNodeType:
        return QStringLiteral("glyphnode");
    case PainterNodeType:
        return QStringLiteral("painternode");
    default:
        return QStringLiteral("base");
    }
}
