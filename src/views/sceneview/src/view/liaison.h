#pragma once

// The worker-side partner of a tile manager. The manager lives on the GUI thread and never
// touches the scene; it posts callbacks to the document worker that capture the shared
// liaison, and the liaison carries their results back as queued signals. It outlives the
// manager while any such callback is queued or running.
//
// The liaison itself (as a QObject) stays on the GUI thread; its scene and renderer are used
// only on the worker thread. The current request and the accepted tile list are read on the
// worker thread and written on the GUI thread, each under its own mutex.

#include "scene/render/interrupter.h"
#include "scene/render/renderer.h"
#include "scene/render/scenerendercontext.h"
#include "scene/render/strokerenderer.h"
#include "scene/render/tile.h"

#include <QMetaType>
#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class Scene;

namespace sceneview::impl {

// The render options of one request.
class RenderConfig : public scene::renderer::Renderer::IConfigurator
{
public:
    void configureForeignLayer(scene::ForeignLayerRenderRequest &request) const override;
    void configureContext(SceneRenderContext &context) const override;

    bool antialiasing = false;
    SceneRenderContext::ColorTheme colorTheme = SceneRenderContext::DeviceTheme;
    bool selectedIncluded = false;
    bool unselectedIncluded = false;
    bool dottedTemplateLines = false;
    StrokeRenderer::Palette palette = StrokeRenderer::kDefaultPalette;
    bool textClampToBackground = false;
    QString backgroundFilter;
    std::shared_ptr<Interrupter> interrupter;
};

class Liaison : public QObject
{
    Q_OBJECT

public:
    Liaison() = default;
    ~Liaison() override;

    // Worker thread. Makes a renderer for the scene (replacing any earlier one) and
    // forwards the scene's changes.
    void goOnline(Scene *scene);
    Scene *scene() const { return m_scene; }
    scene::renderer::Renderer *renderer() const { return m_renderer.get(); }

    std::shared_ptr<Interrupter> currentRequest() const;
    void setCurrentRequest(std::shared_ptr<Interrupter> request);
    bool isCurrent(const std::shared_ptr<Interrupter> &request) const;

    // The tiles the view shows since it last accepted a tile set. A segment is painted into
    // those tile objects only, so the worker may render one only while its renderer holds
    // exactly them: tiles it rendered for a request the view dropped would otherwise keep
    // the pixels from before the change and show them at the next full update.
    void setAcceptedTiles(const scene::renderer::TileSet::Tiles &tiles);
    bool rendererHoldsAcceptedTiles() const;

Q_SIGNALS:
    void tilesReady(scene::renderer::TileSet tileSet, std::vector<QRectF> dirtyRects,
                    std::shared_ptr<Interrupter> interrupter);
    // The tiles inside the view, ahead of those of the render margins of the same request,
    // which tilesReady brings when they are painted too.
    void viewTilesReady(scene::renderer::TileSet tileSet, std::shared_ptr<Interrupter> interrupter);
    void segmentTileReady(std::shared_ptr<scene::renderer::Tile> tile,
                          std::vector<QRectF> dirtyRects, std::shared_ptr<Interrupter> interrupter);
    void sceneChanged(QRectF area);

private:
    Scene *m_scene = nullptr;
    std::unique_ptr<scene::renderer::Renderer> m_renderer;
    QMetaObject::Connection m_sceneConnection;

    mutable std::mutex m_requestMutex;
    std::shared_ptr<Interrupter> m_currentRequest;
    mutable std::mutex m_acceptedMutex;
    std::vector<const scene::renderer::Tile *> m_acceptedTiles;
};

} // namespace sceneview::impl
