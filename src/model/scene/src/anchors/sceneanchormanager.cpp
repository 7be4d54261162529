/*
 * Connects the anchor manager to its text item and holds the helpers that the other operations
 * share. Activation subscribes to the text's signals, so that insertions, removals, formatting and
 * layout changes each lead to update, and then rebuilds the anchors from their ids. Deactivation
 * ends the subscription but keeps the records. Scene and action stack are reached through the text
 * item each time, so both may be absent.
 */
#include "scene/anchors/sceneanchormanager.h"

#include "anchors/sceneanchormanager-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/model/scene.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QtGlobal>

namespace {

// 4 mm at 227 pixels per inch.
constexpr float anchorThreshold = 35.748032f;

} // namespace

// Clones items for insertion elsewhere, shifted by offset. Ids and parents are cleared so that a
// copy does not pass for its original. Items that cannot be cloned are left out, so the result may
// be shorter than the input.
QList<SceneItemPtr> copyItems(const QList<SceneItemPtr> &items, QPointF offset, bool keepSource)
{
    QList<SceneItemPtr> copies;
    copies.reserve(items.size());
    for (const SceneItemPtr &item : items) {
        SceneItemPtr copy = item->clone();
        if (!copy)
            continue;
        copy->id = crdt::Id();
        copy->parentId = crdt::Id();
        copy->translate(offset);
        // A copy of a copy points to the first source: if B was moved from A, copying B records A
        // again, not B.
        if (keepSource)
            copy->moveId = item->moveId.counter() != 0 ? item->moveId : item->id;
        copies.append(std::move(copy));
    }
    return copies;
}

SceneAnchorManager::SceneAnchorManager(SceneTextItem *text)
    : m_text(text), m_threshold(anchorThreshold)
{
    LOG_DEBUG(lcSceneAnchors, "Anchor manager created for, scene={}, text={}",
              static_cast<const void *>(text ? text->scene() : nullptr),
              static_cast<const void *>(text));
    // Read once at construction. The variable only has to exist, its value does not matter.
    m_visualize = qEnvironmentVariableIsSet("PELLOMA_VISUALIZE_ANCHORS");
}

SceneAnchorManager::~SceneAnchorManager() = default;

Scene *SceneAnchorManager::scene() const
{
    return m_text ? m_text->scene() : nullptr;
}

// Without a scene there is no stack, and the action is dropped silently.
void SceneAnchorManager::push(SceneActionPtr action) const
{
    if (Scene *owner = scene())
        owner->actionStack()->push(std::move(action));
}

void SceneAnchorManager::activate()
{
    LOG_DEBUG(lcSceneAnchors, "activating...");
    // One subscription however often it is activated: a second one would move every group
    // twice for each edit.
    if (m_connections.isEmpty() && m_text) {
        // The sign of the delta tells the edits apart: positive for inserted text, negative for
        // removed text and 0 where only the layout changed.
        m_connections = {
            connect(m_text, &SceneTextItem::textInserted, this,
                    [this](SceneTextItem *text, int pos, const QString &inserted) {
                        update(text, pos, static_cast<int>(inserted.size()));
                    }),
            connect(
                m_text, &SceneTextItem::textRemoved, this,
                [this](SceneTextItem *text, int pos, int length) { update(text, pos, -length); }),
            connect(m_text, &SceneTextItem::paragraphFormatted, this,
                    [this](SceneTextItem *text, int pos, const scene::ParagraphStyle &) {
                        update(text, pos, 0);
                    }),
            connect(m_text, &SceneTextItem::layoutChanged, this,
                    [this](SceneTextItem *text) { update(text, 0, 0); }),
        };
    }
    // Runs on every activation, even with the subscription in place, because the text may have
    // changed while no signals were received.
    rebuildAnchors();
}

void SceneAnchorManager::deactivate()
{
    LOG_DEBUG(lcSceneAnchors, "deactivating...");
    if (m_text)
        disconnect(m_text, nullptr, this, nullptr);
    // An empty list is what allows the next activation to subscribe again.
    m_connections.clear();
}

std::pair<double, double> SceneAnchorManager::band(int from, int to) const
{
    return {anchorPoint(from).y(), anchorPoint(to).y()};
}

bool SceneAnchorManager::insideBand(const SceneTreeNode &node,
                                    std::pair<double, double> limits) const
{
    if (node.anchorMode.value != Vertical)
        return true;
    const QRectF bounds = node.boundingRect();
    // Both limits are exclusive: for a band from 100 to 200, a group whose top is exactly 100 is
    // outside.
    return bounds.top() > limits.first && bounds.bottom() < limits.second;
}
