/*
 * Qt Quick fills a node through its setters and calls update(); later the renderer reaches the
 * drawable kinds through their EPNode base and calls draw() with a prepared painter. Bounds,
 * transparency and antialiasing live in that base, where the renderer reads them. Setters with an
 * empty body accept a request that has no effect on the picture. Nine-patch nodes and layers have
 * no EPNode base, so they offer no draw() at all.
 */
#pragma once

// The scene-graph nodes of the e-paper back-end: rectangles, images, glyph runs and painted
// items keep their parameters and paint themselves; nine-patch images and layers are taken
// but draw nothing. EPTexture is a plain QImage that image nodes paint.

#include "epframebuffer/epnode.h"

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QSGNinePatchNode>
#include <QSGTexture>

#include <private/qsgadaptationlayer_p.h>

// Holds no graphics resource, only the image, whose pixels are shared with other QImage copies
// until one of them is written to.
class EPTexture : public QSGTexture
{
    Q_OBJECT

public:
    // Without the alpha option the image is stored as 32-bit RGB.
    EPTexture(const QImage &image, QQuickWindow::CreateTextureOptions options);

    // The scene graph takes textures with equal keys for the same texture, so ids must differ
    // between textures in use.
    qint64 comparisonKey() const override { return m_id; }
    QSize textureSize() const override { return m_image.size(); }
    // Follows the stored format, not the caller's image: an ARGB image passed without the alpha
    // option is kept as RGB and reports false.
    bool hasAlphaChannel() const override { return m_image.hasAlphaChannel(); }
    bool hasMipmaps() const override { return false; }
    // In pixels, not in the range 0 to 1 that the name suggests: a 100 by 50 image gives (0, 0,
    // 100, 50). Code using this rectangle must not multiply it by the texture size again.
    QRectF normalizedTextureSubRect() const override { return QRectF(m_image.rect()); }
    bool isAtlasTexture() const override { return false; }

    QImage image() const { return m_image; }
    // Valid only as long as the texture lives; image() returns a shared copy that can outlast it.
    const QImage &imageRef() const { return m_image; }

private:
    QImage m_image;
    int m_id;
};

class EPRectangleNode : public QSGInternalRectangleNode, public EPNode
{
public:
    EPRectangleNode();

    void setRect(const QRectF &rect) override;
    void setColor(const QColor &color) override;
    void setPenColor(const QColor &color) override;
    void setPenWidth(qreal width) override;
    void setGradientStops(const QGradientStops &stops) override;
    // The direction is not kept, so draw() has only the stops to go by.
    void setGradientVertical(bool) override { }
    void setRadius(qreal radius) override;
    // Goes straight to the EPNode member behind hasAntialiasing() and leaves m_dirty alone.
    void setAntialiasing(bool antialiasing) override { m_antialiasing = antialiasing; }
    void setAligned(bool) override { }
    void update() override;
    // Visitors get nothing from these nodes; the renderer recognises them by the type tag in their
    // flags instead.
    void accept(QSGNodeVisitorEx *) override { }

    void draw(QPainter *painter) const override;

private:
    QColor m_color = Qt::transparent;
    QColor m_penColor = Qt::transparent;
    double m_penWidth = 0;
    double m_radius = 0;
    QGradientStops m_stops;
    bool m_dirty = false;
};

// Keeps the picture as a QImage and stores no pointer to the texture it came from. The inner
// rectangles, mirroring and mipmap filtering are dropped, so an image is described by its target,
// its source part, the filtering and the two wrap modes.
class EPImageNode : public QSGInternalImageNode, public EPNode
{
public:
    EPImageNode();

    void setTargetRect(const QRectF &rect) override;
    void setInnerTargetRect(const QRectF &) override { }
    void setInnerSourceRect(const QRectF &) override { }
    void setSubSourceRect(const QRectF &rect) override;
    void setTexture(QSGTexture *texture) override;
    void setAntialiasing(bool antialiasing) override;
    void setMirror(bool, bool) override { }
    void setMipmapFiltering(QSGTexture::Filtering) override { }
    void setFiltering(QSGTexture::Filtering filtering) override;
    void setHorizontalWrapMode(QSGTexture::WrapMode mode) override;
    void setVerticalWrapMode(QSGTexture::WrapMode mode) override;
    void update() override;
    void accept(QSGNodeVisitorEx *) override { }

    void draw(QPainter *painter) const override;

    // For tests: the scaled copy drawn instead of the source, null when the source is drawn.
    const QImage &cachedImage() const { return m_cached; }

private:
    void updateCache();

    QImage m_cached;
    QImage m_source;
    QRectF m_subSource;
    QRectF m_target;
    bool m_linearFiltering = false;
    // Clamping stands for a single picture; a tiled image asks for Repeat, separately for each
    // direction.
    QSGTexture::WrapMode m_horizontalWrap = QSGTexture::ClampToEdge;
    QSGTexture::WrapMode m_verticalWrap = QSGTexture::ClampToEdge;
    bool m_dirty = false;
};

