/*
 * Keeps the tree of entries and the library's state. A map from id to entry owns what was loaded,
 * while three built-in collections, root, trash and templates, stay outside the map and form the
 * tops of the tree. init() prepares the base path and starts a timer whose slot asks the loader
 * for a full load; results come back through the pending vector and pass through
 * insertExistingEntry() and attachToParent(). An entry whose parent is absent waits under the root
 * until recoverOrphans() hands it to a parent inserted later. clear() empties everything and
 * returns to Uninitialized, after which init() can run again.
 */
#include "library/library.h"

#include "library/libraryid.h"

#include "entry-relay.h"
#include "library-log.h"

#include "entry/qmlcollectionwrapper.h"
#include "entry/qmldocumentwrapper.h"
#include "entry/qmlentrywrapper.h"

#include "entryfile/helper-functions.h"
#include "entryfile/metadatafile.h"

#include "filesystem/file-system.h"

#include "shared/qobject-format.h"

#include <QMetaEnum>
#include <QtCore/private/qobject_p.h>

namespace pefm::libs::library {

namespace {

const entry::Id kTemplatesId("templates");

// valueToKey() returns null for a value the enum does not know; the fallback matters because
// stateText() appends the result to a std::string, which must not be given null.
const char *stateName(Library::State state)
{
    const char *name = QMetaEnum::fromType<Library::State>().valueToKey(static_cast<int>(state));
    return name ? name : "?";
}

std::string stateText(Library::State state)
{
    return std::string("State::") + stateName(state);
}

// Has the form of the functions that Q_LOGGING_CATEGORY defines, so the log macros take it in the
// same place as lcLibrary.
const QLoggingCategory &defaultCategory()
{
    return *QLoggingCategory::defaultCategory();
}

// Reads a flag from Qt's private header, which carries no compatibility promise between Qt
// releases. Check it when Qt is upgraded.
bool isDeleteLaterPending(const QObject *object)
{
    return QObjectPrivate::get(object)->deleteLaterCalled;
}

// Gives null both for a null entry and for one that is not a collection, so callers need a single
// test. The type check is what makes the static cast valid.
std::shared_ptr<Collection> asCollection(const std::shared_ptr<Entry> &entry)
{
    if (!entry || entry->type() != Entry::Type::Collection)
        return nullptr;
    return std::static_pointer_cast<Collection>(entry);
}

} // namespace

// postload() recognises the meeting notes collection by comparing ids with this one.
const entry::Id &Library::meetingNotesFolderId()
{
    static const entry::Id id("94db1b5c-7599-5db2-8052-83077bc87711");
    return id;
}

// Builds the fixed tops of the tree and the wiring; the request for a load is sent later, from
// onLoadTimer().
Library::Library(const LibraryConfig &config)
    : m_trashId("trash"),
      m_slumberInhibit(this),
      m_enumerationLock(entry::file::libraryEnumerationLockPath()),
      m_basePath(config.basePath),
      m_loader(config, this)
{
    // The root has the empty id, so an entry with an empty parent id belongs to the top level.
    m_root = std::make_shared<Collection>(entry::Id(), m_basePath);
    m_root->setVisibleName(QStringLiteral("My files"));
    m_trash = std::make_shared<Collection>(m_trashId, m_basePath);
    m_trash->setVisibleName(QStringLiteral("Trash"));
    m_templates = std::make_shared<Collection>(kTemplatesId, m_basePath);
    m_templates->setVisibleName(QStringLiteral("Templates"));
    m_thumbnailQueue.setMaxConcurrent(1);

    // A zero interval fires once control is back in the event loop: init() returns before loading
    // starts, and clear() can still cancel it.
    m_loadTimer.setSingleShot(true);
    m_loadTimer.setInterval(0);
    connect(&m_loadTimer, &QTimer::timeout, this, &Library::onLoadTimer);
    connect(&m_loader, &LibraryLoader::invalidEntry, this, &Library::cleanInvalidEntry);
    connect(&m_loader, &LibraryLoader::progress, this, &Library::loadProgress);
    connect(&m_loader, &LibraryLoader::loadFailed, this, &Library::loadFailed);
    connect(&m_loader, &LibraryLoader::requestUnlock, this, &Library::entryLockContested);
    connect(this, &Library::requestLoadEntry, &m_loader, &LibraryLoader::requestLoadEntry);
    connect(&m_loader, &LibraryLoader::staleResources, this, &Library::onStaleResources);
    // The library connects these two signals to itself because they are emitted on the loader
    // thread. The default connection type then queues the slot to the thread this object lives in.
    connect(this, &Library::threadedLoadResultsPending, this,
            &Library::onThreadedLoadResultsPending);
    connect(this, &Library::threadedAppendResultsPending, this,
            &Library::onThreadedAppendResultsPending);
}

Library::~Library()
{
    // Runs in the destructor's body, while all members still exist; they are destroyed only after
    // it returns.
    m_thumbnailQueue.cleanupAll();
}

// The built-in collections are checked first since the map does not hold them. An unknown id gives
// null.
std::shared_ptr<Entry> Library::entry(const entry::Id &id)
{
    if (id.isEmpty())
        return m_root;
    if (id == m_trashId)
        return m_trash;
    if (id == kTemplatesId)
        return m_templates;
    return m_entries.value(id);
}

std::shared_ptr<const Entry> Library::entry(const entry::Id &id) const
{
    // The cast is only there to share the lookup, which changes nothing in the library.
    return const_cast<Library *>(this)->entry(id);
}

// The pointers are borrowed: they stay valid only while the library or someone else keeps the
// entries alive, so don't store them across a clear().
std::vector<Document *> Library::documents() const
{
    std::vector<Document *> result;
    for (const std::shared_ptr<Entry> &entry : m_entries) {
        if (entry->type() == Entry::Type::Document)
            result.push_back(static_cast<Document *>(entry.get()));
    }
    return result;
}

// Starts with the collection named by the id itself, then climbs until a collection has no parent.
// If the id names a document or nothing, the function is not called at all.
void Library::forEachAncestor(const entry::Id &id,
                              const std::function<void(std::shared_ptr<Collection>)> &function)
{
    for (std::shared_ptr<Collection> collection = asCollection(entry(id)); collection;
         collection = collection->parent())
        function(collection);
}

// Registers an entry without placing it under its own parent; callers follow with attachToParent()
// where that is needed. A second object with a known id is ignored.
void Library::insertExistingEntry(std::shared_ptr<Entry> entry)
{
    const entry::Id id = entry->id();
    if (m_entries.contains(id)) {
        LOG_DEBUG(lcLibrary, "{} already inserted {}",
                  QMetaEnum::fromType<Entry::Type>().valueToKey(static_cast<int>(entry->type())),
                  id);
        return;
    }
    // The map is filled before any signal goes out, so a listener of entryAdded can already find
    // the entry by its id.
    m_entries.insert(id, entry);
    EntryRelay *relay = &makeRelay(entry);
    connectEntryChanges(entry, *relay);
    initEntry(entry);
    Q_EMIT entryAdded(id);
    // Children loaded before this collection may be waiting under the root; now they can move to
    // it.
    if (const std::shared_ptr<Collection> collection = asCollection(entry))
        recoverOrphans(collection);
    Q_EMIT changed();
    Q_EMIT entryTimestampModified(entry);
    // The announcements above may have removed the entry and destroyed its relay, so from here the
    // pointer is only compared, not followed.
    connectLateRelays(entry, relay);
}

// markCreated() comes after the relays are connected, so that change signals it sends reach the
// library's listeners.
void Library::insertEntry(std::shared_ptr<Entry> entry)
{
    insertExistingEntry(entry);
    entry->markCreated();
}

void Library::initEntry(const std::shared_ptr<Entry> &entry)
{
    if (!entry) {
        LOG_WARNING(lcLibrary, "Trying to init empty Entry");
        return;
    }
    if (const std::shared_ptr<Collection> collection = asCollection(entry))
        connect(collection.get(), &Collection::cycleDetected, this, &Library::breakCollectionCycle);
    const entry::Id id = entry->id();
    // The lambda keeps the id, not the shared_ptr: an entry held by its own connection would never
    // be freed. The queued call looks the entry up again, and an entry removed in the meantime is
    // simply not found.
    connect(
        entry.get(), &Entry::reparentNeeded, this, [this, id] { onReparentNeeded(id); },
        Qt::QueuedConnection);
}

// Places an entry under the parent it names. Templates go to the built-in templates collection
// whatever their parent id says. The same entry may pass through more than once, as it does in
// postload().
void Library::attachToParent(const std::shared_ptr<Entry> &entry, OrphanType orphanType)
{
    std::shared_ptr<Collection> parent;
    if (entry->type() == Entry::Type::Template)
        parent = m_templates;
    else
        parent = asCollection(this->entry(entry->parentId()));
    if (parent) {
        // The trashed state is taken from the parent on each placement, so moving an entry out of
        // a trashed collection clears it.
        entry->setTrashed(parent->isTrashed());
        parent->reparentChild(entry);
    } else {
        registerEntryAsOrphan(entry, orphanType);
    }
    Q_EMIT changed();
}

// Shows the entry under the root for now. The parent id in its metadata is what recoverOrphans()
// later matches against.
void Library::registerEntryAsOrphan(const std::shared_ptr<Entry> &entry, OrphanType type)
{
    LOG_DEBUG(lcLibrary, "Registering as {} orphan {} (parent={})",
              QMetaEnum::fromType<OrphanType>().valueToKey(static_cast<int>(type)),
              entry->visibleName(), entry->parentId());
    m_root->reparentChild(entry);
    // A transient orphan stays unmarked because its parent may still arrive. postload() asks for
    // the mark only after the whole list is in.
    if (type == OrphanType::MarkAsOrphan)
        entry->setMarkedAsOrphan(true);
}

// Moves the children that name this collection as their parent from the root to it, and takes back
// their orphan mark.
void Library::recoverOrphans(const std::shared_ptr<Collection> &collection)
{
    // Gathered first and moved afterwards, so that the root's list is not altered while it is
    // being walked.
    std::vector<std::shared_ptr<Entry>> found;
    for (const std::shared_ptr<Entry> &child : m_root->children()) {
        if (child->metadataParentId() == collection->id())
            found.push_back(child);
    }
    for (const std::shared_ptr<Entry> &child : found) {
        // The text is built by hand, outside the log macro, so the check spares that work when
        // debug output is off.
        if (lcLibrary().isDebugEnabled()) {
            QString text;
            QDebug(&text) << "Recovered orphan" << child << "to" << collection.get();
            LOG_DEBUG(lcLibrary, "{}", text);
        }
        collection->reparentChild(child);
        child->setMarkedAsOrphan(false);
    }
}

void Library::onReparentNeeded(const entry::Id &id)
{
    const std::shared_ptr<Entry> found = entry(id);
    LOG_DEBUG(lcLibrary, "Reparent needed on child={} id={}", formatQObject(found.get()), id);
    if (found)
        attachToParent(found, OrphanType::Transient);
}

// Cuts a loop of collections by moving the given one to the top level. Without the lock nothing is
// changed, neither the tree nor the stored parent.
void Library::breakCollectionCycle(std::shared_ptr<Collection> child)
{
    if (!child)
        return;
    LOG_INFO(lcLibrary,
             "Cycle detected for entry id={} (name={}), re-parenting to top level id={} (name={})",
             child->id(), child->visibleName(), m_root->id(), m_root->visibleName());
    if (!child->lock()) {
        LOG_WARNING(lcLibrary, "Cannot acquire lock to break a collection cycle for {}",
                    child->id());
        return;
    }
    // The stored parent id and the place in the tree are separate, so both are set. The change is
    // then stored before the lock is given up.
    child->setParentId(m_root->id());
    m_root->reparentChild(child);
    child->storeChangesAndUpload();
    child->unlock();
}

// True means that a load has been queued, not that it is done; readyChanged tells that. False
// means a load is already queued or the library is ready.
bool Library::init()
{
    LOG_DEBUG(lcLibrary, "Library::init: {}", m_basePath);
    if (m_loadTimer.isActive()) {
        LOG_WARNING(lcLibrary, "Library is already in the process of being initialized");
        return false;
    }
    if (m_state == State::Ready) {
        LOG_WARNING(lcLibrary, "Library is already initialized");
        return false;
    }
    FileSystem &fileSystem = FileSystem::instance();
    // The flag is reset before the removal, so even a failed attempt is not repeated, and a later
    // init() does not wipe a library that has been filled since.
    if (m_clearLeftoverLibrary && fileSystem.exists(m_basePath)) {
        m_clearLeftoverLibrary = false;
        LOG_INFO(lcLibrary, "Clearing leftover library from previous install");
        if (!fileSystem.remove(m_basePath))
            LOG_WARNING(lcLibrary, "Unable to clear base path {}", m_basePath);
    }
    // Also recreates the directory when the leftover library has just been removed.
    if (!fileSystem.mkpath(m_basePath))
        LOG_WARNING(lcLibrary, "Unable to create directory in basePath {}", m_basePath);
    m_loadTimer.start();
    return true;
}

void Library::onLoadTimer()
{
    // Loading is set before the request goes out. The change to Ready comes from postload(), once
    // the results are in the tree.
    setState(State::Loading);
    cleanupIntermediateFiles();
    Q_EMIT m_loader.requestLoadLibrary();
}

void Library::clear()
{
    LOG_DEBUG(lcLibrary, "Library::clearing {} children, current state: {}", m_entries.size(),
              stateText(m_state));
    // Cut off first, so that taking the tree apart below does not come back into the library as a
    // series of entry changes.
    for (const std::shared_ptr<Entry> &entry : std::as_const(m_entries))
        disconnect(entry.get(), nullptr, this, nullptr);
    m_relays.clear();
    m_root->removeAll();
    m_trash->removeAll();
    m_templates->removeAll();
    m_entries.clear();
    if (m_loadTimer.isActive()) {
        LOG_WARNING(lcLibrary, "abort queued load()");
        m_loadTimer.stop();
    }
    {
        // Results may have been delivered but not yet taken. Left here, they would fill the
        // emptied library as soon as the queued slot runs.
        std::lock_guard guard(m_pendingMutex);
        m_pendingResults.clear();
    }
    // The reminders go, but a hold itself stays in force: results that arrive after clear() still
    // wait for releaseLoadResults().
    m_heldFullLoad = false;
    m_heldAppends = false;
    setState(State::Uninitialized);
    Q_EMIT changed();
}

// Setting the current state again does nothing, and a change that leaves isReady() as it was sends
// no signal. The new state is stored before the signal, so listeners read the new value.
void Library::setState(State state)
{
    if (state == m_state)
        return;
    LOG_DEBUG(lcLibrary, "Changing library state: {} -> {}", stateText(m_state), stateText(state));
    const bool wasReady = isReady();
    m_state = state;
    if (wasReady != isReady())
        Q_EMIT readyChanged(isReady());
}

// Sorts ids into three lists, keeping their order and any duplicates. Whatever exists and is not a
// collection counts as a document, templates included. With "templates" and an unknown "x",
// folders gets the first and missing the second.
QVariantMap Library::entriesByKind(const QStringList &ids) const
{
    QStringList folders;
    QStringList documents;
    QStringList missing;
    for (const QString &id : ids) {
        const std::shared_ptr<const Entry> found = entry(entry::Id(id));
        if (!found)
            missing.append(id);
        else if (found->type() == Entry::Type::Collection)
            folders.append(id);
        else
            documents.append(id);
    }
    return {{QStringLiteral("folders"), folders},
            {QStringLiteral("documents"), documents},
            {QStringLiteral("missing"), missing}};
}

// Hands out one wrapper per entry and reuses it while it is alive, so that QML sees the same
// object each time.
QmlEntryWrapper *Library::entryForId(entry::Id id)
{
    const std::shared_ptr<Entry> found = entry(id);
    if (!found) {
        LOG_WARNING(lcLibrary, "Asked for invalid document {}", id);
        return nullptr;
    }
    QmlEntryWrapper *wrapper = found->wrapper();
    // A wrapper that QML already let go is about to be deleted: it must not be handed out.
    if (wrapper && !isDeleteLaterPending(wrapper))
        return wrapper;
    switch (found->type()) {
    case Entry::Type::Document:
        wrapper = new QmlDocumentWrapper(std::static_pointer_cast<Document>(found));
        break;
    case Entry::Type::Collection:
        wrapper = new QmlCollectionWrapper(std::static_pointer_cast<Collection>(found));
        break;
    default:
        wrapper = new QmlEntryWrapper(found);
        break;
    }
    // Remembered on the entry, replacing one that is about to be deleted; the next call finds it.
    found->setWrapper(wrapper);
    return wrapper;
}

// Reads the map directly, so the built-in collections give an empty id. An unknown entry and one
// at the top level give the same answer.
entry::Id Library::parentIdForId(entry::Id id) const
{
    const std::shared_ptr<Entry> found = m_entries.value(id);
    return found ? found->parentId() : entry::Id();
}

navigation::EntityId Library::entityIdForEntry(QmlEntryWrapper *entryWrapper) const
{
    // A null wrapper names nothing; the root's id would point the views somewhere.
    if (!entryWrapper)
        return navigation::EntityId();
    return LibraryId(entryWrapper->id()).toEntityId();
}

// Sets the flag once per distinct id, skipping ids that are not in the map. Entries missing from
// the list keep the value they have.
void Library::onExcludedFromSyncEntriesChanged(entry::Ids excludedEntries) const
{
    std::unordered_set<entry::Id> seen;
    for (const entry::Id &id : excludedEntries) {
        if (!seen.insert(id).second)
            continue;
        if (const std::shared_ptr<Entry> found = m_entries.value(id))
            found->setExcludedFromSync(true);
    }
}

int Library::countArchivedDocuments() const
{
    int count = 0;
    for (Document *document : documents()) {
        if (document->archived())
            ++count;
    }
    return count;
}

// The three walks share one visited set. What remains afterwards is in the map but hangs below
// none of the built-in collections.
void Library::dumpLibrary() const
{
    std::unordered_set<const Entry *> visited;
    // The headers and the unlisted entries go to the default category, the tree lines to
    // the library's.
    LOG_DEBUG(defaultCategory, "Library dump:");
    LOG_DEBUG(defaultCategory, "Toplevel and its children:");
    dumpTree(*m_root, 0, visited);
    LOG_DEBUG(defaultCategory, "Trash and its children:");
    dumpTree(*m_trash, 0, visited);
    LOG_DEBUG(defaultCategory, "Template and its children:");
    dumpTree(*m_templates, 0, visited);
    for (const std::shared_ptr<Entry> &entry : m_entries) {
        if (visited.count(entry.get()))
            continue;
        LOG_DEBUG(defaultCategory, " -> Unlisted entry found!!!, {}, id={}, parent={}",
                  fmt::ptr(entry.get()), entry->id(), entry->metadataParentId());
    }
}

void Library::dumpTree(const Collection &collection, int depth,
                       std::unordered_set<const Entry *> &visited) const
{
    for (const std::shared_ptr<Entry> &child : collection.children()) {
        visited.insert(child.get());
        const std::shared_ptr<Collection> folder = asCollection(child);
        // The width sets the indent, two columns per level: depth 1 pads to 2 and depth 3 to 6.
        // Both the actual parent and the parent id from the metadata are printed, which shows
        // where an orphan really belongs.
        LOG_DEBUG(lcLibrary,
                  " {:>{}}- {}, name={}, id={}, parent=({}),{}, size={}, children={}, trashed={}, "
                  "orphan={}",
                  " ", depth * 2,
                  MetadataFile::typeToString(static_cast<MetadataFile::Type>(child->type())),
                  child->visibleName(), child->id(), formatQObject(child->parent().get()),
                  child->metadataParentId(), child->count(), folder ? folder->children().size() : 0,
                  child->isTrashed(), child->isMarkedAsOrphan());
        if (folder)
            dumpTree(*folder, depth + 1, visited);
    }
}

// The saver restores the stream's spacing for whatever the caller prints next. A null entry prints
// its address, two empty strings and a placeholder type instead of being followed.
QDebug operator<<(QDebug debug, const Entry *entry)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Entry(" << static_cast<const void *>(entry) << ") ";
    debug.space();
    if (!entry)
        return debug << QString() << QString() << "UnknownType";
    return debug << entry->visibleName() << entry->id().toString()
                 << MetadataFile::typeToString(static_cast<MetadataFile::Type>(entry->type()));
}

// Forwards to the overload above, so an empty shared_ptr is printed like a null entry.
QDebug operator<<(QDebug debug, const std::shared_ptr<Entry> &entry)
{
    return debug << entry.get();
}

// Prints no type, since the prefix already tells it. Null is handled as it is for entries.
QDebug operator<<(QDebug debug, const Collection *collection)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Collection(" << static_cast<const void *>(collection) << ") ";
    debug.space();
    if (!collection)
        return debug << QString() << QString();
    return debug << collection->visibleName() << collection->id().toString();
}

} // namespace pefm::libs::library
