/*
 * Creates new documents, builds one out of another's pages, clones existing ones, and supplies the
 * lookup and locking helpers that the controller's operations share. Creation asks for permission
 * first, then locks the parent folder, tests that it is editable, builds the document under its
 * own lock and finally adds it to both the parent and the library. Locks are scoped Locker
 * objects, so each early return gives them back. The root collection is the exception throughout:
 * it is neither locked nor tested.
 */
#include "library/librarycontroller.h"

#include "library/library.h"

#include "jscallback.h"
#include "librarycontrollers-log.h"

#include "entry/qmldocumentwrapper.h"

#include "entry/documentstatetasks.h"
#include "entry/pagetasks.h"

#include "filesystem/file-system.h"

#include "shared/cloud-clock.h"
#include "shared/tasksequence.h"

#include <QCoreApplication>
#include <QUuid>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace pefm::libs::library {

namespace {

// The text of a supplied id when it reads as a UUID other than the nil one.
std::optional<QString> suppliedUuidText(const QString &text)
{
    // Unreadable text also parses to the nil UUID, so one test covers both cases.
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull())
        return std::nullopt;
    // Returned as it was supplied, so letter case or braces are not normalised.
    return text;
}

// Null is allowed because createDocument logs its parent before replacing a missing one with the
// default folder.
QString collectionDebugText(const Collection *collection)
{
    if (!collection)
        return QStringLiteral("Collection() ");
    return QStringLiteral("Collection(0x%1) %2 %3")
        .arg(quintptr(collection), 0, 16)
        .arg(collection->visibleName(), collection->id().toString());
}

// The names are indexed by the enum's value, so their order and the bound 4 must follow the enum:
// 2 gives "FileType::Pdf", while 7 or -1 gives "FileType::?".
std::string fileTypeText(Document::FileType type)
{
    static const char *const names[] = {"Undefined", "Notebook", "Pdf", "Ebook"};
    const auto index = static_cast<int>(type);
    return fmt::format("FileType::{}", index >= 0 && index < 4 ? names[index] : "?");
}

} // namespace

LibraryController::LibraryController(Library *library) : m_library(library), m_slumberInhibit(this)
{ }

LibraryController::~LibraryController() = default;

// Takes no lock itself; it only reports whether the entry is locked and clean. Callers must hold a
// Locker for the entry first and keep it for as long as they write.
bool LibraryController::isEditable(Entry &entry)
{
    if (entry.isLockedAndClean())
        return true;
    LOG_WARNING(lcLibraryController,
                "entry {} was checked for editability, but failed, you are likely missing a file "
                "locker.",
                entry.id());
    return false;
}

// Compares addresses, not ids, so it holds only for the library's own root object.
bool LibraryController::isRoot(const Entry &entry) const
{
    return &entry == m_library->rootCollection();
}

// Gives an empty locker for null and for the root. It belongs with isFolderEditable, which lets
// the root pass unlocked; without that counterpart, work directly in the root would depend on a
// lock that is not taken here.
Locker<Collection> LibraryController::lockFolder(const std::shared_ptr<Collection> &folder)
{
    if (!folder || isRoot(*folder))
        return Locker<Collection>();
    return Locker<Collection>(folder);
}

// With warn set, a failure is logged by isEditable; callers that pass false write a warning of
// their own.
bool LibraryController::isFolderEditable(Collection &folder, bool warn)
{
    if (isRoot(folder))
        return true;
    return warn ? isEditable(folder) : folder.isLockedAndClean();
}

// An error from the script ends here as a log line and is not passed to the caller.
void LibraryController::handleJSCallback(QJSValue callback)
{
    if (const std::optional<QString> error = callJSCallback(std::move(callback)))
        LOG_WARNING(lcLibraryController, "Error in js callback: {}", *error);
}

bool LibraryController::hasEnoughFreeSpace() const
{
    return m_library->hasEnoughFreeSpace();
}

// Null stands both for an unknown id and for an entry that is not a folder. The creating methods
// pass an empty id to get their default folder.
std::shared_ptr<Collection> LibraryController::collection(const entry::Id &id)
{
    return std::dynamic_pointer_cast<Collection>(m_library->entry(id));
}

