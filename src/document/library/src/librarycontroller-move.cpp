/*
 * Moves entries between folders, into the trash and back, and deletes entries that lie below the
 * trash. The single moves all end in moveEntry_helper, which validates, locks the target and then
 * the entry, writes the new parent and emits the signals. The list versions run each id through
 * filterEntries, carry on past a failure and return true only when no id failed; what did succeed
 * is not rolled back. Deleting first widens the list with the contents of folders, then drops
 * whatever is not below the trash.
 */
#include "library/librarycontroller.h"

#include "library/library.h"

#include "librarycontrollers-log.h"

#include <QDateTime>
#include <QSet>

#include <fmt/format.h>

namespace pefm::libs::library {

namespace {

// Used for log lines only; an empty list gives "[]", two ids give "[a, b]".
std::string idListText(const QList<entry::Id> &ids)
{
    std::string text = "[";
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += ids.at(i).toStdString();
    }
    return text + "]";
}

// The walk starts at the parent, so the trash itself does not count as below the trash, while an
// entry nested several folders deep does.
bool isBelowTrash(const Entry &entry, const Collection *trash)
{
    // Bounded by the library's tree, which refuses cycles when children are added.
    for (std::shared_ptr<Collection> ancestor = entry.parent(); ancestor;
         ancestor = ancestor->parent()) {
        if (ancestor.get() == trash)
            return true;
    }
    return false;
}

} // namespace

// Calls function for each id whose entry is found and returns the ids for which it gave true, in
// input order. Unknown ids are dropped silently, so callers compare the sizes of both lists to
// notice them. An id listed twice is run twice.
QList<entry::Id>
LibraryController::filterEntries(const QList<entry::Id> &ids,
                                 const std::function<bool(std::shared_ptr<Entry>)> &function)
{
    QList<entry::Id> passed;
    for (const entry::Id &id : ids) {
        std::shared_ptr<Entry> entry = m_library->entry(id);
        if (entry && function(std::move(entry)))
            passed.append(id);
    }
    return passed;
}

LibraryController::MoveResult LibraryController::moveEntry(const entry::Id &entryId,
                                                           const entry::Id &targetId)
{
    return moveEntry_helper(entryId, targetId, false);
}

LibraryController::MoveResult LibraryController::moveEntryToTrash(const entry::Id &entryId)
{
    LOG_INFO(lcLibraryController, "moving {:?} to trash", entryId);
    return moveEntry_helper(entryId, m_library->trashId(), true);
}

// The target is the root collection, whichever folder the entry was in before.
LibraryController::MoveResult LibraryController::restoreEntryFromTrash(const entry::Id &entryId)
{
    return moveEntry_helper(entryId, m_library->rootCollection()->id(), true);
}

// Every check stands before the first write, so a returned error means that nothing was moved.
// Success is an expected without a value; an error carries a text that the list versions log.
LibraryController::MoveResult
LibraryController::moveEntry_helper(const entry::Id &entryId, const entry::Id &targetId, bool touch)
{
    const std::shared_ptr<Entry> entry = m_library->entry(entryId);
    if (!entry)
        return pestd::make_unexpected(fmt::format("Invalid entry {}", entryId));
    const std::shared_ptr<Collection> target = collection(targetId);
    if (!target)
        return pestd::make_unexpected(fmt::format("Invalid target {}", targetId));
    if (entry.get() == m_library->rootCollection() || entry.get() == m_library->trashCollection())
        return pestd::make_unexpected(std::string("Invalid move, source entry is not movable..."));
    LOG_DEBUG(lcLibraryController, "Moving {} to {} {}", entryId, targetId, touch ? 1 : 0);

    // The walk begins with the target itself, so a folder can go neither into itself nor into
    // anything below it; either would close a cycle in the tree. With B inside A, moving A to B
    // visits B, then meets A and fails.
    for (std::shared_ptr<Collection> ancestor = target; ancestor; ancestor = ancestor->parent()) {
        if (ancestor == entry)
            return pestd::make_unexpected(
                std::string("Invalid move, target is an ancestor of source."));
    }

    // The target's level is taken first and given back last.
    const Locker<Collection> targetLock = lockFolder(target);
    const Locker<Entry> entryLock(entry);
    // Tested under the lock, because isEditable wants the entry locked and clean at this moment. A
    // root target has an empty locker and passes isFolderEditable by exception.
    if (!isEditable(*entry))
        return pestd::make_unexpected(fmt::format("{} is not editable", "Entry"));
    if (!isFolderEditable(*target, true))
        return pestd::make_unexpected(fmt::format("{} is not editable", "Target collection"));

    entry->setParentId(target->id());
    m_library->onReparentNeeded(entry->id());
    // An unchanged parent leaves the time alone in setParentId; a trash or restore still
    // counts as a change of the entry.
    if (touch)
        entry->setLastModified(QDateTime::currentMSecsSinceEpoch());
    entry->markChanged();
    // Both lockers are still in scope here, so a directly connected slot runs while the locks are
    // held.
    Q_EMIT m_library->changed();
    Q_EMIT entryMoved(entryId.toString());
    return {};
}

