/*
 * Connects a scene and its renderer on the worker side with the view's current request and
 * accepted tiles. goOnline has to run before there is a renderer to ask for tiles. The worker can
 * then check whether a request still counts and whether its renderer holds the tiles on show.
 */
#include "view/liaison.h"

#include "scene/model/scene.h"

namespace sceneview::impl {

namespace {

// Queued signals copy their arguments, for which Qt has to know the types; initialising this
// constant registers them.
const int kLiaisonMetaTypes = [] {
    qRegisterMetaType<scene::renderer::TileSet>();
    qRegisterMetaType<std::vector<QRectF>>();
    qRegisterMetaType<std::shared_ptr<Interrupter>>();
    qRegisterMetaType<std::shared_ptr<scene::renderer::Tile>>();
    return 0;
}();

} // namespace

void RenderConfig::configureForeignLayer(scene::ForeignLayerRenderRequest &request) const
{
    request.option = backgroundFilter;
}

void RenderConfig::configureContext(SceneRenderContext &context) const
{
    context.antialiasing = antialiasing;
    context.templateQuality = dottedTemplateLines;
    context.drawSelectedItems = selectedIncluded;
    context.drawUnselectedItems = unselectedIncluded;
    context.colorTheme = colorTheme;
    context.palette = palette;
    context.interrupter = interrupter;
    context.textClampToBackground = textClampToBackground;
}

Liaison::~Liaison() = default;

void Liaison::goOnline(Scene *scene)
{
    (void)kLiaisonMetaTypes;
    // Without this, a second call would leave the earlier connection alive beside the new one, and
    // changes would be forwarded from both.
    if (m_sceneConnection)
        QObject::disconnect(m_sceneConnection);
    m_renderer = std::make_unique<scene::renderer::Renderer>(scene, QSize(1024, 1024));
    m_renderer->parallel = true;
    m_scene = scene;
    // The liaison lives on the GUI thread, so the scene's changes arrive there queued.
    m_sceneConnection = QObject::connect(scene, &Scene::changed, this, &Liaison::sceneChanged);
}

std::shared_ptr<Interrupter> Liaison::currentRequest() const
{
    std::lock_guard lock(m_requestMutex);
    return m_currentRequest;
}

void Liaison::setCurrentRequest(std::shared_ptr<Interrupter> request)
{
    std::lock_guard lock(m_requestMutex);
    m_currentRequest = std::move(request);
}

bool Liaison::isCurrent(const std::shared_ptr<Interrupter> &request) const
{
    std::lock_guard lock(m_requestMutex);
    // Requests are compared by identity. The null check matters while no request is set, when a
    // null argument would otherwise equal the null member.
    return request != nullptr && m_currentRequest == request;
}

void Liaison::setAcceptedTiles(const scene::renderer::TileSet::Tiles &tiles)
{
    // The list is built before locking, so the mutex covers little more than the move. The raw
    // pointers own nothing and serve only for comparison.
    std::vector<const scene::renderer::Tile *> pointers;
    pointers.reserve(tiles.size());
    for (const auto &tile : tiles)
        pointers.push_back(tile.get());
    std::lock_guard lock(m_acceptedMutex);
    m_acceptedTiles = std::move(pointers);
}

bool Liaison::rendererHoldsAcceptedTiles() const
{
    if (!m_renderer)
        return false;
    const auto &tiles = m_renderer->tiles().tiles();
    std::lock_guard lock(m_acceptedMutex);
    if (tiles.size() != m_acceptedTiles.size())
        return false;
    // Order counts as well as content: accepted tiles A, B do not match a renderer holding B, A.
    // The size check above keeps the index within both lists.
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        if (tiles[i].get() != m_acceptedTiles[i])
            return false;
    }
    return true;
}

} // namespace sceneview::impl
