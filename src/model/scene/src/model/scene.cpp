/*
 * Builds and resets a scene and manages its layers, author and page settings. The layers live in
 * the tree under the root node, and the layer methods work on a list that layerStates() reads from
 * it anew each time. Layer indexes are therefore short-lived, while the current layer is stored by
 * id. Settings kept in registers are written through writeRegister() and then announced by a
 * signal. Construction and reset() both end up with one first layer.
 */
#include "scene/model/scene.h"

#include "items/scene-debugtext.h"

#include "items/scene-log.h"
#include "scene/model/scenegroupitem.h"
#include "scene/model/sceneiteration.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <algorithm>
#include <limits>

// A missing localization or IO manager is replaced by a default one, so both pointers are set from
// here on. makeHelpers receives the scene before its first layer exists and must not count on one.
Scene::Scene(scene::SceneHelpersMaker makeHelpers,
             std::unique_ptr<ISceneLocalizationManager> localization,
             std::unique_ptr<scene::ISceneResourceIOManager> io)
    : m_migration(&m_authors),
      m_info(&m_authors),
      m_tree(this, &m_authors),
      m_localization(localization ? std::move(localization)
                                  : std::make_unique<SceneLocalizationManager>()),
      m_resources(io ? std::move(io) : std::make_unique<AllFailIOManager>())
{
    if (makeHelpers)
        m_helpers = makeHelpers(*this);
    addFirstLayer();
}

Scene::~Scene()
{
    // A root text shared elsewhere must not call into a scene that is gone.
    if (m_rootText)
        m_rootText->disconnect(this);
}

// Used when the constructor got no IO manager: it logs the request, leaves the buffer untouched
// and returns 1.
int Scene::AllFailIOManager::loadResource(const QString &name, QByteArray &)
{
    LOG_WARNING(lcScene, "{}",
                sceneDebugText("Attempted to load a resource with the id:", name,
                               "but the resource IO manager is missing"));
    return 1;
}

int Scene::AllFailIOManager::persistResource(const QString &name, const QByteArray &)
{
    LOG_WARNING(lcScene, "{}",
                sceneDebugText("Attempted to load a persist with the id:", name,
                               "but the resource IO manager is missing"));
    return 1;
}

// Passed on to the helpers; without them nothing is added and the result is 3.
int Scene::addLine(crdt::Id layerId, const ::Line &line)
{
    return m_helpers ? m_helpers->addLine(layerId, line) : 3;
}

bool Scene::addSnappedHighlightLine(crdt::Id layerId, const ::Line &line)
{
    return m_helpers && m_helpers->addSnappedHighlightLine(layerId, line);
}

void Scene::addFirstLayer()
{
    // The first layer is always number 1, whatever names the other layers had.
    m_tree.addNode(SceneTree::rootId, localization().layerName(1), -1);
}

SceneTreeNode &Scene::rootNode() const
{
    const SceneTree::NodePtr root = m_tree.rootNode();
    PESTD_ASSERT(root != nullptr, "scene tree without its root node");
    return *root;
}

// Gives false for a block whose bytes are already kept. The list preserves the order of arrival,
// the set finds duplicates; the set must take its copy before the block is moved into the list.
bool Scene::keepRawBlock(QByteArray block)
{
    if (m_rawBlockSet.contains(block))
        return false;
    m_rawBlockSet.insert(block);
    m_rawBlocks.push_back(std::move(block));
    return true;
}

// Mode 1 keeps the root text, any other mode drops it. The tree has to be cleared before the first
// layer is added, or that layer would be lost again.
void Scene::reset(int mode)
{
    m_migration.migrationId = crdt::Id();
    m_migration.device = 0;
    m_migration.migratedLegacy = 1;
    if (mode != 1) {
        dropRootText();
        Q_EMIT rootDocumentBoundingRectChanged(defaultRootTextRect());
    }
    m_tree.clear();
    addFirstLayer();
    m_helpers->sceneReset();
    m_info.reset();
    m_pristine = true;
}

// The migration and the tree must work with the same author index, so it is looked up once and
// handed to both.
void Scene::setAuthor(const QUuid &author, bool onDevice, bool flag)
{
    m_authorUuid = author;
    m_authorIndex = m_authors.indexOf(author);
    m_migration.initialize(m_authorIndex, onDevice ? 1 : 0, flag ? 1 : 0);
    m_tree.setAuthor(m_authorIndex);
}

void Scene::setBackgroundVisible(bool visible)
{
    if (m_info.backgroundVisible.value == visible)
        return;
    LOG_DEBUG(lcScene, "(scene) background visible {}", visible);
    writeRegister(m_info.backgroundVisible, visible);
    Q_EMIT backgroundVisibleChanged(visible);
    markDirty(scene::unboundedRect, crdt::Id());
}

// The flag is a plain member and not a register, so changing it leaves no timestamp.
void Scene::setNotePage(bool note)
{
    if (m_notePage == note)
        return;
    m_notePage = note;
    Q_EMIT notePageChanged(note);
}

