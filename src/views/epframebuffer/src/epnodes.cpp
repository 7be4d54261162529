/*
 * Paints the scene graph's rectangles, images, glyph runs and painted items with a QPainter.
 * Setters only store values; update must follow them, as it marks the node dirty and so lets the
 * renderer learn of the change. draw then paints from the stored state, while m_rectangle holds
 * the area the node takes up and m_transparent whether what lies beneath may show through.
 * Rectangles and images skip an update when no setter changed anything; glyph and painter nodes
 * mark themselves each time. Nine-patch nodes and layers are accepted but not painted.
 */
#include "epframebuffer/epnodes.h"

#include "ep-log.h"
#include "shared/log.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRawFont>

#include <private/qsgtexture_p.h>

#include <algorithm>
#include <atomic>
#include <cmath>

EPNode *EPNode::from(QSGGeometryNode *node)
{
    // The tag says which class the node is; the EPNode base sits at a different offset in each.
    switch (type(node)) {
    case RectangleNodeType:
        return static_cast<EPRectangleNode *>(node);
    case ImageNodeType:
        return static_cast<EPImageNode *>(node);
    case GlyphNodeType:
        return static_cast<EPGlyphNode *>(node);
    case PainterNodeType:
        return static_cast<EPPainterNode *>(node);
    default:
        return nullptr;
    }
}

