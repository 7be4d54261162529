#include "scene/model/scenetreenode.h"

#include "model/scenetreenode-log.h"
#include "scene/model/sceneitem-line.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <iterator>

namespace {

bool isTransientLineItem(const SceneItem &item)
{
    const SceneLineItem *line = asLineItem(&item);
    return line && line->isTransient();
}

} // namespace

SceneTreeNode::Position SceneTreeNode::addItemAt(const SceneItemPtr &item, crdt::Id newId,
                                                 Position position, std::uint32_t offset)
{
    PESTD_ASSERT(item != nullptr, "null item added to scene tree node {}", id);
    invalidateBoundingRect();
    item->parentId = id;
    if (!item->moveId.isNull())
        m_hasMovedItems = true;
    const Position run = sequence.insertLocal(item, newId, position, offset);
    item->id = run == sequence.end() ? crdt::Id() : run->id;
    if (Scene *scene = owner().scene())
        item->setScene(scene);
    return run;
}

crdt::Id SceneTreeNode::appendItem(const SceneItemPtr &item)
{
    if (item && isTransientLineItem(*item))
        return {};
    addItemAt(item, owner().nextId(), sequence.end(), 0);
    return item->id;
}

void SceneTreeNode::appendItems(const QList<SceneItemPtr> &list)
{
    for (const SceneItemPtr &item : list)
        appendItem(item);
}

crdt::Id SceneTreeNode::insertItemAt(const SceneItemPtr &item, std::int32_t index)
{
    Position position = sequence.end();
    if (index >= 0) {
        // Tombstones take no place: the item becomes live item number index.
        position = sequence.begin();
        for (; index > 0 && position != sequence.end(); ++position) {
            if (!position->isDeleted())
                --index;
        }
    }
    addItemAt(item, owner().nextId(), position, 0);
    return item->id;
}

SceneTreeNode::Position SceneTreeNode::insertItemBefore(Position position, std::uint32_t offset,
                                                        const SceneItemPtr &item)
{
    return addItemAt(item, owner().nextId(), position, offset);
}

void SceneTreeNode::insertItemsAfter(const QList<InsertGroup> &groups)
{
    Position searchStart = sequence.begin();
    for (const InsertGroup &group : groups) {
        LOG_DEBUG(lcSceneTreeNode, "Inserting {} items after position {}", group.items.size(),
                  group.position);
        Position position = sequence.end();
        std::uint32_t offset = 0;
        const Position found = sequence.findFrom(group.position, searchStart);
        if (found == sequence.end()) {
            LOG_WARNING(lcSceneTreeNode, "Unable to find {} , inserting at end.", group.position);
        } else {
            // Right behind the element with the position id: the run is cut there unless
            // that element ends it.
            const std::uint64_t after = group.position.counter() - found->id.counter() + 1;
            if (after >= found->length())
                position = std::next(found);
            else {
                position = found;
                offset = static_cast<std::uint32_t>(after);
            }
        }
        for (const SceneItemPtr &item : group.items) {
            const Position run = addItemAt(item, owner().nextId(), position, offset);
            if (run == sequence.end())
                continue;
            position = std::next(run);
            offset = 0;
            searchStart = position;
        }
    }
}

void SceneTreeNode::deleteItems(const QList<SceneItemPtr> &list)
{
    if (list.isEmpty())
        return;
    LOG_DEBUG(lcSceneTreeNode, "SceneTreeNode - deleteItems: {}", list.size());
    Position searchFrom = sequence.begin();
    for (const SceneItemPtr &item : list) {
        Position run = sequence.findFrom(item->id, searchFrom);
        if (run == sequence.end()) {
            LOG_WARNING(lcSceneTreeNode, "Cannot find item: {}", item->id);
            run = sequence.findFrom(item->id, sequence.begin());
            if (run == sequence.end()) {
                LOG_WARNING(lcSceneTreeNode, "- still cannot find it (didn't delete)");
                searchFrom = sequence.begin();
                continue;
            }
        }
        searchFrom = sequence.deleteRange(run, 0, 0).next;
    }
    invalidateBoundingRect();
}