std::shared_ptr<Document> LibraryController::document(const entry::Id &id)
{
    return std::dynamic_pointer_cast<Document>(m_library->entry(id));
}

// createDocument and createDocumentFromExisting ask this before they take a lock or build
// anything, so a refusal leaves nothing to undo.
bool LibraryController::mayCreateDocument()
{
    return m_library->mayCreate(
        lcLibraryController, "document", tr("Not enough free disk space to create a notebook"),
        tr("The library folder cannot be written, so the notebook was not made. Make it "
           "writable again."));
}

entry::Id LibraryController::createDocument(entry::Id currentDirectoryId, QString visibleName,
                                            entry::Id uuid, QString uuid_page)
{
    return createDocument(collection(currentDirectoryId), visibleName, uuid, uuid_page);
}

// Returns the new id, or an empty one when creation was refused. Until insertEntry is reached the
// document is known only to this call, so an early return simply drops it.
entry::Id LibraryController::createDocument(std::shared_ptr<Collection> parent,
                                            const QString &visibleName, const entry::Id &uuid,
                                            const QString &uuid_page)
{
    LOG_DEBUG(lcLibraryController, "Creating document {} in {}", visibleName,
              collectionDebugText(parent.get()));
    if (!mayCreateDocument())
        return {};
    if (!parent)
        parent = collection({});
    const Locker<Collection> parentLock = lockFolder(parent);
    if (!isFolderEditable(*parent, false)) {
        LOG_WARNING(lcLibraryController, "parent collection not locked.");
        return {};
    }

    // A fresh id is the default. A supplied one replaces it only if it reads as a UUID, so empty
    // or malformed text leads to a generated id and not to an error.
    entry::Id newId(entry::createUuidString());
    if (const auto supplied = suppliedUuidText(uuid.toString())) {
        LOG_DEBUG(lcLibraryController, "uuid {:?} supplied, using it for document creation",
                  uuid.toString());
        newId = uuid;
    }
    // Matters for supplied ids: two entries must not share one id, as the library looks entries up
    // by it.
    if (m_library->entry(newId)) {
        LOG_WARNING(lcLibraryController,
                    "refusing to create document with id {} that already exists", newId);
        return {};
    }

    auto document = std::make_shared<Document>(newId, m_library->basePath(), m_library->authorId());
    const Locker<Document> documentLock(document);
    if (!document->setCurrentFormatVersion()) {
        LOG_WARNING(lcLibraryController,
                    "Unable to ensure correct format version for new document, refusing to "
                    "create");
        return {};
    }
    document->setVisibleName(visibleName);
    document->setFileType(Document::FileType::Notebook);
    QString pageId = entry::createUuidString();
    if (const auto supplied = suppliedUuidText(uuid_page)) {
        LOG_DEBUG(lcLibraryController, "uuid {:?} supplied, using it for page creation", uuid_page);
        pageId = *supplied;
    }
    // A new notebook starts with exactly one page and empty lists for the rest.
    document->setPageAndTemplateLists({pageId}, {}, {});
    document->setParentId(parent->id());
    document->setLastOpened(cloudclock::nowMs());
    // The document has to join both the parent's children and the library's entries; lookups by
    // id, as in jotleafs, go through the library.
    parent->add(document);
    m_library->insertEntry(document);
    document->markChanged();
    return newId;
}

