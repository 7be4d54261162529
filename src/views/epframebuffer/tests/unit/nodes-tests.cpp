/*
 * Checks the nodes, textures and contexts of the software scene graph, mostly by drawing and
 * reading pixels back. paintNode draws a single node into an image, where an untouched pixel keeps
 * the background colour. Tests about damage or skipped drawing put the node under the root of a
 * RendererFixture and render frames. Node properties are set first and update() is called before
 * the result is looked at. Warnings for unsupported requests are compared through a log capture.
 */
#include "common/scene-builder.h"
#include "testsupport/category-log.h"

#include <QPainter>
#include <QQuickPaintedItem>

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace eptest;

namespace {

QImage paintNode(const EPNode &node, QSize size, const QColor &background = Qt::white)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill is what makes untouched pixels comparable.
    image.fill(background);
    QPainter painter(&image);
    node.draw(&painter);
    return image;
}

TEST(EPRectangleNode, Opacity)
{
    struct Row
    {
        const char *name;
        QColor fill;
        double radius;
        double penWidth;
        QColor pen;
        bool opaque;
    };
    // Opaque means that nothing behind the rectangle can show. Rounded corners leave gaps, and an
    // alpha of 254 in the fill or 128 in the border already lets the background through. The
    // transparent pen of the first row does not count because its width is 0.
    const std::vector<Row> rows = {
        {"solid", Qt::black, 0, 0, Qt::transparent, true},
        {"rounded", Qt::black, 4, 0, Qt::transparent, false},
        {"half transparent border", Qt::black, 0, 1, QColor(0, 0, 0, 128), false},
        {"solid border", Qt::black, 0, 1, Qt::red, true},
        {"translucent fill", QColor(0, 0, 0, 254), 0, 0, Qt::transparent, false},
    };
    for (const Row &row : rows) {
        EPRectangleNode node;
        node.setRect(QRectF(0, 0, 10, 10));
        node.setColor(row.fill);
        node.setRadius(row.radius);
        node.setPenWidth(row.penWidth);
        node.setPenColor(row.pen);
        node.update();
        EXPECT_EQ(node.isOpaque(), row.opaque) << row.name;
        EXPECT_EQ(EPNode::type(&node), EPNode::RectangleNodeType);
        EXPECT_EQ(EPNode::from(&node), static_cast<EPNode *>(&node));
    }
}

TEST(EPRectangleNode, BorderIsStrokedInsideTheRectangle)
{
    EPRectangleNode node;
    node.setRect(QRectF(0, 0, 100, 40));
    node.setColor(Qt::white);
    node.setPenColor(Qt::black);
    node.setPenWidth(4);
    node.setAntialiasing(false);
    node.update();
    // The red background separates outside from inside: pixels 100 across and 40 down stay red, so
    // the border does not spill over the edge.
    const QImage image = paintNode(node, QSize(110, 50), Qt::red);
    // The pen runs along (2, 2, 96, 36): its 4 pixels fill 0..3 on every side.
    EXPECT_EQ(image.pixel(0, 20), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(3, 20), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(4, 20), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(99, 20), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(100, 20), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(50, 39), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(50, 40), qRgb(255, 0, 0));
}

TEST(EPRectangleNode, RadiusIsLimitedToHalfTheShorterSide)
{
    EPRectangleNode node;
    node.setRect(QRectF(0, 0, 100, 40));
    node.setColor(Qt::black);
    node.setRadius(50);
    node.setAntialiasing(false);
    node.update();
    const QImage image = paintNode(node, QSize(100, 40));
    // With the corner radius 20 the middle of the left side is filled; a radius of 50 would
    // have cut it away.
    EXPECT_EQ(image.pixel(1, 20), qRgb(0, 0, 0));
    // Pixel (1, 1) is about 26 away from the corner's centre at (20, 20), beyond the radius of 20,
    // so it keeps the background. At x = 20 the curve has reached the top edge and the fill
    // begins.
    EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 1), qRgb(0, 0, 0));
}