bool SceneTreeNode::deleteItemById(crdt::Id itemId)
{
    invalidateBoundingRect();
    LOG_DEBUG(lcSceneTreeNode, "deleting item by id: {}", itemId);
    return sequence.deleteRange(sequence.findFrom(itemId, sequence.begin()), 0, 0).count != 0;
}

void SceneTreeNode::deleteSelectedItems()
{
    for (const SceneItemPtr &item : m_selection)
        deleteItemById(item->id);
    clearSelection();
    invalidateBoundingRect();
}

bool SceneTreeNode::deleteEraserLinesAtStart()
{
    QList<SceneItemPtr> erasers;
    for (const ItemRun &run : sequence) {
        if (run.isDeleted())
            continue;
        const SceneLineItem *line = asLineItem(run.value.get());
        if (!line || !line->line.isEraserTool())
            break;
        erasers.append(run.value);
    }
    if (erasers.isEmpty()) {
        LOG_DEBUG(lcSceneTreeNode,
                  "Did not find any lines with eraser tool stacked at the bottom in node {}", id);
        return false;
    }
    LOG_INFO(lcSceneTreeNode, "Deleting {} lines with erasor tool from beginning of node {}",
             erasers.size(), id);
    deleteItems(erasers);
    return true;
}

void SceneTreeNode::deleteAll()
{
    sequence.deleteAll();
    invalidateBoundingRect();
}

// Undoing a deletion: every item still carries its old id, and comes back as a new run
// right after the tombstone element of that id, so that strokes reappear at their depth.
// Items whose old ids follow on in one tombstone form a group that goes in one place, in
// list order, after the element with the group's last old id:
//
//     tombstone [e0 e1 e2 e3]        reinsert (e1, e2)
//     result    [e0 e1 e2] n1 n2 [e3]
//
// A group may also continue into the run that follows when that run begins with the next
// old id (two tombstones that were never joined).
void SceneTreeNode::reinsertItems(const QList<SceneItemPtr> &list)
{
    LOG_DEBUG(lcSceneTreeNode, "Reinserting items: {}", list.size());
    Position searchFrom = sequence.begin();
    qsizetype next = 0;
    while (next < list.size()) {
        const crdt::Id first = list[next]->id;
        Position run = sequence.findFrom(first, searchFrom);
        if (run == sequence.end()) {
            LOG_WARNING(lcSceneTreeNode, " can't find: {}", first);
            searchFrom = sequence.begin();
            ++next;
            continue;
        }
        // How many elements of the run stand after the group's last old id.
        std::uint64_t after = run->lastId().counter() - first.counter();
        LOG_DEBUG(lcSceneTreeNode, "Restore {} pos: {}->{} offset: {}", first, run->id,
                  run->lastId(), after);
        qsizetype end = next + 1;
        while (true) {
            const crdt::Id following = end < list.size() ? list[end]->id : crdt::Id();
            LOG_DEBUG(lcSceneTreeNode, "nextItemId: {}", following);
            if (following.isNull())
                break;
            if (run->contains(following)) {
                LOG_DEBUG(lcSceneTreeNode, "- pos contains: {}", following);
                after = run->lastId().counter() - following.counter();
                ++end;
                continue;
            }
            const Position nextRun = std::next(run);
            if (nextRun == sequence.end()) {
                LOG_DEBUG(lcSceneTreeNode, "- next pos is end");
                break;
            }
            if (run->lastId() == first && nextRun->id == following) {
                LOG_DEBUG(lcSceneTreeNode, "- next contains: {}", *nextRun);
                run = nextRun;
                after = run->lastId().counter() - following.counter();
                ++end;
                continue;
            }
            break;
        }
        for (; next < end; ++next) {
            const SceneItemPtr &item = list[next];
            if (item->moveId.isNull()) {
                LOG_DEBUG(lcSceneTreeNode, "- setting moveid to: {}", item->id);
                item->moveId = item->id;
            }
            Position inserted;
            if (after < 1) {
                inserted = addItemAt(item, owner().nextId(), std::next(run), 0);
            } else {
                const auto offset = static_cast<std::uint32_t>(run->length() - after);
                LOG_DEBUG(lcSceneTreeNode, "- insert at {} with offset: {}", *run, offset);
                inserted = addItemAt(item, owner().nextId(), run, offset);
                after = 0;
            }
            if (inserted == sequence.end())
                continue;
            run = inserted;
            searchFrom = inserted;
            LOG_DEBUG(lcSceneTreeNode, "- inserted {}", *inserted);
        }
    }
    invalidateBoundingRect();
}

