#pragma once

// What the e-paper renderer sees of a drawable scene-graph node: its bounds, whether it
// hides what lies below, and how it paints itself with a QPainter. Every drawable node kind
// inherits EPNode beside its Qt node class and tags itself in the top four bits of the
// node's flags, which Qt leaves free, so that the renderer finds this base without RTTI.

#include <QRectF>
#include <QSGGeometry>
#include <QSGMaterial>
#include <QString>

class QPainter;
class QSGGeometryNode;

class EPDummyMaterial : public QSGMaterial
{
public:
    QSGMaterialType *type() const override;
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode renderMode) const override;
};

class EPNode
{
public:
    enum NodeType : unsigned {
        BaseNodeType = 0x00000000,
        RectangleNodeType = 0x10000000,
        ImageNodeType = 0x20000000,
        GlyphNodeType = 0x30000000,
        PainterNodeType = 0x40000000,
    };
    static constexpr unsigned kTypeMask = 0xF0000000;

    EPNode() = default;
    EPNode(const EPNode &) = default;
    EPNode &operator=(const EPNode &) = default;
    virtual ~EPNode();

    // Paints in the node's own coordinates; the renderer has set transform, clip and opacity.
    virtual void draw(QPainter *painter) const = 0;

    const QRectF &rectangle() const { return m_rectangle; }
    bool isTransparent() const { return m_transparent; }
    bool isOpaque() const { return !m_transparent; }
    bool hasAntialiasing() const { return m_antialiasing; }

    static NodeType type(const QSGGeometryNode *node);
    static EPNode *from(QSGGeometryNode *node);
    static QString name(const QSGGeometryNode *node);

    // Every kind carries these, so that Qt Quick takes it for a geometry node although
    // nothing is drawn through a graphics API.
    static QSGGeometry s_dummyGeometry;
    static EPDummyMaterial s_material;

protected:
    // Sets the geometry, the material and the tag of the kind.
    static void initialiseNode(QSGGeometryNode *node, NodeType type);

    QRectF m_rectangle;
    bool m_transparent = false;
    bool m_antialiasing = true;
};
