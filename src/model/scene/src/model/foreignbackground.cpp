/*
 * Presents a foreign layer in page coordinates, where x = 0 is the middle of the layer's width,
 * while the layer counts from its top left corner. Links, glyphs and pictures are shifted on first
 * request and then kept, so later changes in the layer do not show in them.
 */
#include "scene/model/foreignbackground.h"

#include "pestd/assert.h"

namespace scene {

ForeignLayerAdaptor::ForeignLayerAdaptor(std::unique_ptr<IForeignLayer> layer)
    : m_layer(std::move(layer))
{
    PESTD_ASSERT(m_layer != nullptr, "a foreign background needs a layer");
}

ForeignLayerAdaptor::~ForeignLayerAdaptor() = default;

QSizeF ForeignLayerAdaptor::size() const
{
    return m_layer->size();
}

// For a layer 1000 wide this is (-500, 0), so layer x 500 becomes page x 0.
QPointF ForeignLayerAdaptor::pageTopLeft() const
{
    return QPointF(-m_layer->size().width() / 2, 0);
}

QList<SceneLink> ForeignLayerAdaptor::links() const
{
    if (!m_cachedLinks) {
        QList<SceneLink> links = m_layer->links();
        const QPointF offset = pageTopLeft();
        for (SceneLink &link : links)
            link.rect.translate(offset);
        m_cachedLinks = std::move(links);
    }
    return *m_cachedLinks;
}

SceneLink ForeignLayerAdaptor::resolveLink(const SceneLink &link) const
{
    return m_layer->resolveLink(link);
}

QList<Glyph> ForeignLayerAdaptor::glyphs() const
{
    if (!m_cachedGlyphs) {
        QList<Glyph> glyphs = m_layer->glyphs();
        const QPointF offset = pageTopLeft();
        // Origin and box are both positions and must move together.
        for (Glyph &glyph : glyphs) {
            glyph.origin += offset;
            glyph.box.translate(offset);
        }
        m_cachedGlyphs = std::move(glyphs);
    }
    return *m_cachedGlyphs;
}

QList<QRectF> ForeignLayerAdaptor::pictures() const
{
    if (!m_cachedPictures) {
        QList<QRectF> pictures = m_layer->pictures();
        const QPointF offset = pageTopLeft();
        for (QRectF &picture : pictures)
            picture.translate(offset);
        m_cachedPictures = std::move(pictures);
    }
    return *m_cachedPictures;
}

QImage ForeignLayerAdaptor::render(const ForeignLayerRenderRequest &request) const
{
    ForeignLayerRenderRequest inPage = request;
    // The reverse shift, from page to layer: with a width of 1000, page x -500 becomes 0.
    inPage.origin -= pageTopLeft();
    return m_layer->render(inPage);
}

} // namespace scene