TEST(EPRectangleNode, TransparentFillWithoutBorderDrawsNothingAndStopsMakeAVerticalGradient)
{
    // No colour is set: the default fill is transparent, and the red background must survive.
    EPRectangleNode empty;
    empty.setRect(QRectF(0, 0, 10, 10));
    empty.update();
    EXPECT_EQ(paintNode(empty, QSize(10, 10), Qt::red).pixel(5, 5), qRgb(255, 0, 0));

    EPRectangleNode gradient;
    gradient.setRect(QRectF(0, 0, 10, 100));
    // Qt Quick gives a gradient rectangle its (white) colour too: a transparent one draws nothing.
    gradient.setColor(Qt::white);
    gradient.setGradientStops({{0.0, Qt::black}, {0.5, Qt::gray}, {1.0, Qt::white}});
    gradient.setGradientVertical(false);
    gradient.update();
    const QImage image = paintNode(gradient, QSize(10, 100), Qt::red);
    // Row 2 lies about 2 % down, close to black, and row 97 about 97 % down, close to white. Equal
    // pixels at both ends of row 50 show that the colour does not change across the width.
    EXPECT_LT(qGray(image.pixel(5, 2)), 20);
    EXPECT_GT(qGray(image.pixel(5, 97)), 235);
    EXPECT_EQ(image.pixel(2, 50), image.pixel(8, 50));
}

TEST(EPImageNode, DrawsTheSourceAScaledCopyOrATiling)
{
    QImage source(100, 100, QImage::Format_RGB32);
    source.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so the painting is finished
    // before the texture takes the image.
    QPainter(&source).fillRect(0, 0, 50, 50, Qt::black);
    EPTexture texture(source, {});
    struct Row
    {
        const char *name;
        QRectF target;
        QSGTexture::WrapMode wrap;
        QSize cached; // empty: the source is drawn
    };
    // Only the scaled target needs a cached copy, made in the target's size. At the same size, and
    // when tiling, the node draws from the source and the cache stays empty.
    const std::vector<Row> rows = {
        {"same size", QRectF(0, 0, 100, 100), QSGTexture::ClampToEdge, QSize(0, 0)},
        {"half size", QRectF(0, 0, 50, 50), QSGTexture::ClampToEdge, QSize(50, 50)},
        {"repeated", QRectF(0, 0, 200, 100), QSGTexture::Repeat, QSize(0, 0)},
    };
    for (const Row &row : rows) {
        EPImageNode node;
        node.setTexture(&texture);
        node.setTargetRect(row.target);
        node.setHorizontalWrapMode(row.wrap);
        node.update();
        EXPECT_EQ(node.rectangle(), row.target) << row.name;
        EXPECT_EQ(node.cachedImage().size(), row.cached) << row.name;
        EXPECT_TRUE(node.isOpaque()) << row.name;
        const QImage image = paintNode(node, QSize(200, 100), Qt::red);
        // Moves the sample points with the target: at half size (10, 10) becomes (5, 5), still in
        // the black quarter, and (75, 75) becomes (37, 37), still in the white part.
        const double scale = row.target.height() / 100.0;
        EXPECT_EQ(image.pixel(int(10 * scale), int(10 * scale)), qRgb(0, 0, 0)) << row.name;
        EXPECT_EQ(image.pixel(int(75 * scale), int(75 * scale)), qRgb(255, 255, 255)) << row.name;
        if (row.wrap == QSGTexture::Repeat) {
            // Column 110 is column 10 of the second tile, where the black quarter starts over.
            EXPECT_EQ(image.pixel(110, 10), qRgb(0, 0, 0)) << row.name << ": tiled";
        }
    }
}