bool LibraryController::moveEntries(QList<entry::Id> ids, entry::Id collectionId)
{
    const std::shared_ptr<Collection> target = collection(collectionId);
    if (!target) {
        LOG_WARNING(lcLibraryController, "Invalid target..");
        return false;
    }
    LOG_DEBUG(lcLibraryController, "Moving {} to {}", idListText(ids), collectionId);
    const QList<entry::Id> moved = filterEntries(ids, [&](const std::shared_ptr<Entry> &entry) {
        const MoveResult result = moveEntry(entry->id(), target->id());
        if (!result) {
            LOG_DEBUG(lcLibraryController, "Failed to move entry: {}", result.unwrap_error_as());
            return false;
        }
        return true;
    });
    // With a valid target an empty id list counts as success, since 0 equals 0.
    return moved.size() == ids.size();
}

bool LibraryController::moveEntriesToTrash(QList<entry::Id> ids)
{
    const QList<entry::Id> moved = filterEntries(ids, [&](const std::shared_ptr<Entry> &entry) {
        const MoveResult result = moveEntryToTrash(entry->id());
        if (!result) {
            LOG_DEBUG(lcLibraryController, "Failed to move to trash: {}", result.unwrap_error_as());
            return false;
        }
        return true;
    });
    // Carries the ids that really moved, which may be only some of those asked for, or none.
    Q_EMIT m_library->entriesTrashed(moved);
    return moved.size() == ids.size();
}

bool LibraryController::restoreEntriesFromTrash(QList<entry::Id> ids)
{
    const QList<entry::Id> restored = filterEntries(ids, [&](const std::shared_ptr<Entry> &entry) {
        const MoveResult result = restoreEntryFromTrash(entry->id());
        if (!result) {
            LOG_DEBUG(lcLibraryController, "Failed to restore from trash: {}",
                      result.unwrap_error_as());
            return false;
        }
        return true;
    });
    Q_EMIT m_library->entriesRestored(restored);
    return restored.size() == ids.size();
}

bool LibraryController::deleteEntries(QList<entry::Id> ids)
{
    // Contents before their folder, each id once, in the order first met.
    QList<entry::Id> listed;
    QSet<entry::Id> seen;
    const auto list = [&](const entry::Id &id) {
        if (!seen.contains(id)) {
            seen.insert(id);
            listed.append(id);
        }
    };
    // For ids [F, a] with a inside F, the descendants give a, then F follows, and the second a is
    // skipped as seen: the list is [a, F].
    for (const entry::Id &id : ids) {
        if (const std::shared_ptr<Collection> folder = collection(id)) {
            for (const std::shared_ptr<Entry> &descendant : folder->descendants())
                list(descendant->id());
        }
        list(id);
    }
    // Counted after folders are expanded, so a folder with two documents counts as 3, and one
    // skipped or failed item among them makes the result false.
    const qsizetype requested = listed.size();

    // All ids are checked before the first deletion, so the ancestor walks see the tree as it was.
    QList<entry::Id> checked;
    for (const entry::Id &id : listed) {
        const std::shared_ptr<Entry> entry = m_library->entry(id);
        if (!entry) {
            LOG_WARNING(lcLibraryController, "Trying to delete an entry which does not exist {}",
                        id);
            continue;
        }
        if (!isBelowTrash(*entry, m_library->trashCollection())) {
            LOG_WARNING(lcLibraryController, "Tried to delete an entry not located under trash {}",
                        id);
            continue;
        }
        checked.append(id);
    }
    const QList<entry::Id> deleted
        = filterEntries(checked, [&](const std::shared_ptr<Entry> &entry) {
              return m_library->deleteEntry(entry);
          });
    LOG_DEBUG(lcLibraryController, "Requested: {} To delete: {} Deleted: {}", idListText(ids),
              idListText(checked), idListText(deleted));
    return deleted.size() == requested;
}

} // namespace pefm::libs::library
