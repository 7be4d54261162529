/*
 * Lists the current folder, keeps the path of ids and names that leads to it, and moves between
 * folders. Navigation only sets the base view's filter and current directory. Their change signals
 * rebuild the path at once, while the list waits for the base's timer, so setting both in a row
 * costs one list update.
 */
#include "libraryview/librarynavigator.h"

#include "libraryview-log.h"

#include "shared/log.h"

#include <algorithm>

namespace {

QStringList idTextsForLog(const QList<entry::Id> &ids)
{
    QStringList texts;
    for (const entry::Id &id : ids)
        texts.append(QString::fromLatin1(id.data()));
    return texts;
}

} // namespace

LibraryNavigator::LibraryNavigator(QObject *parent) : LibraryView(parent)
{
    connect(this, &LibraryView::currentDirectoryChanged, this, &LibraryNavigator::updatePath);
    connect(this, &LibraryView::filterChanged, this, &LibraryNavigator::updatePath);
}

LibraryNavigator::~LibraryNavigator() = default;

void LibraryNavigator::updateEntries()
{
    if (!library())
        return;
    // During a move a filter without the Collections bit, such as Documents, gives an empty list,
    // and the change is still signalled.
    if (m_moving && !filter().testFlag(Collections)) {
        clearIds();
        Q_EMIT entryIdsChanged();
        return;
    }
    std::shared_ptr<Collection> folder = collectionFor(currentDirectoryId());
    // An empty id does not count as deleted, so the update that the signal below schedules cannot
    // enter this branch again.
    if (!folder && !currentDirectoryId().isEmpty()) {
        LOG_WARNING(lcLibraryView, "Current directory deleted, moving to toplevel");
        // The id is set quietly so that listeners hear of the change only once the toplevel folder
        // has been looked up.
        setCurrentDirectoryIdQuietly({});
        folder = collectionFor({});
        Q_EMIT currentDirectoryChanged();
    }
    EntryList entries;
    if (folder)
        entries = ignoreParent() ? folder->descendants() : folder->children();
    filterEntries(entries, {});
    // Sorting also empties the published ids, so publishIds has to follow it.
    sortEntries(entries);
    publishIds(entries);
    LOG_DEBUG(lcLibraryView, "Updated caches with {} entries", idList().size());
    Q_EMIT entryIdsChanged();
}

void LibraryNavigator::updatePath()
{
    QList<entry::Id> ids;
    QStringList names;
    const Filters current = filter();
    // The filter must match exactly: Documents is 13, and Documents with Pinned is 29, which gives
    // a path of one empty id and one empty name.
    if (!library() || (current != Filters(Documents) && current != Filters(Collections))) {
        ids.append(entry::Id());
        names.append(QString());
    } else {
        library()->forEachAncestor(currentDirectoryId(),
                                   [&](const std::shared_ptr<Collection> &collection) {
                                       ids.append(collection->id());
                                       names.append(collection->visibleName());
                                   });
        // Both lists are reversed together, so an id and its name keep the same index.
        std::reverse(ids.begin(), ids.end());
        std::reverse(names.begin(), names.end());
    }
    if (ids == m_pathIds && names == m_pathNames)
        return;
    m_pathIds = ids;
    m_pathNames = names;
    LOG_DEBUG(lcLibraryView, "Updated path ids {} and names {}", idTextsForLog(m_pathIds),
              m_pathNames);
    Q_EMIT pathChanged();
}

// The id of a document opens the folder that holds it. An id that leads to no folder is logged and
// changes nothing.
void LibraryNavigator::navigateTo(entry::Id id)
{
    if (!library())
        return;
    const std::shared_ptr<Entry> target = library()->entry(id);
    std::shared_ptr<Collection> folder = std::dynamic_pointer_cast<Collection>(target);
    if (!folder && target)
        folder = target->parent();
    if (!folder) {
        LOG_WARNING(lcLibraryView, "Unable to navigate to invalid id {}", id);
        return;
    }
    setFilter(Documents);
    setCurrentDirectoryId(folder->id());
}

void LibraryNavigator::navigateUp()
{
    if (!library())
        return;
    const std::shared_ptr<Entry> current = library()->entry(currentDirectoryId());
    if (const std::shared_ptr<Collection> parentFolder = current ? current->parent() : nullptr) {
        setCurrentDirectoryId(parentFolder->id());
        return;
    }
    // Without a parent, only the trash or a filter other than Documents leads back to the root
    // collection. At the root with Documents nothing happens.
    if (currentDirectoryId() == library()->trashId() || filter() != Filters(Documents)) {
        setCurrentDirectoryId(library()->rootCollection()->id());
        setFilter(Documents);
    }
}

void LibraryNavigator::setIsMoving(bool isMoving)
{
    if (isMoving == m_moving)
        return;
    m_moving = isMoving;
    scheduleUpdateEntries();
    Q_EMIT isMovingChanged();
    // Starting a move under a filter such as Documents with Pinned resets the view to Documents at
    // the root. Ending a move restores neither the filter nor the folder.
    if (m_moving && library() && filter() != Filters(Documents)
        && filter() != Filters(Collections)) {
        setFilter(Documents);
        setCurrentDirectoryId(library()->rootCollection()->id());
    }
}