// Text style and style colour are dropped, so outlined, raised or sunken text has only the plain
// glyphs and one colour to be drawn with.
class EPGlyphNode : public QSGGlyphNode, public EPNode
{
public:
    EPGlyphNode();

    void setGlyphs(const QPointF &position, const QGlyphRun &glyphs) override;
    void setColor(const QColor &color) override { m_color = color; }
    void setStyle(QQuickText::TextStyle) override { }
    void setStyleColor(const QColor &) override { }
    QPointF baseLine() const override { return m_position; }
    void setPreferredAntialiasingMode(AntialiasingMode) override { }
    void update() override;
    void accept(QSGNodeVisitorEx *) override { }

    void draw(QPainter *painter) const override;

private:
    QPointF m_position;
    QColor m_color = Qt::black;
    QGlyphRun m_glyphs;
};

// There is no texture between the item and the screen: texture() is null, toImage() is empty, and
// settings about render targets, texture size or smoothing have nothing to act on.
class EPPainterNode : public QSGPainterNode, public EPNode
{
public:
    explicit EPPainterNode(QQuickPaintedItem *item);

    void setPreferredRenderTarget(QQuickPaintedItem::RenderTarget) override { }
    void setSize(const QSize &size) override;
    // Replaces the earlier rectangle instead of adding to it; QQuickPaintedItem joins its own
    // update areas before it passes them on. The default argument is the null rectangle, which
    // stands for the whole item.
    void setDirty(const QRect &dirtyRect = QRect()) override { m_dirtyRect = dirtyRect; }
    // Stored with the opposite sense. An item that claims opaque painting makes isOpaque() true
    // and must then cover its whole area, because the renderer may take what lies below as hidden.
    void setOpaquePainting(bool opaque) override { m_transparent = !opaque; }
    void setLinearFiltering(bool) override { }
    void setMipmapping(bool) override { }
    void setSmoothPainting(bool) override { }
    void setFillColor(const QColor &) override { }
    void setContentsScale(qreal) override { }
    void setFastFBOResizing(bool) override { }
    void setTextureSize(const QSize &) override { }
    QImage toImage() const override { return {}; }
    void update() override;
    QSGTexture *texture() const override { return nullptr; }
    void accept(QSGNodeVisitorEx *) override { }

    void draw(QPainter *painter) const override;

    // Item pixels the item repainted since the last frame; null for the whole item.
    const QRect &dirtyRect() const { return m_dirtyRect; }
    // Becomes null once the item is destroyed, which can happen while the node still exists, so
    // check it before use.
    QQuickPaintedItem *item() const { return m_item; }

private:
    QPointer<QQuickPaintedItem> m_item;
    QRect m_dirtyRect;
};

class EPNinePatchNode : public QSGNinePatchNode
{
public:
    EPNinePatchNode();
    ~EPNinePatchNode() override;

    void setTexture(QSGTexture *texture) override;
    void setBounds(const QRectF &bounds) override { m_bounds = bounds; }
    void setDevicePixelRatio(qreal ratio) override { m_devicePixelRatio = ratio; }
    void setPadding(qreal left, qreal top, qreal right, qreal bottom) override;
    void update() override;

private:
    QSGTexture *m_texture = nullptr;
    QRectF m_bounds;
    double m_devicePixelRatio = 1.0;
    QRectF m_padding;
};

// Stands in for an offscreen copy of an item but never holds pixels: the item and size given to it
// are ignored and its texture size is empty. It still needs an id, because it is a texture and can
// be compared with others.
class EPLayer : public QSGLayer
{
    Q_OBJECT

public:
    EPLayer();

    qint64 comparisonKey() const override { return m_id; }
    QSize textureSize() const override { return {}; }
    bool hasAlphaChannel() const override { return false; }
    bool hasMipmaps() const override { return m_mipmaps; }
    // False tells the caller that there is no new content since the last call.
    bool updateTexture() override { return false; }

    void setItem(QSGNode *) override { }
    void setRect(const QRectF &) override { }
    void setSize(const QSize &) override { }
    void scheduleUpdate() override { }
    QImage toImage() const override { return {}; }
    void setLive(bool) override { }
    void setRecursive(bool) override { }
    void setFormat(Format) override { }
    // Remembered only so that hasMipmaps() agrees with what was set.
    void setHasMipmaps(bool mipmap) override { m_mipmaps = mipmap; }
    void setDevicePixelRatio(qreal) override { }
    void setMirrorHorizontal(bool) override { }
    void setMirrorVertical(bool) override { }
    void setSamples(int) override { }
    void markDirtyTexture() override { }
    void invalidated() override { }

private:
    int m_id;
    bool m_mipmaps = false;
};