// An index into this list holds only until layers are added, removed or moved; keep the id to find
// a layer later.
QList<Scene::LayerState> Scene::layerStates() const
{
    QList<LayerState> states;
    rootNode().traverse(
        [&states](const SceneTree::NodePtr &node, int) {
            states.append({node->name.value, node->visible.value, node->id});
            return SceneTreeNode::TraverseReturn::Continue;
        },
        1);
    return states;
}

int Scene::layerCount() const
{
    return static_cast<int>(layerStates().size());
}

crdt::Id Scene::layerIdAt(int index) const
{
    const QList<LayerState> states = layerStates();
    return index >= 0 && index < states.size() ? states[index].id : crdt::Id();
}

int Scene::layerIndexOf(crdt::Id id) const
{
    const QList<LayerState> states = layerStates();
    for (qsizetype i = 0; i < states.size(); ++i) {
        if (states[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

// An id that matches no layer gives -1, which becomes 0. The result is thus 0 for a scene without
// layers too, and does not prove that a layer exists.
int Scene::currentLayer() const
{
    return std::max(layerIndexOf(m_info.currentLayer.value), 0);
}

void Scene::setCurrentLayer(int index)
{
    // A negative index would store the null id as the current layer and announce -1.
    if (index < 0) {
        LOG_WARNING(lcScene, "setCurrentLayer: invalid layer index {}", index);
        return;
    }
    // Too large an index is ignored without a message; in a scene without layers that covers index
    // 0 as well.
    if (index >= layerCount())
        return;
    // Even the current index again takes a fresh timestamp: choosing a layer is an edit that
    // wins over older choices of other authors.
    writeRegister(m_info.currentLayer, layerIdAt(index));
    Q_EMIT currentLayerChanged(index);
}

void Scene::notifyLayerStatesChanged()
{
    Q_EMIT layerStatesChanged(layerStates());
}

// With three layers and index -1 the search starts at number 4; if that name is taken it tries 5,
// and so on. An index of 1 starts at number 2. The loop relies on layerName() giving different
// names for different numbers.
QString Scene::newLayerName(int index) const
{
    const QList<LayerState> states = layerStates();
    int number = (index == -1 ? static_cast<int>(states.size()) : index) + 1;
    const auto taken = [&states](const QString &name) {
        return std::any_of(states.begin(), states.end(),
                           [&name](const LayerState &state) { return state.name == name; });
    };
    QString name = localization().layerName(number);
    while (taken(name))
        name = localization().layerName(++number);
    return name;
}

// Given names go only to layers whose name was never stamped, paired by position; surplus names
// are dropped. Layers still unnamed then get a generated name. Each newLayerName() call reads the
// layers again, so two of them do not receive the same name.
void Scene::setLayerNames(const QList<QString> &names)
{
    const QList<LayerState> states = layerStates();
    for (qsizetype i = 0; i < names.size() && i < states.size(); ++i) {
        const SceneTree::NodePtr node = m_tree.findNode(states[i].id);
        if (node && node->name.timestamp.counter() == 0)
            node->setName(names[i]);
    }
    // Read again because the first pass may have filled in names that the old copy lacks.
    const QList<LayerState> named = layerStates();
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (!named[i].name.isEmpty())
            continue;
        if (const SceneTree::NodePtr node = m_tree.findNode(named[i].id))
            node->setName(newLayerName(static_cast<int>(i)));
    }
}

void Scene::ensureLayer()
{
    if (layerCount() == 0)
        addFirstLayer();
}

void Scene::addLayer()
{
    constexpr int maxLayers = 10;
    // With nine layers a tenth is added; from ten on the call does nothing.
    if (layerCount() < maxLayers)
        m_tree.addNode(SceneTree::rootId, newLayerName(-1), -1);
}

bool Scene::hasContent() const
{
    // A null rectangle has both width and height 0, so content that is flat in just one direction
    // still counts.
    return (m_rootText && m_rootText->length() > 0) || !rootNode().boundingRect().isNull();
}

// Compares tree, migration state, page info and root text; resources and statistics play no part.
// Two scenes without a root text match, one with and one without do not.
bool Scene::operator==(const Scene &other) const
{
    if (m_tree != other.m_tree || !(m_migration == other.m_migration) || !(m_info == other.m_info))
        return false;
    if (!m_rootText || !other.m_rootText)
        return !m_rootText && !other.m_rootText;
    return m_rootText->type() == other.m_rootText->type() && m_rootText->isEqual(*other.m_rootText);
}

void Scene::accept(scene::ItemVisitor &visitor)
{
    if (m_rootText)
        scene::visitItem(m_rootText.get(), visitor);
    // The root node is no item itself, so a temporary group wraps it for the visitor. It ends with
    // this call, and a visitor must not keep its address.
    SceneGroupItem whole(SceneTree::rootId, m_tree.rootNode());
    scene::acceptGroup(whole, visitor, QPointF());
}