// Moves pages: they are copied into a new notebook and then deleted from the source. The returned
// id says that the task sequence was handed over, while the callback runs on its finished signal.
// An empty id means that nothing was started, and then the callback is not called.
entry::Id LibraryController::createDocumentFromExisting(entry::Id currentDirectoryId,
                                                        QString visibleName, entry::Id sourceId,
                                                        QList<int> pages, QJSValue callback)
{
    // Replaced before the log line below, which reads the parent's id and would fail on null.
    std::shared_ptr<Collection> parent = collection(currentDirectoryId);
    if (!parent)
        parent = collection({});
    LOG_DEBUG(lcLibraryController, "Creating document {} in {} from pages {} in {}", visibleName,
              parent->id(), pages, sourceId);
    if (!mayCreateDocument())
        return {};
    // Given back in the reverse order: the new notebook, the source, the parent.
    const Locker<Collection> parentLock = lockFolder(parent);
    if (!isFolderEditable(*parent, false)) {
        LOG_WARNING(lcLibraryController, "parent collection not locked");
        return {};
    }
    const std::shared_ptr<Document> source = document(sourceId);
    if (!source) {
        LOG_WARNING(lcLibraryController, "invalid source id {}, not creating new document",
                    sourceId);
        return {};
    }
    const Locker<Document> sourceLock(source);
    // Calls isLockedAndClean directly instead of isEditable, so that a single warning naming the
    // source is logged. The source must be editable because pages are taken out of it.
    if (!source->isLockedAndClean()) {
        LOG_WARNING(lcLibraryController, "source id {}, source unlocked or outdated", sourceId);
        return {};
    }

    const entry::Id newId(entry::createUuidString());
    auto created = std::make_shared<Document>(newId, m_library->basePath(), m_library->authorId());
    const Locker<Document> createdLock(created);
    if (!created->setCurrentFormatVersion()) {
        LOG_WARNING(lcLibraryController,
                    "Unable to ensure correct format version for new document:{}", newId);
        return {};
    }
    created->setVisibleName(visibleName);
    created->setFileType(Document::FileType::Notebook);
    created->setParentId(parent->id());
    // The directories are made before the worker for the new document is asked for.
    created->createDirectories(Document::AllDirectories);
    const DocumentWorkerPointer worker
        = created->acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    if (!worker) {
        LOG_CRITICAL(lcLibraryController, "Unable to get worker for new document:{}", newId);
        return {};
    }
    worker->completeJobs();

    // Made before the notebook joins the library: a source the tasks refuse (one archived
    // in the cloud) then leaves nothing behind, where a sequence with a missing step would
    // be a fatal error.
    const std::shared_ptr<Task> steps[] = {makeRequestCompleteDeferredTask(source),
                                           makeCopyExternalPagesTask(source, created, pages, 0),
                                           makeDeletePagesTask(source, pages)};
    // The steps are added in array order, with the copy ahead of the deletion; the other way
    // round, the pages would be gone from the source before they were copied.
    const auto sequence = std::make_shared<TaskSequence>();
    for (const std::shared_ptr<Task> &step : steps) {
        if (!step) {
            LOG_WARNING(lcLibraryController, "document not locked or outdated...");
            return {};
        }
        sequence->addSubtask(step);
    }
    parent->add(created);
    m_library->insertEntry(created);
    // Connected before execute, so that a sequence which finishes at once still reaches the
    // callback. The ids and the callback are captured by value because the locals are gone once
    // this method returns; with this as context, the connection ends with the controller.
    connect(sequence.get(), &Task::finished, this, [this, sourceId, newId, callback] {
        LOG_DEBUG(lcLibraryController, "Moving pages from {} to new document {} finished", sourceId,
                  newId);
        handleJSCallback(callback);
    });
    execute(sequence);
    return newId;
}

// Returns a newly allocated wrapper on each call and keeps no pointer to it. Null means that no
// such notebook was found and none could be created.
QmlDocumentWrapper *LibraryController::jotleafs()
{
    std::shared_ptr<Document> found;
    // All candidates are visited, so the result does not depend on their order: of the ids "3a"
    // and "b1", "3a" wins either way. shared_from_this turns the raw pointer into shared
    // ownership, which the wrapper is then given.
    for (Document *candidate : m_library->documents()) {
        if (!candidate->isJotleaf())
            continue;
        // The byte-wise smallest id wins, so that every device picks the same notebook.
        if (!found || candidate->id().data() < found->id().data())
            found = std::static_pointer_cast<Document>(candidate->shared_from_this());
    }
    if (!found) {
        const entry::Id id = createDocument(collection({}), Document::jotleafName(), {}, {});
        if (id.isEmpty())
            return nullptr;
        found = document(id);
        if (!found)
            return nullptr;
    }
    return new QmlDocumentWrapper(found);
}

