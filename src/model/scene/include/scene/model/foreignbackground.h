#pragma once

// The page of an imported document (PDF or EPUB) shown behind the handwriting. The scene
// sees it only through IForeignLayer, which the document worker implements for each page it
// opens. The layer speaks page coordinates, with the origin at the page's top-left corner;
// the scene centres the page horizontally (x = 0 is its vertical centre line, y = 0 its top
// edge). ForeignLayerAdaptor translates between the two and keeps the page's links and
// glyphs, which do not change while the page is open: a layer whose links or glyphs change
// is replaced, never mutated.

#include "scene/items/scene-glyph.h"
#include "scene/model/scenelink.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace scene {

// A picture of part of the page.
struct ForeignLayerRenderRequest
{
    // Of the image, in pixels.
    QSize size;
    // Of the image's top-left corner; in page coordinates once the adaptor has translated it.
    QPointF origin;
    // Pixels per scene unit.
    double scale = 1.0;
    // Set by the view's render configurator.
    std::optional<QString> option;
};

class IForeignLayer
{
public:
    virtual ~IForeignLayer() = default;
    // In scene units.
    virtual QSizeF size() const = 0;
    virtual QList<SceneLink> links() const = 0;
    // The link the scene reports for a link of the page.
    virtual SceneLink resolveLink(const SceneLink &link) const { return link; }
    virtual QList<Glyph> glyphs() const = 0;
    // Where the page's pictures lie.
    virtual QList<QRectF> pictures() const { return {}; }
    virtual QImage render(const ForeignLayerRenderRequest &request) const = 0;
};

// Links and glyphs are asked for on the scene's thread only; render, which tile jobs call
// on other threads, touches no cache.
class ForeignLayerAdaptor final : public IForeignLayer
{
public:
    explicit ForeignLayerAdaptor(std::unique_ptr<IForeignLayer> layer);
    ~ForeignLayerAdaptor() override;

    QSizeF size() const override;
    // In scene coordinates; the wrapped layer is asked once.
    QList<SceneLink> links() const override;
    SceneLink resolveLink(const SceneLink &link) const override;
    // In scene coordinates; the wrapped layer is asked once.
    QList<Glyph> glyphs() const override;
    // In scene coordinates; the wrapped layer is asked once.
    QList<QRectF> pictures() const override;
    // request.origin in scene coordinates.
    QImage render(const ForeignLayerRenderRequest &request) const override;

private:
    // Where the page's top-left corner lies in the scene.
    QPointF pageTopLeft() const;

    std::unique_ptr<IForeignLayer> m_layer;
    mutable std::optional<QList<SceneLink>> m_cachedLinks;
    mutable std::optional<QList<Glyph>> m_cachedGlyphs;
    mutable std::optional<QList<QRectF>> m_cachedPictures;
};

} // namespace scene