TEST(EPImageNode, SameTextureTwiceIsNoChange)
{
    QImage source(8, 8, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    EPTexture texture(source, QQuickWindow::TextureHasAlphaChannel);
    // A second texture object over the first one's image: the node must treat it as unchanged
    // content although the pointer differs.
    EPTexture sharing(texture.image(), QQuickWindow::TextureHasAlphaChannel);
    // Declared after the textures, so it is destroyed before them and its node never points to a
    // dead texture.
    RendererFixture scene;
    auto *node = new EPImageNode;
    node->setTexture(&texture);
    node->update();
    scene.root->appendChildNode(node);
    // The first frame uses up the damage of adding the node. Without it the empty region expected
    // below could not be told from a first drawing.
    scene.frame();
    EXPECT_TRUE(node->isTransparent());
    node->setTexture(&texture);
    node->setTexture(&sharing);
    node->update();
    EXPECT_TRUE(scene.frame().isEmpty());
}

// A target of width 0 gives an empty rectangle, and the renderer then leaves the node out of its
// drawn count.
TEST(EPImageNode, WithoutAValidTargetItIsNeverDrawn)
{
    RendererFixture scene;
    auto *node = new EPImageNode;
    node->setTargetRect(QRectF(0, 0, 0, 10));
    node->update();
    scene.root->appendChildNode(node);
    scene.frame();
    EXPECT_TRUE(node->rectangle().isEmpty());
    EXPECT_EQ(scene.renderer->drawnCount(), 0);
}

TEST(EPTexture, NumbersAndFormats)
{
    QImage argb(4, 4, QImage::Format_ARGB32);
    argb.fill(Qt::red);
    EPTexture first(argb, {});
    EPTexture second(argb, QQuickWindow::TextureHasAlphaChannel);
    // Keys count up by one per texture. The test checks the step and a lower bound, not an
    // absolute number.
    EXPECT_EQ(second.comparisonKey(), first.comparisonKey() + 1);
    EXPECT_GE(first.comparisonKey(), 1);
    // The flag decides the format: without it alpha is dropped, with it the pixels become
    // premultiplied. An RGB32 source has no alpha to keep and stays RGB32 even with the flag.
    EXPECT_EQ(first.image().format(), QImage::Format_RGB32);
    EXPECT_EQ(second.image().format(), QImage::Format_ARGB32_Premultiplied);
    QImage rgb(4, 4, QImage::Format_RGB32);
    EXPECT_EQ(EPTexture(rgb, QQuickWindow::TextureHasAlphaChannel).image().format(),
              QImage::Format_RGB32);
    // The rectangle is in pixels here, not in the range 0 to 1 that its name suggests.
    EXPECT_EQ(first.normalizedTextureSubRect(), QRectF(0, 0, 4, 4));
}

class SolidItem : public QQuickPaintedItem
{
public:
    void paint(QPainter *painter) override { painter->fillRect(0, 0, 10, 10, Qt::black); }
};

TEST(EPPainterNode, PaintsThroughItsItemWhileItLives)
{
    auto item = std::make_unique<SolidItem>();
    // Fractions are cut off, not rounded: 12.7 by 8.2 gives a node of 12 by 8.
    item->setSize(QSizeF(12.7, 8.2));
    EPPainterNode node(item.get());
    EXPECT_EQ(node.rectangle(), QRectF(0, 0, 12, 8));
    EXPECT_TRUE(node.isTransparent());
    node.setOpaquePainting(true);
    EXPECT_TRUE(node.isOpaque());
    EXPECT_EQ(paintNode(node, QSize(10, 10)).pixel(5, 5), qRgb(0, 0, 0));
    // The node may outlive its item. From then on drawing leaves the image untouched and toImage
    // returns a null image.
    item.reset();
    EXPECT_EQ(paintNode(node, QSize(10, 10)).pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_TRUE(node.toImage().isNull());
}

TEST(EPLayer, WarnsOncePerLayerAndHasNoImage)
{
    qztest::CategoryLogCapture log("default");
    EPLayer first;
    EPLayer second;
    EXPECT_EQ(second.comparisonKey(), first.comparisonKey() + 1);
    EXPECT_TRUE(first.toImage().isNull());
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList({"Layers are not supported and don't make sense",
                           "Layers are not supported and don't make sense"}));
}

// The public factories for rectangles, images and sprites refuse with a warning and null, so
// callers must check the result. The internal ones, which Qt Quick uses for its own items, return
// EP nodes.
TEST(EPContext, NodeFactories)
{
    EPContext context;
    qztest::CategoryLogCapture log("default");
    EXPECT_EQ(context.createRectangleNode(), nullptr);
    EXPECT_EQ(context.createImageNode(), nullptr);
    EXPECT_EQ(context.createSpriteNode(), nullptr);
    EXPECT_EQ(log.messages(QtWarningMsg),
              QStringList({"requesting unsupported rectangle node, prefer to use QQuickPaintedItem",
                           "requesting unsupported image node, prefer to use QQuickPaintedItem",
                           "Sprite nodes not implemented"}));

    // The context is the parent, yet the unique_ptr may own the object: it is destroyed first, and
    // a deleted QObject removes itself from its parent, so nothing is deleted twice.
    std::unique_ptr<QSGRenderContext> renderContext(context.createRenderContext());
    EXPECT_EQ(renderContext->parent(), &context);
    for (bool native : {false, true}) {
        std::unique_ptr<QSGGlyphNode> glyphs(
            context.createGlyphNode(renderContext.get(), native, 2));
        EXPECT_EQ(EPNode::type(glyphs.get()), EPNode::GlyphNodeType);
    }
    std::unique_ptr<QSGInternalRectangleNode> rectangle(context.createInternalRectangleNode());
    EXPECT_EQ(EPNode::type(rectangle.get()), EPNode::RectangleNodeType);
    std::unique_ptr<QSGInternalImageNode> image(
        context.createInternalImageNode(renderContext.get()));
    EXPECT_EQ(EPNode::type(image.get()), EPNode::ImageNodeType);
    EXPECT_EQ(context.rendererInterface(renderContext.get())->graphicsApi(),
              QSGRendererInterface::Software);
    EXPECT_EQ(renderContext->maxTextureSize(), 1872);
    // The cast by name must return the address of the QSGRendererInterface base, which can differ
    // from that of the context object itself.
    EXPECT_EQ(context.qt_metacast("QSGRendererInterface"),
              static_cast<void *>(static_cast<QSGRendererInterface *>(&context)));
    EXPECT_EQ(context.minimumFBOSize(), QSize(1, 1));
}

class TextureKeeper : public QObject
{ };

// Fills what textureForFactory and the deletion queue keep, as Qt Quick fills them.
struct KeepingRenderContext : EPRenderContext
{
    using EPRenderContext::EPRenderContext;
    // Both containers are protected members of QSGRenderContext, so only a subclass can fill them.
    void keep(QObject *factory, QSGTexture *texture, QSGTexture *toDelete)
    {
        m_textures.insert(factory, texture);
        m_texturesToDelete.insert(toDelete);
    }
};

TEST(EPRenderContext, InvalidateDeletesItsTexturesAndSignals)
{
    EPContext context;
    KeepingRenderContext renderContext(&context);
    // QPointer turns null when its object is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<QSGTexture> factoryTexture
        = renderContext.createTexture(QImage(2, 2, QImage::Format_RGB32), 0);
    QPointer<QSGTexture> queued
        = renderContext.createTexture(QImage(2, 2, QImage::Format_RGB32), 0);
    TextureKeeper factory;
    renderContext.keep(&factory, factoryTexture, queued);
    QSignalSpy invalidated(&renderContext, &QSGRenderContext::invalidated);
    renderContext.invalidate();
    EXPECT_EQ(invalidated.count(), 1);
    EXPECT_TRUE(factoryTexture.isNull());
    EXPECT_TRUE(queued.isNull());
}

TEST(EPRenderContext, RenderingWithoutARendererWarns)
{
    EPContext context;
    std::unique_ptr<QSGRenderContext> renderContext(context.createRenderContext());
    qztest::CategoryLogCapture log("default");
    // With no renderer the call must return after a warning and not dereference the null pointer.
    renderContext->renderNextFrame(nullptr);
    ASSERT_EQ(log.messages(QtWarningMsg).size(), 1);
    EXPECT_TRUE(log.messages(QtWarningMsg)[0].endsWith("can't render without a renderer"));
}

} // namespace
