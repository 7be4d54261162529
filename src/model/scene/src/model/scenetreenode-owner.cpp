/*
 * Gives each line group among the given items a fresh id while keeping the grouping: lines that
 * shared an old id share its replacement, and null entries, other item types and ungrouped lines
 * stay untouched.
 */
#include "scene/model/scenetreenode-owner.h"

#include "scene/model/sceneitem-line.h"

#include <QHash>

void SceneTreeNodeOwner::renewLineGroupIds(const QList<std::shared_ptr<SceneItem>> &items)
{
    QHash<crdt::Id, crdt::Id> renewed;
    for (const std::shared_ptr<SceneItem> &item : items) {
        if (!item || item->type() != SceneItem::Line)
            continue;
        auto &line = static_cast<SceneLineItem &>(*item);
        if (line.lineGroupId.isNull())
            continue;
        auto it = renewed.find(line.lineGroupId);
        if (it == renewed.end())
            it = renewed.insert(line.lineGroupId, nextId());
        line.lineGroupId = it.value();
    }
}
