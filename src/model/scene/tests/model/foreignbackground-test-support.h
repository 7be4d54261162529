#pragma once

// A foreign background layer for the scene tests. What it was asked is kept in a record
// that outlives it, since the scene owns and destroys the layer.

#include "scene/model/foreignbackground.h"

#include <memory>
#include <optional>

namespace qztest {

struct ForeignLayerRecord
{
    int linkCalls = 0;
    int glyphCalls = 0;
    int resolveCalls = 0;
    bool destroyed = false;
    std::optional<scene::ForeignLayerRenderRequest> lastRequest;
};

class FakeForeignLayer : public scene::IForeignLayer
{
public:
    FakeForeignLayer(QSizeF pageSize, std::shared_ptr<ForeignLayerRecord> record)
        : m_size(pageSize), m_record(std::move(record))
    { }
    ~FakeForeignLayer() override { m_record->destroyed = true; }

    QSizeF size() const override { return m_size; }
    QList<SceneLink> links() const override
    {
        ++m_record->linkCalls;
        return pageLinks;
    }
    // Marks the links it resolved, so that a test sees the layer answered.
    SceneLink resolveLink(const SceneLink &link) const override
    {
        ++m_record->resolveCalls;
        SceneLink resolved = link;
        resolved.destinationUrl += QStringLiteral("#resolved");
        return resolved;
    }
    QList<Glyph> glyphs() const override
    {
        ++m_record->glyphCalls;
        return pageGlyphs;
    }
    QImage render(const scene::ForeignLayerRenderRequest &request) const override
    {
        m_record->lastRequest = request;
        QImage image(request.size, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return image;
    }

    // In page coordinates.
    QList<SceneLink> pageLinks;
    QList<Glyph> pageGlyphs;

private:
    QSizeF m_size;
    std::shared_ptr<ForeignLayerRecord> m_record;
};

} // namespace qztest
