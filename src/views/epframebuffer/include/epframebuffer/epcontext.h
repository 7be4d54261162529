#pragma once

// The scene-graph context of the e-paper back-end: it answers Qt Quick's requests for nodes
// and textures with the back-end's own, which paint themselves with a QPainter, and reports a
// software back-end. Sprites and the public rectangle and image node API are refused; text of
// every render type gets the same painter-drawn glyph node.

#include <QAnimationDriver>
#include <QImage>
#include <QQuickTextureFactory>
#include <QSGRendererInterface>

#include <private/qsgcontext_p.h>

// So that the context's qt_metacast answers for its renderer-interface base.
Q_DECLARE_INTERFACE(QSGRendererInterface, "QSGRendererInterface")

class EPContext : public QSGContext, public QSGRendererInterface
{
    Q_OBJECT
    Q_INTERFACES(QSGRendererInterface)

public:
    explicit EPContext(QObject *parent = nullptr);

    void renderContextInitialized(QSGRenderContext *) override { }
    QSGRenderContext *createRenderContext() override;
    QSGInternalRectangleNode *createInternalRectangleNode() override;
    QSGInternalImageNode *createInternalImageNode(QSGRenderContext *renderContext) override;
    QSGPainterNode *createPainterNode(QQuickPaintedItem *item) override;
    QSGGlyphNode *createGlyphNode(QSGRenderContext *renderContext, bool preferNativeGlyphNode,
                                  int renderTypeQuality) override;
    QSGLayer *createLayer(QSGRenderContext *renderContext) override;
    QSGSpriteNode *createSpriteNode() override;
    QAnimationDriver *createAnimationDriver(QObject *parent) override;
    QSize minimumFBOSize() const override { return QSize(1, 1); }
    QSurfaceFormat defaultSurfaceFormat() const override { return {}; }
    QSGRendererInterface *rendererInterface(QSGRenderContext *renderContext) override;
    QSGRectangleNode *createRectangleNode() override;
    QSGImageNode *createImageNode() override;
    QSGNinePatchNode *createNinePatchNode() override;

    GraphicsApi graphicsApi() const override { return Software; }
    ShaderType shaderType() const override { return UnknownShadingLanguage; }
    ShaderCompilationTypes shaderCompilationType() const override { return OfflineCompilation; }
    ShaderSourceTypes shaderSourceType() const override { return ShaderSourceString; }

private:
    QAnimationDriver *m_animationDriver = nullptr;
};

class EPRenderContext : public QSGRenderContext
{
    Q_OBJECT

public:
    explicit EPRenderContext(QSGContext *context);

    bool isValid() const override { return true; }
    void invalidate() override;
    void renderNextFrame(QSGRenderer *renderer) override;
    QSGTexture *createTexture(const QImage &image, uint flags) const override;
    QSGRenderer *createRenderer(QSGRendererInterface::RenderMode renderMode) override;
    int maxTextureSize() const override { return 1872; }
};

// For image providers that hand Qt Quick a factory instead of an image.
class EPTextureFactory : public QQuickTextureFactory
{
    Q_OBJECT

public:
    explicit EPTextureFactory(const QImage &image);

    QSGTexture *createTexture(QQuickWindow *window) const override;
    QSize textureSize() const override { return m_image.size(); }
    int textureByteCount() const override { return int(m_image.sizeInBytes()); }
    QImage image() const override { return m_image; }

private:
    QImage m_image;
};