// A line moved in place (a group re-anchored beside it, or transformed) keeps its id and
// takes the move's stamp; another copy of the page that already holds the line takes the
// newer geometry, or the two copies would keep the line in two places.
void SceneTreeNode::takeNewerLine(const ItemRun &item)
{
    const SceneLineItem *incoming = asLineItem(item.value.get());
    if (!incoming || incoming->timestamp.isNull() || sequence.isUnseen(item.id))
        return;
    const Position known = sequence.findFrom(item.id, sequence.begin());
    if (known == sequence.end() || known->id != item.id || known->isDeleted())
        return;
    auto *mine = const_cast<SceneLineItem *>(asLineItem(known->value.get()));
    if (!mine || mine == incoming
        || !crdt::idLessAuthorDescending(mine->timestamp, incoming->timestamp, uuidMap()))
        return;
    mine->line = incoming->line;
    mine->timestamp = incoming->timestamp;
    invalidateBoundingRect();
}

bool SceneTreeNode::integrate(const ItemRun &item)
{
    if (item.value && !item.value->moveId.isNull())
        m_hasMovedItems = true;
    takeNewerLine(item);
    sequence.integrateNext(item);
    // A cached rect would miss the item, or keep one the run deletes.
    invalidateBoundingRect();
    if (item.value && isTransientLineItem(*item.value))
        deleteItemById(item.id);
    return true;
}

void SceneTreeNode::setSelection(const QList<SceneItemPtr> &list)
{
    m_selection = list;
    owner().renewLineGroupIds(m_selection);
    for (const SceneItemPtr &item : m_selection)
        appendItem(item);
    invalidateBoundingRect();
}

void SceneTreeNode::transformSelection(const QTransform &transform)
{
    if (m_selection.isEmpty())
        return;
    // Items are stored relative to the node's origin; transform works where they are
    // painted.
    const QTransform inNode = QTransform::fromTranslate(m_origin.x(), m_origin.y()) * transform
        * QTransform::fromTranslate(-m_origin.x(), -m_origin.y());
    owner().renewLineGroupIds(m_selection);
    deleteItems(m_selection);
    for (const SceneItemPtr &item : m_selection) {
        item->transform(inNode, crdt::Id());
        appendItem(item);
    }
    invalidateBoundingRect();
}

void SceneTreeNode::duplicateSelection()
{
    QList<SceneItemPtr> copies;
    for (const SceneItemPtr &item : m_selection) {
        SceneItemPtr copy = item->clone();
        // Kinds that are never copied (groups) stay selected as they are.
        if (!copy) {
            copies.append(item);
            continue;
        }
        copy->id = crdt::Id();
        copy->parentId = crdt::Id();
        appendItem(copy);
        copies.append(copy);
    }
    m_selection = copies;
}

void SceneTreeNode::select(const QSet<crdt::Id> &ids)
{
    clearSelection();
    for (const ItemRun &run : sequence) {
        if (!run.isDeleted() && run.value && run.value->isSelectable()
            && ids.contains(run.value->id))
            m_selection.append(run.value);
    }
}