namespace {

// Textures take the value after the increment and layers the one before it, so the first texture
// has id 1 and the first layer id 0.
std::atomic<int> s_textureIds {0};
std::atomic<int> s_layerIds {0};

void markNodeDirty(QSGNode *node)
{
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
}

QImage textureImage(const QImage &image, QQuickWindow::CreateTextureOptions options)
{
    // An image already in a fitting format is returned as it is and shares its pixels, which lets
    // EPImageNode::setTexture recognise an unchanged picture by address.
    if (!options.testFlag(QQuickWindow::TextureHasAlphaChannel))
        return image.format() == QImage::Format_RGB32 ? image
                                                      : image.convertToFormat(QImage::Format_RGB32);
    if (image.format() == QImage::Format_RGB32
        || image.format() == QImage::Format_ARGB32_Premultiplied)
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

EPTexture::EPTexture(const QImage &image, QQuickWindow::CreateTextureOptions options)
    : m_image(textureImage(image, options)), m_id(++s_textureIds)
{ }

// Rectangles.

EPRectangleNode::EPRectangleNode()
{
    initialiseNode(this, RectangleNodeType);
}

void EPRectangleNode::setRect(const QRectF &rect)
{
    if (rect != m_rectangle) {
        m_rectangle = rect;
        m_dirty = true;
    }
}

void EPRectangleNode::setColor(const QColor &color)
{
    if (color != m_color) {
        m_color = color;
        m_dirty = true;
    }
}

void EPRectangleNode::setPenColor(const QColor &color)
{
    if (color != m_penColor) {
        m_penColor = color;
        m_dirty = true;
    }
}

void EPRectangleNode::setPenWidth(qreal width)
{
    if (width != m_penWidth) {
        m_penWidth = width;
        m_dirty = true;
    }
}

void EPRectangleNode::setGradientStops(const QGradientStops &stops)
{
    if (stops != m_stops) {
        m_stops = stops;
        m_dirty = true;
    }
}

void EPRectangleNode::setRadius(qreal radius)
{
    if (radius != m_radius) {
        m_radius = radius;
        m_dirty = true;
    }
}

void EPRectangleNode::update()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    // Rounded corners leave part of the rectangle uncovered, so even an opaque colour counts as
    // transparent with a radius of 8.
    m_transparent
        = m_color.alpha() < 255 || (m_penWidth > 0 && m_penColor.alpha() < 255) || m_radius > 0;
    markNodeDirty(this);
}

void EPRectangleNode::draw(QPainter *painter) const
{
    if (m_penWidth == 0 && m_color == QColor(Qt::transparent))
        return;
    QRectF rect = m_rectangle;
    painter->setPen(Qt::NoPen);
    if (m_penWidth > 0 && m_penColor.isValid()) {
        painter->setPen(QPen(m_penColor, m_penWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        // The pen is centred on the outline, so the rectangle shrinks by half its width to keep
        // the border inside: (0, 0, 100, 50) with a pen of 4 becomes (2, 2, 96, 46).
        const double half = m_penWidth / 2;
        rect.adjust(half, half, -half, -half);
    }
    if (m_stops.size() < 2) {
        painter->setBrush(m_color);
    } else {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setStops(m_stops);
        painter->setBrush(gradient);
    }
    if (m_radius > 0) {
        // The radius is limited to half the shorter side: 30 on a 100 by 20 rectangle becomes 10.
        const double radius
            = std::min(m_radius, std::min(std::abs(rect.width()), std::abs(rect.height())) / 2);
        painter->drawRoundedRect(rect, radius, radius);
    } else {
        painter->drawRect(rect);
    }
}

// Images.

EPImageNode::EPImageNode()
{
    initialiseNode(this, ImageNodeType);
}

void EPImageNode::setTargetRect(const QRectF &rect)
{
    if (rect != m_target) {
        m_target = rect;
        m_dirty = true;
    }
}

void EPImageNode::setSubSourceRect(const QRectF &rect)
{
    if (rect != m_subSource) {
        m_subSource = rect;
        m_dirty = true;
    }
}

void EPImageNode::setTexture(QSGTexture *texture)
{
    // Every texture of this back-end is an EPTexture; anything else carries no pixels here.
    auto *epTexture = qobject_cast<EPTexture *>(texture);
    if (!epTexture) {
        LOG_WARNING(lcEpDefault, "image node given a texture of another back-end");
        return;
    }
    const QImage &image = epTexture->imageRef();
    // m_source keeps its pixels alive, so their address cannot be reused by another image: an
    // equal address means the same picture, and no new scaling or repaint is needed.
    if (!m_source.isNull() && image.constBits() == m_source.constBits())
        return;
    m_source = image;
    m_dirty = true;
    if (m_target.isNull())
        m_target = QRectF(m_source.rect());
}

void EPImageNode::setAntialiasing(bool antialiasing)
{
    if (antialiasing != m_antialiasing) {
        m_antialiasing = antialiasing;
        m_dirty = true;
    }
}

void EPImageNode::setFiltering(QSGTexture::Filtering filtering)
{
    const bool linear = filtering == QSGTexture::Linear;
    if (linear != m_linearFiltering) {
        m_linearFiltering = linear;
        m_dirty = true;
    }
}

void EPImageNode::setHorizontalWrapMode(QSGTexture::WrapMode mode)
{
    if (mode != m_horizontalWrap) {
        m_horizontalWrap = mode;
        m_dirty = true;
    }
}

void EPImageNode::setVerticalWrapMode(QSGTexture::WrapMode mode)
{
    if (mode != m_verticalWrap) {
        m_verticalWrap = mode;
        m_dirty = true;
    }
}

void EPImageNode::update()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    updateCache();
    markNodeDirty(this);
}

void EPImageNode::updateCache()
{
    // With no valid target or no image the node claims no area.
    if (!m_target.isValid() || m_source.isNull()) {
        m_rectangle = QRectF();
        return;
    }
    m_rectangle = m_target;
    const QSize targetSize = m_target.size().toSize();
    // Scaling is done once here instead of at every repaint. Wrapped images and those already of
    // the target's size get no copy; draw then uses the source.
    if (m_horizontalWrap != QSGTexture::ClampToEdge || m_verticalWrap != QSGTexture::ClampToEdge
        || m_source.size() == targetSize) {
        m_cached = QImage();
    } else {
        // The sub-source is in fractions of the image: (0.5, 0, 0.5, 1) of a 200 by 100 image
        // copies (100, 0, 100, 100). An empty one means the whole image.
        const QImage part = m_subSource.isEmpty()
            ? m_source
            : m_source.copy(QRectF(m_source.width() * m_subSource.x(),
                                   m_source.height() * m_subSource.y(),
                                   m_source.width() * m_subSource.width(),
                                   m_source.height() * m_subSource.height())
                                .toRect());
        m_cached = part.scaled(targetSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // This goes by the format, not the pixels: RGB32 counts as opaque, ARGB32_Premultiplied as
    // transparent even if every pixel is solid.
    m_transparent = m_source.hasAlphaChannel();
}

void EPImageNode::draw(QPainter *painter) const
{
    if (!m_cached.isNull()) {
        painter->drawImage(m_rectangle.topLeft(), m_cached);
    } else if (m_horizontalWrap != QSGTexture::Repeat && m_verticalWrap != QSGTexture::Repeat) {
        painter->drawImage(m_rectangle, m_source);
    } else {
        QBrush brush(m_source);
        QTransform transform = QTransform::fromTranslate(-m_source.width() * m_subSource.x(),
                                                         -m_source.height() * m_subSource.y());
        // When only one direction repeats, the clamped one is stretched so that a single tile
        // spans the target: a source 50 high in a target 200 high is scaled by 4. The repeating
        // direction keeps the image's own size.
        if (m_horizontalWrap == QSGTexture::ClampToEdge)
            transform.scale(m_target.width() / m_source.width(), 1);
        else if (m_verticalWrap == QSGTexture::ClampToEdge)
            transform.scale(1, m_target.height() / m_source.height());
        brush.setTransform(transform);
        painter->fillRect(m_target, brush);
    }
}

// Glyph runs.

EPGlyphNode::EPGlyphNode()
{
    initialiseNode(this, GlyphNodeType);
    m_transparent = true;
}

void EPGlyphNode::setGlyphs(const QPointF &position, const QGlyphRun &glyphs)
{
    m_glyphs = glyphs;
    // With the stored bounding rectangle cleared, Qt works it out from the glyphs.
    m_glyphs.setBoundingRect(QRectF());
    const double ascent = m_glyphs.rawFont().ascent();
    // Shifted up by the ascent just as draw does, then widened by 2 on each side. Bounds (0, 4,
    // 50, 12) at position (10, 100) with an ascent of 16 give (10, 88, 50, 12), then (8, 86, 54,
    // 16).
    m_rectangle = m_glyphs.boundingRect()
                      .translated(position)
                      .translated(0, -ascent)
                      .adjusted(-2, -2, 2, 2);
    m_position = position;
}

void EPGlyphNode::update()
{
    markNodeDirty(this);
}

void EPGlyphNode::draw(QPainter *painter) const
{
    painter->setPen(m_color);
    painter->drawGlyphRun(QPointF(m_position.x(), m_position.y() - m_glyphs.rawFont().ascent()),
                          m_glyphs);
}

// Painted items.

EPPainterNode::EPPainterNode(QQuickPaintedItem *item) : m_item(item)
{
    initialiseNode(this, PainterNodeType);
    m_transparent = true;
    // The item's size is cut to whole units: a width of 99.7 gives 99.
    if (item)
        m_rectangle = QRectF(0, 0, int(item->width()), int(item->height()));
}

void EPPainterNode::setSize(const QSize &size)
{
    m_rectangle = QRectF(0, 0, size.width(), size.height());
}

void EPPainterNode::update()
{
    markNodeDirty(this);
}

void EPPainterNode::draw(QPainter *painter) const
{
    if (!m_item)
        return;
    // The item's paint may change the painter's transform, clip or pen, and other nodes may have
    // left theirs. Save and restore keep its changes from later nodes; the brush and pen set here
    // give it a known start.
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(Qt::black);
    m_item->paint(painter);
    painter->restore();
}

// Nine-patch images: taken, never drawn.

EPNinePatchNode::EPNinePatchNode()
{
    // Unlike initialiseNode this sets no type tag, so EPNode::from does not take the node for one
    // of the paintable kinds.
    setGeometry(&EPNode::s_dummyGeometry);
    setMaterial(&EPNode::s_material);
}

EPNinePatchNode::~EPNinePatchNode()
{
    delete m_texture;
}

void EPNinePatchNode::setTexture(QSGTexture *texture)
{
    // The node owns its texture and deletes the old one on a change; without this test, setting
    // the same texture again would leave a dangling pointer.
    if (texture == m_texture)
        return;
    delete m_texture;
    m_texture = texture;
}

void EPNinePatchNode::setPadding(qreal left, qreal top, qreal right, qreal bottom)
{
    // The four values are kept as edges, so right() and bottom() of the rectangle give the last
    // two back.
    m_padding = QRectF(left, top, right - left, bottom - top);
}

void EPNinePatchNode::update()
{
    LOG_WARNING(lcEpDefault, "Nine patch not implemented");
}

// Layers: taken, never drawn.

EPLayer::EPLayer() : QSGLayer(*new QSGTexturePrivate(this)), m_id(s_layerIds++)
{
    LOG_WARNING(lcEpDefault, "Layers are not supported and don't make sense");
}
