/*
 * Changes single settings of documents and entries, each addressed by id. Most methods look the id
 * up, log the request and hand a small lambda to changeEntry, which holds the entry's lock while
 * the lambda writes; the tag methods go through the same steps themselves. A write normally ends
 * in markChanged, while the last opened page is stored directly and the password and table of
 * contents are left to tasks. False means that the entry was missing, not editable, or that the
 * value or task was refused.
 */
#include "library/librarycontroller.h"

#include "library/library.h"

#include "librarycontrollers-log.h"

#include "entry/documentstatetasks.h"

namespace pefm::libs::library {

namespace {

// Accepts null, so the methods below can log the request before they test whether the lookup found
// anything.
std::string entryText(const std::shared_ptr<Entry> &entry)
{
    if (!entry)
        return "Entry(0x0)";
    return fmt::format("Entry({}) {} {}", static_cast<const void *>(entry.get()),
                       entry->visibleName(), entry->id());
}

} // namespace

// Order matters: the null test comes before the lock, and the lock before isEditable, which passes
// only for an entry that is locked and clean. The lock lasts until write has returned, and the
// result of write becomes the result of the call. isEditable logs its own warning, so none is
// added here.
bool LibraryController::changeEntry(const std::shared_ptr<Entry> &entry, const char *missingWarning,
                                    const std::function<bool(Entry &)> &write)
{
    if (!entry) {
        LOG_WARNING(lcLibraryController, "{}", missingWarning);
        return false;
    }
    const Locker<Entry> lock(entry);
    if (!isEditable(*entry))
        return false;
    return write(*entry);
}

bool LibraryController::loadTableOfContents(entry::Id docId)
{
    const std::shared_ptr<Document> doc = document(docId);
    LOG_DEBUG(lcLibraryController, "Loading table of contents for {}", entryText(doc));
    if (!doc) {
        LOG_WARNING(lcLibraryController, "no document specified");
        return false;
    }
    // The task takes its own lock level.
    auto task = makeLoadToCTask(doc);
    if (!task) {
        LOG_WARNING(lcLibraryController, "document not locked or outdated...");
        return false;
    }
    // True tells the caller that the task was handed over, not that a table of contents was
    // loaded; the outcome of the task is not looked at here.
    execute(task);
    return true;
}

bool LibraryController::unlockWithPassword(entry::Id docId, QString password)
{
    const std::shared_ptr<Document> doc = document(docId);
    // Names the document only; the password stays out of the log.
    LOG_DEBUG(lcLibraryController, "Setting password for {}", entryText(doc));
    // The lambda moves the password out of the parameter, which works because changeEntry calls it
    // at most once. It can use doc without a test, since changeEntry returns early on null.
    return changeEntry(doc, "no document specified", [&](Entry &) {
        auto task = makePasswordTask(doc, std::move(password));
        if (!task) {
            LOG_WARNING(lcLibraryController, "could not set password");
            return false;
        }
        execute(task);
        return true;
    });
}

bool LibraryController::setLastOpenedPage(entry::Id docId, int page)
{
    const std::shared_ptr<Document> doc = document(docId);
    LOG_DEBUG(lcLibraryController, "Setting current page to {} on {}", page, entryText(doc));
    // Stored at once: the page a reader is on is not worth an upload of its own.
    return changeEntry(doc, "no document specified", [&](Entry &) {
        doc->setLastOpenedPage(page);
        doc->store();
        return true;
    });
}

bool LibraryController::setOrientation(entry::Id docId, Qt::Orientation orientation)
{
    const std::shared_ptr<Document> doc = document(docId);
    LOG_DEBUG(lcLibraryController, "Setting orientation on {} to {}", entryText(doc),
              static_cast<int>(orientation));
    return changeEntry(doc, "no document specified...", [&](Entry &) {
        // Passed on as Qt's number for the enum, 1 for Horizontal and 2 for Vertical.
        doc->setOrientation(static_cast<int>(orientation));
        doc->markChanged();
        return true;
    });
}

bool LibraryController::setCoverPageNumber(entry::Id docId, int coverPageNumber)
{
    const std::shared_ptr<Document> doc = document(docId);
    LOG_DEBUG(lcLibraryController, "Setting cover page number {} on {}", coverPageNumber,
              entryText(doc));
    return changeEntry(doc, "no document specified", [&](Entry &) {
        doc->setCoverPageNumber(coverPageNumber);
        doc->markChanged();
        return true;
    });
}

bool LibraryController::setScrollPosition(entry::Id docId, int pageNumber, double position)
{
    const std::shared_ptr<Document> doc = document(docId);
    LOG_DEBUG(lcLibraryController, "Setting scroll position of {} to {} on {}", pageNumber,
              position, entryText(doc));
    return changeEntry(doc, "no document specified", [&](Entry &) {
        // The format version has to be in place before the position is written. If that fails, the
        // position is not set and the document is not marked as changed here.
        if (!doc->setCurrentFormatVersion()) {
            LOG_WARNING(lcLibraryController,
                        "Cannot set scroll position, unable to ensure correct format version");
            return false;
        }
        doc->setScrollPosition(pageNumber, position);
        doc->markChanged();
        return true;
    });
}

bool LibraryController::setZoomMode(entry::Id docId, int mode)
{
    // Accepts 0 up to and including CustomFit and refuses -1 or CustomFit + 1, so the cast below
    // yields no value outside that range. A mode added to the enum after CustomFit would need this
    // bound moved.
    if (mode < 0 || mode > static_cast<int>(Document::ZoomMode::CustomFit)) {
        LOG_WARNING(lcLibraryController, "Incorrect zoom mode set: {}", mode);
        return false;
    }
    const std::shared_ptr<Document> doc = document(docId);
    LOG_DEBUG(lcLibraryController, "Setting zoom mode of {} to {}", entryText(doc), mode);
    return changeEntry(doc, "no document specified...", [&](Entry &) {
        doc->setZoomMode(static_cast<Document::ZoomMode>(mode));
        doc->markChanged();
        return true;
    });
}

bool LibraryController::setCustomZoomFit(entry::Id docId, double scale, QPointF center,
                                         QSizeF pageSize)
{
    const std::shared_ptr<Document> doc = document(docId);
    LOG_DEBUG(lcLibraryController,
              "Setting custom fit of {} to scale {} centered at ({}, {}) for page size {}x{}",
              entryText(doc), scale, center.x(), center.y(), pageSize.width(), pageSize.height());
    return changeEntry(doc, "no document specified...", [&](Entry &) {
        // Scale, centre and page size go in with one call under one lock, so no other holder of
        // the lock finds a new scale with an old centre.
        doc->setCustomZoom(scale, center, pageSize);
        doc->markChanged();
        return true;
    });
}

bool LibraryController::setVisibleName(entry::Id entryId, QString name)
{
    const std::shared_ptr<Entry> entry = m_library->entry(entryId);
    LOG_DEBUG(lcLibraryController, "Setting visible name on {} to {}", entryText(entry), name);
    // Tested here as well as in changeEntry, so that a missing entry is reported as such before
    // its name is judged.
    if (!entry) {
        LOG_WARNING(lcLibraryController, "no entry specified...");
        return false;
    }
    // A refused name returns before any lock is taken and leaves the entry as it was.
    if (!m_library->isValidName(name)) {
        LOG_WARNING(lcLibraryController, "Invalid entry name {}", name);
        return false;
    }
    return changeEntry(entry, "no entry specified...", [&](Entry &target) {
        target.setVisibleName(name);
        target.markChanged();
        // Unlike the other setters here, a rename also announces a change of the library, and does
        // so while the entry's lock is held.
        Q_EMIT m_library->changed();
        return true;
    });
}

bool LibraryController::setPinned(entry::Id entryId, bool pinned)
{
    const std::shared_ptr<Entry> entry = m_library->entry(entryId);
    LOG_DEBUG(lcLibraryController, "Setting pinned on {} to {}", entryText(entry), pinned);
    return changeEntry(entry, "no entry specified...", [&](Entry &target) {
        target.setPinned(pinned);
        target.markChanged();
        return true;
    });
}

// With one pinned and one unpinned entry the first call pins both; the next finds both pinned and
// unpins both.
bool LibraryController::togglePinned(QList<entry::Id> ids)
{
    // Pin all unless every one is pinned already; an id of no entry counts as pinned here
    // and fails in setPinned below.
    bool pin = false;
    for (const entry::Id &id : ids) {
        const std::shared_ptr<Entry> entry = m_library->entry(id);
        if (entry && !entry->isPinned()) {
            pin = true;
            break;
        }
    }
    bool all = true;
    // setPinned stands left of the &&, so it runs for each id even after an earlier one failed. An
    // empty list returns true.
    for (const entry::Id &id : ids)
        all = setPinned(id, pin) && all;
    return all;
}

bool LibraryController::clearIsNew(entry::Id entryId)
{
    const std::shared_ptr<Entry> entry = m_library->entry(entryId);
    LOG_DEBUG(lcLibraryController, "Clearing isNew flag for {}", entryText(entry));
    // Needed ahead of changeEntry's own test, because the isNew flag is read before that call.
    if (!entry) {
        LOG_WARNING(lcLibraryController, "no entry specified..");
        return false;
    }
    // Nothing to write, so no reason to wait for a lock another process may hold.
    if (!entry->isNew())
        return true;
    return changeEntry(entry, "no entry specified..", [&](Entry &target) {
        target.setNew(false);
        target.markChanged();
        return true;
    });
}

// Follows the order of changeEntry by hand, and its warnings name the id, where changeEntry logs a
// fixed text.
bool LibraryController::setEntryTags(entry::Id id, QStringList tags, QStringList keepTags)
{
    const std::shared_ptr<Entry> entry = m_library->entry(id);
    if (!entry) {
        LOG_WARNING(lcLibraryController, "entry {} does not exist", id);
        return false;
    }
    const Locker<Entry> lock(entry);
    if (!isEditable(*entry)) {
        LOG_WARNING(lcLibraryController, "entry {} is locked by another process", id);
        return false;
    }
    LOG_DEBUG(lcLibraryController, "setEntryTags: {} to {}", tags, entry->visibleName());
    entry->setEntryTags(tags, keepTags);
    entry->markChanged();
    return true;
}

bool LibraryController::setPageTags(entry::Id id, QList<int> pages, QStringList tags,
                                    QStringList keepTags)
{
    // The id of a folder ends up here as null too, because document() casts to Document, and is
    // then reported like an unknown id.
    const std::shared_ptr<Document> doc = document(id);
    if (!doc) {
        LOG_WARNING(lcLibraryController, "entry {} does not exist", id);
        return false;
    }
    const Locker<Document> lock(doc);
    if (!isEditable(*doc))
        return false;
    LOG_DEBUG(lcLibraryController, "setPageTags: {} to {}'s all {} pages. Keep tags {}", tags,
              doc->visibleName(), pages.size(), keepTags);
    doc->setPageTags(pages, tags, keepTags);
    doc->markChanged();
    return true;
}

// Even this read takes the lock and insists on a clean document. An empty list can therefore mean
// that the page has no tags, that there is no such document, or that it was not editable; the log
// tells the last two apart.
QStringList LibraryController::tagsForPage(entry::Id id, int pageNumber)
{
    const std::shared_ptr<Document> doc = document(id);
    if (!doc) {
        LOG_WARNING(lcLibraryController, "document {} does not exist", id);
        return {};
    }
    const Locker<Document> lock(doc);
    if (!isEditable(*doc))
        return {};
    return doc->tagsForPage(pageNumber);
}

} // namespace pefm::libs::library