// Locks the destination, then the source, and fills the caller's two lockers only after both have
// passed. On false those lockers are untouched and a warning has been logged.
bool LibraryController::lockForClone(const std::shared_ptr<Document> &source,
                                     const std::shared_ptr<Collection> &destination,
                                     Locker<Document> &sourceLock,
                                     Locker<Collection> &destinationLock)
{
    if (!destination) {
        LOG_WARNING(lcLibraryController, "Invalid destination collection");
        return false;
    }
    const Locker<Collection> destinationLevel = lockFolder(destination);
    if (!isFolderEditable(*destination, true)) {
        LOG_WARNING(lcLibraryController, "parent collection unlocked or outdated..");
        return false;
    }
    if (!source) {
        LOG_WARNING(lcLibraryController, "Invalid source document");
        return false;
    }
    Locker<Document> sourceLevel(source);
    if (!isEditable(*source)) {
        LOG_WARNING(lcLibraryController, "source document unlocked or outdated..");
        return false;
    }
    // Each holder takes a level of its own; the local ones are given back as they go.
    sourceLock = source;
    // For the root the caller's locker stays empty, the same exception that lockFolder makes.
    if (!isRoot(*destination))
        destinationLock = destination;
    return true;
}

// Locks only the copy; the caller must already hold the destination, as cloneEntry does through
// lockForClone.
void LibraryController::addClonedEntry(const std::shared_ptr<Collection> &destination,
                                       const std::shared_ptr<Document> &copy)
{
    const Locker<Document> copyLock(copy);
    copy->setParentId(destination->id());
    copy->markChanged();
    m_library->insertEntry(copy);
    destination->add(copy);
}

// Returns the id of the copy or an error text. Both lockers stay in scope to the end, so source
// and destination remain locked while the copy is made and added.
pestd::expected<entry::Id, std::string>
LibraryController::cloneEntry(entry::Id docId, entry::Id collectionId, bool clean)
{
    // Logs the text and wraps it as the error in one step.
    const auto fail = [](std::string error) {
        LOG_WARNING(lcLibraryController, "{}", error);
        return pestd::make_unexpected(std::move(error));
    };
    const std::shared_ptr<Document> source = document(docId);
    if (!source)
        return fail(fmt::format("Invalid source document {}", docId));
    const std::shared_ptr<Collection> destination = collection(collectionId);
    if (!destination)
        return fail(fmt::format("Invalid target collection {}", collectionId));
    // Declared in this order so that the destination's level is given back first.
    Locker<Document> sourceLock;
    Locker<Collection> destinationLock;
    // Does not go through fail, because lockForClone has already logged the reason.
    if (!lockForClone(source, destination, sourceLock, destinationLock))
        return pestd::make_unexpected(std::string("Failed to acquire locks for cloning"));
    const Document::FileType type = source->fileType();
    // Cleaning is refused for notebooks and undefined types, which leaves Pdf and Ebook; a plain
    // clone accepts any type. The type is read under the source's lock.
    if (clean && (type == Document::FileType::Undefined || type == Document::FileType::Notebook))
        return fail(fmt::format("Cannot clean {:?} of type {}", docId, fileTypeText(type)));
    LOG_DEBUG(lcLibraryController, "{} {:?} to {:?}", clean ? "Cleaning" : "Cloning", docId,
              collectionId);

    Document::CloneConfig config;
    // A source named "Report" asks for "Report copy", in the user's language, and
    // uniqueVisibleName has the last word on the name.
    config.visibleName = m_library->uniqueVisibleName(
        QCoreApplication::translate("LibraryController", "%1 copy").arg(source->visibleName()));
    config.clean = clean;
    const std::shared_ptr<Document> copy = source->clone(config);
    if (!copy)
        return fail(fmt::format("Failed to {} entry {:?}", clean ? "clean" : "clone", docId));
    addClonedEntry(destination, copy);
    return copy->id();
}

} // namespace pefm::libs::library
