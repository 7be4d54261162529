/*
 * Turns requests from QML and C++ into tasks and starts them on the tracker. The entry points
 * taking ids resolve them with unwrap and forward to overloads taking documents, which check the
 * request, have a task made and pass it to start. False means the request was refused and its
 * callback will not run; for a task, true means only that it was started, and the callback waits
 * for its finished signal. The background filter and one case of locality are applied directly,
 * without a task. m_deletedPageTags carries page tags from a finished deletion to a later restore.
 */
#include "library/document-controller.h"

#include "jscallback.h"
#include "librarycontrollers-log.h"

#include "entry/documentstatetasks.h"
#include "entry/locker.h"
#include "entry/pagetasks.h"

#include "filesystem/file-system.h"

#include "shared/tasksequence.h"

#include <pestd/assert.h>

#include <QFileInfo>
#include <QVariant>

#include <fmt/ranges.h>

#include <algorithm>

namespace pefm::libs::library {

namespace {

std::string sizeText(const QSizeF &size)
{
    return fmt::format("QSizeF({}, {})", size.width(), size.height());
}

} // namespace

DocumentController::DocumentController() : m_wakelock(this) { }

DocumentController::~DocumentController() = default;

void DocumentController::setLibrary(Library *library)
{
    // Setting the same library again emits nothing, so bindings are not evaluated anew for an
    // unchanged value.
    if (m_library == library)
        return;
    m_library = library;
    Q_EMIT libraryChanged();
}

// Needs a library to have been set. An entry that is not a Document comes out as null, just like a
// null entry, and the overloads taking documents test for that before anything else.
std::shared_ptr<Document> DocumentController::unwrap(const entry::Id &id) const
{
    PESTD_ASSERT(!m_library.isNull(), "DocumentController's library was not set");
    return std::dynamic_pointer_cast<Document>(m_library->entry(id));
}

// The callers take their Locker before asking, so a false answer means that the document is still
// not both locked and clean in spite of it.
bool DocumentController::isEditable(Document &document)
{
    if (document.isLockedAndClean())
        return true;
    LOG_WARNING(lcDocumentController,
                "Entry was checked for editability, but failed, likely missing a file locker. "
                "Required for the given action");
    return false;
}

bool DocumentController::hasEnoughDiskSpace(const QString &path)
{
    // A document's page folder is made with its first stored page, and a volume is only
    // reported for a path that exists: ask for the nearest folder that does, which lies
    // on the same volume, rather than refuse every copy into a new notebook.
    QString existing = path;
    // Climbs one folder at a time: for "/a/b/c" where only "/a/b" exists, the second round stops
    // at "/a/b".
    while (!FileSystem::instance().exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        // The parent of the root is the root itself, so this ends the walk even when no folder on
        // the way is reported to exist.
        if (parent == existing)
            break;
        existing = parent;
    }
    return Library::hasEnoughFreeSpaceAt(existing);
}

// Looks only at running tasks that are themselves a DocumentTask with a document set, and compares
// documents by id rather than by pointer.
bool DocumentController::hasActiveTaskForDocument(const entry::Id &id) const
{
    for (const std::shared_ptr<Task> &task : runningTasks()) {
        const auto *documentTask = qobject_cast<DocumentTask *>(task.get());
        if (documentTask && documentTask->document() && documentTask->document()->id() == id)
            return true;
    }
    return false;
}

// An error in the script is logged and goes no further, so it cannot disturb the handling of the
// finished task.
void DocumentController::handleJSCallback(const QJSValue &callback)
{
    if (const std::optional<QString> error = callJSCallback(callback))
        LOG_WARNING(lcDocumentController, "Error in js callback: {}", error->toLocal8Bit());
}

DocumentController::Callback DocumentController::jsCallback(const QJSValue &callback)
{
    // The value is captured by copy because the task can finish long after the QML call has
    // returned. The resulting Callback is never empty, even for an undefined value, so start
    // connects it in any case.
    return [callback] { handleJSCallback(callback); };
}

void DocumentController::start(const std::shared_ptr<Task> &task, const char *finishedLine,
                               Callback callback)
{
    // With an empty callback nothing is connected and finishedLine is not read, which is why
    // callers may then pass null for it. Otherwise only the pointer is captured, so the text must
    // outlive the task, as a string literal does. With `this` as the context, the connection ends
    // with the controller.
    if (callback) {
        // Attached before the tracker's clean-up, so it runs first.
        connect(task.get(), &Task::finished, this, [finishedLine, callback = std::move(callback)] {
            LOG_DEBUG(lcDocumentController, "{}", finishedLine);
            callback();
        });
    }
    execute(task);
}

bool DocumentController::setTemplateForPage(entry::Id documentId, int page, QString templateName,
                                            QJSValue paperSize)
{
    // Only a size value from QML is a paper size; undefined, numbers and objects are none.
    std::optional<QSizeF> size;
    const QVariant variant = paperSize.toVariant();
    if (variant.metaType() == QMetaType::fromType<QSizeF>())
        size = variant.toSizeF();
    return setTemplateForPage(unwrap(documentId), page, templateName, size);
}

bool DocumentController::addPageWithTemplateAndPageSize(entry::Id documentId, int insertIndex,
                                                        QString templateName,
                                                        QSizeF explicitPaperSize, QJSValue callback,
                                                        QString pageUuid)
{
    const QUuid pageId = QUuid::fromString(pageUuid);
    // An empty string also parses to the null UUID, but means that no particular id is wanted.
    // Only a text that was given and yields no UUID is refused.
    if (!pageUuid.isEmpty() && pageId.isNull()) {
        LOG_WARNING(lcDocumentController, "attempting to use invalid UUID {}", pageUuid);
        return false;
    }
    std::optional<QSizeF> paperSize;
    // A default QSizeF is (-1, -1) and thus invalid, which is how a caller leaves the size out.
    if (explicitPaperSize.isValid())
        paperSize = explicitPaperSize;
    return addPage(unwrap(documentId), insertIndex, templateName, paperSize, std::nullopt,
                   jsCallback(callback), pageId);
}

bool DocumentController::addPageWithTemplateAndPaperSizeFromPage(entry::Id documentId,
                                                                 int insertIndex,
                                                                 QString templateName,
                                                                 int paperSizeFromPage,
                                                                 QJSValue jsCallback)
{
    // The size comes from another page, so no explicit one is passed. The parameter jsCallback
    // hides the method of that name, hence the class name in front of the call, here and in the
    // move, copy, delete and restore wrappers.
    return addPage(unwrap(documentId), insertIndex, templateName, std::nullopt, paperSizeFromPage,
                   DocumentController::jsCallback(jsCallback), QUuid());
}

bool DocumentController::movePages(entry::Id documentId, QList<int> pages, entry::Id targetId,
                                   int position, QJSValue jsCallback)
{
    return movePages(unwrap(documentId), pages, unwrap(targetId), position,
                     DocumentController::jsCallback(jsCallback));
}

bool DocumentController::copyPages(entry::Id documentId, QList<int> pages, entry::Id targetId,
                                   int position, QJSValue jsCallback)
{
    return copyPages(unwrap(documentId), pages, unwrap(targetId), position,
                     DocumentController::jsCallback(jsCallback));
}

bool DocumentController::deletePages(entry::Id documentId, QList<int> pages, QJSValue jsCallback)
{
    return deletePages(unwrap(documentId), pages, DocumentController::jsCallback(jsCallback));
}

bool DocumentController::restorePages(entry::Id documentId, QStringList pageIds, QStringList order,
                                      QJSValue jsCallback)
{
    return restorePages(unwrap(documentId), pageIds, order,
                        DocumentController::jsCallback(jsCallback));
}

bool DocumentController::setViewBackgroundFilter(entry::Id documentId, QString value) const
{
    return setViewBackgroundFilter(unwrap(documentId), value);
}

bool DocumentController::setPaperSizeForJotleafPage(entry::Id documentId, QSizeF paperSize,
                                                    QJSValue callback)
{
    return setPaperSizeForJotleafPage(unwrap(documentId), paperSize, callback);
}

bool DocumentController::addPage(const std::shared_ptr<Document> &document, int insertIndex,
                                 std::optional<QString> templateName,
                                 std::optional<QSizeF> paperSize,
                                 std::optional<int> paperSizeFromPage, Callback callback,
                                 QUuid pageUuid)
{
    if (!document) {
        LOG_WARNING(lcDocumentController, "add page passed a null document");
        return false;
    }
    // A null UUID becomes an empty string, and that switches off the duplicate test further down.
    const QString pageId = pageUuid.isNull() ? QString() : pageUuid.toString(QUuid::WithoutBraces);
    LOG_DEBUG(lcDocumentController, "Adding page {}to {} at pos {}",
              pageId.isEmpty() ? QString() : pageId + u' ', document->id(), insertIndex);
    // Checked before setCurrentFormatVersion, so a request refused for lack of space returns
    // before that call.
    if (!hasEnoughDiskSpace(document->files().rootPath())) {
        LOG_WARNING(lcDocumentController, "Cannot add page, running out of disk space..");
        return false;
    }
    if (!document->setCurrentFormatVersion()) {
        LOG_WARNING(lcDocumentController,
                    "Cannot add page, unable to ensure correct format version");
        return false;
    }
    // Page ids must be unique within a document. A negative page number means that the id is not
    // in use there yet.
    if (!pageId.isEmpty() && document->pageNumberFromId(pageId) >= 0) {
        LOG_WARNING(lcDocumentController, "Cannot add page; {} already exists in map", pageId);
        return false;
    }
    auto task = makeAddPageTask(document, insertIndex, std::move(templateName), paperSize,
                                paperSizeFromPage, pageUuid);
    // A maker refuses by returning null. This test has to come before start, which uses the task
    // unchecked; the other methods follow the same pattern.
    if (!task) {
        LOG_WARNING(lcDocumentController, "document unlocked or outdated");
        return false;
    }
    start(task, "Add page finished", std::move(callback));
    return true;
}

bool DocumentController::deletePages(const std::shared_ptr<Document> &document,
                                     const QList<int> &pages, Callback callback)
{
    if (!document) {
        LOG_WARNING(lcDocumentController, "Invalid document when deleting pages");
        return false;
    }
    LOG_DEBUG(lcDocumentController, "Deleting pages {} from {}", pages, document->id());
    // Pages are given by number, and a running task could shift them: a page inserted at 0 turns
    // page 3 into page 4. Any task of this controller counts, including one for another document.
    if (isRunningTasks()) {
        LOG_WARNING(lcDocumentController,
                    "Will not allow deleting pages while other tasks are in progress");
        return false;
    }
    // Held over the version step, the making of the task and its start, and released on every
    // return, the early ones included.
    const Locker<Document> lock(document);
    if (!document->setCurrentFormatVersion()) {
        LOG_WARNING(lcDocumentController,
                    "Cannot delete page, unable to ensure correct format version");
        return false;
    }
    auto task = makeDeletePagesTask(document, pages);
    if (!task) {
        LOG_WARNING(lcDocumentController, "document not locked or outdated...");
        return false;
    }
    // The tags are filed when the deletion finishes, not when it is requested. Key and tags are
    // captured by value, so the handler needs neither the task nor the document. It is connected
    // before start connects the callback, and so runs ahead of it.
    if (!task->pageTags.empty()) {
        connect(task.get(), &Task::finished, this,
                [this, key = document->id().toString(), tags = task->pageTags] {
                    std::vector<PageTag> &kept = m_deletedPageTags[key];
                    // Appended, because several deletions in one document may each leave tags
                    // waiting for a restore.
                    kept.insert(kept.end(), tags.begin(), tags.end());
                });
    }
    start(task, "Delete pages finished", std::move(callback));
    return true;
}

bool DocumentController::restorePages(const std::shared_ptr<Document> &document,
                                      const QStringList &pageIds, const QStringList &order,
                                      Callback callback)
{
    if (!document) {
        LOG_WARNING(lcDocumentController, "Invalid document when restoring pages");
        return false;
    }
    LOG_DEBUG(lcDocumentController, "Restoring {} pages, order of {}, in {}", pageIds.size(),
              order.size(), document->id());
    // Besides shifting pages, a deletion still under way would not have filed its tags yet, and
    // the restore would miss them.
    if (isRunningTasks()) {
        LOG_WARNING(lcDocumentController,
                    "Will not allow restoring pages while other tasks are in progress");
        return false;
    }
    const Locker<Document> lock(document);
    if (!document->setCurrentFormatVersion()) {
        LOG_WARNING(lcDocumentController,
                    "Cannot restore pages, unable to ensure correct format version");
        return false;
    }
    auto task = makeRestorePagesTask(document, pageIds, order);
    if (!task) {
        LOG_WARNING(lcDocumentController, "document not locked or outdated...");
        return false;
    }
    // Reached only once the task exists, so a refused restore leaves the kept tags in place for
    // another attempt. Having no entry is normal: the deleted pages may have had no tags.
    if (const auto kept = m_deletedPageTags.find(document->id().toString());
        kept != m_deletedPageTags.end()) {
        std::vector<PageTag> &tags = kept->second;
        // Tags of pages that stay deleted move to the front and those being restored to the back,
        // each group in its old order. With tags of pages A, B, A and a restore of A, B's tag
        // stays and both of A's go to the task.
        const auto restored
            = std::stable_partition(tags.begin(), tags.end(), [&](const PageTag &tag) {
                  return !pageIds.contains(tag.pageId());
              });
        task->pageTags.assign(restored, tags.end());
        // Removed here as they are handed over, so a second restore does not add the same tags
        // again.
        tags.erase(restored, tags.end());
        // `tags` refers into the map entry erased here and must not be used after it.
        if (tags.empty())
            m_deletedPageTags.erase(kept);
    }
    start(task, "Restore pages finished", std::move(callback));
    return true;
}

bool DocumentController::copyPages(const std::shared_ptr<Document> &source, const QList<int> &pages,
                                   const std::shared_ptr<Document> &target, int position,
                                   Callback callback)
{
    if (!source || !target) {
        LOG_WARNING(lcDocumentController, "Invalid source and/or target while moving..");
        return false;
    }
    LOG_DEBUG(lcDocumentController, "Copy pages {} in {} to {} at position {}", pages, source->id(),
              target->id(), position);
    // Only the target's volume matters, since that is where the copies are written.
    if (!hasEnoughDiskSpace(target->files().documentFilePrefix())) {
        LOG_WARNING(lcDocumentController, "Running low on disk space, not copying..");
        return false;
    }
    // When source and target are one document it is locked twice, so Locker has to allow nesting.
    // Both locks last until the task has been started.
    const Locker<Document> sourceLock(source);
    const Locker<Document> targetLock(target);
    if (!source->setCurrentFormatVersion() || !target->setCurrentFormatVersion()) {
        LOG_WARNING(lcDocumentController,
                    "Cannot copy pages, unable to ensure correct format version");
        return false;
    }
    std::shared_ptr<Task> task;
    // This compares pointers, not ids: one document held in two objects would take the external
    // path.
    if (source == target)
        task = makeCopyPagesTask(source, pages, position);
    else
        task = makeCopyExternalPagesTask(source, target, pages, position);
    if (!task) {
        LOG_WARNING(lcDocumentController, "document not locked or outdated...");
        return false;
    }
    start(task, callback ? "Copy pages finished" : nullptr, std::move(callback));
    return true;
}

bool DocumentController::movePages(const std::shared_ptr<Document> &source, const QList<int> &pages,
                                   const std::shared_ptr<Document> &target, int position,
                                   Callback callback)
{
    if (!source || !target) {
        LOG_WARNING(lcDocumentController, "Invalid source and/or target while moving..");
        return false;
    }
    LOG_DEBUG(lcDocumentController, "Move pages {} in {} to {} at position {}", pages, source->id(),
              target->id(), position);
    if (isRunningTasks()) {
        LOG_WARNING(lcDocumentController,
                    "Will not allow moving pages while other tasks are in progress");
        return false;
    }
    // Tested before any lock is taken, as a target without a file type cannot receive pages
    // whatever its lock state.
    if (target->fileType() == Document::FileType::Undefined) {
        LOG_WARNING(lcDocumentController, "Incorrect target filetype while moving..");
        return false;
    }
    const Locker<Document> sourceLock(source);
    const Locker<Document> targetLock(target);
    // Has to follow the two lockers, because the test asks whether the documents are locked now.
    if (!isEditable(*source) || !isEditable(*target))
        return false;
    if (!source->setCurrentFormatVersion() || !target->setCurrentFormatVersion()) {
        LOG_WARNING(lcDocumentController,
                    "Cannot move page, unable to ensure correct format version");
        return false;
    }
    // Between documents the pages are copied before they are deleted, so a failure on the
    // way leaves them in the source and at worst also in the target, never in neither.
    std::vector<std::shared_ptr<Task>> subtasks;
    // Within one document a single task does the move, so there is no moment at which pages exist
    // twice.
    if (source == target) {
        subtasks.push_back(makeMovePagesTask(source, pages, position));
    } else {
        // Subtasks are added in this order, with the deferred work of the source ahead of the copy
        // that reads from it.
        subtasks.push_back(makeRequestCompleteDeferredTask(source));
        subtasks.push_back(makeCopyExternalPagesTask(source, target, pages, position));
        // The same page numbers serve the copy and the deletion, because copying into another
        // document does not renumber the source. Made directly rather than through the method
        // deletePages, so no tags are filed for restorePages.
        subtasks.push_back(makeDeletePagesTask(source, pages));
    }
    const auto sequence = std::make_shared<TaskSequence>();
    for (std::shared_ptr<Task> &subtask : subtasks) {
        // The sequence is started only after this loop, so one refused subtask calls off the whole
        // move and none of the others runs.
        if (!subtask) {
            LOG_WARNING(lcDocumentController, "document not locked or outdated...");
            return false;
        }
        sequence->addSubtask(std::move(subtask));
    }
    start(sequence, "Moving pages finished", std::move(callback));
    return true;
}

bool DocumentController::setTemplateForPage(const std::shared_ptr<Document> &document, int page,
                                            const QString &templateName,
                                            std::optional<QSizeF> paperSize)
{
    if (!document) {
        LOG_WARNING(lcDocumentController, "setTemplateForPage passed null document");
        return false;
    }
    LOG_DEBUG(lcDocumentController, "Setting template to {} on page {} for {}", templateName, page,
              document->id());
    if (!document->setCurrentFormatVersion()) {
        LOG_WARNING(lcDocumentController,
                    "Cannot set template, unable to ensure correct format version");
        return false;
    }
    // No size at all is allowed and is passed on as such. A given size is refused when either side
    // is zero or negative, for example 0 by 100.
    if (paperSize && paperSize->isEmpty()) {
        LOG_WARNING(lcDocumentController, "invalid paper size when setting template");
        return false;
    }
    auto task = makeSetPageTemplateTask(document, page, templateName, paperSize);
    if (!task) {
        LOG_WARNING(lcDocumentController, "could not change template for page");
        return false;
    }
    start(task, nullptr, {});
    return true;
}

bool DocumentController::setPaperSizeForJotleafPage(const std::shared_ptr<Document> &document,
                                                    QSizeF paperSize, QJSValue callback)
{
    if (!document) {
        LOG_WARNING(lcDocumentController, "setPaperSizeForJotleafPage passed a null document");
        return false;
    }
    LOG_DEBUG(lcDocumentController, "Setting paperSize for {} to {}", document->id(),
              sizeText(paperSize));
    // The task below addresses page 0 only, so a document with further pages would end up with
    // mixed sizes.
    if (!document->isJotleaf() || document->count() > 1) {
        LOG_WARNING(lcDocumentController,
                    "Changing paper size is only allowed for Jotleafs that has one page.");
        return false;
    }
    auto task = makeSetPaperSizeTask(document, 0, paperSize);
    if (!task) {
        LOG_WARNING(lcDocumentController, "document unlocked or outdated");
        return false;
    }
    start(task, "Set paper size for Jotleaf finished",
          [callback = std::move(callback)] { handleJSCallback(callback); });
    return true;
}

bool DocumentController::setViewBackgroundFilter(const std::shared_ptr<Document> &document,
                                                 const QString &value) const
{
    if (!document) {
        LOG_WARNING(lcDocumentController, "invalid document...");
        return false;
    }
    const Locker<Document> lock(document);
    // Without the lock the change would only be stored by whoever locks the document next,
    // over what another process may have written meanwhile.
    if (!isEditable(*document))
        return false;
    // Setting the value it already has succeeds without marking the document changed, which spares
    // a needless store.
    if (document->viewBackgroundFilter() != value) {
        document->setViewBackgroundFilter(value);
        document->markChanged();
    }
    return true;
}

bool DocumentController::setTextFormat(const std::shared_ptr<Document> &document,
                                       const entry::file::EpubLayout &layout)
{
    if (!document) {
        LOG_WARNING(lcDocumentController,
                    "Failed to update text formatting, passed a null document..");
        return false;
    }
    auto task = DocumentTask::create<TextFormattingTask>(document);
    if (!task) {
        LOG_WARNING(lcDocumentController, "document not locked or outdated...");
        return false;
    }
    // Set before start, because the task may read the layout as soon as it runs.
    task->layout = layout;
    start(task, nullptr, {});
    return true;
}

bool DocumentController::requestLocality(const std::shared_ptr<Document> &document,
                                         Locality locality)
{
    if (!document) {
        LOG_WARNING(lcDocumentController, "Invalid document when requesting locality");
        return false;
    }
    // Only tasks of this document stand in the way, whereas deleting, restoring and moving pages
    // are refused during any running task.
    if (hasActiveTaskForDocument(document->id())) {
        LOG_WARNING(lcDocumentController, "Document has active task when requesting locality: {}",
                    document->id());
        return false;
    }
    LOG_DEBUG(lcDocumentController, "Requesting locality {} for document {}", locality,
              document->id());
    // Synced on a document without a sync error is requested directly, with neither lock nor task.
    // With a sync error it takes the task path below, as other localities do.
    if (locality == Locality::Synced && !document->hasSyncError()) {
        document->requestLocality(Locality::Synced);
        return true;
    }
    const Locker<Document> lock(document);
    auto task = makeRequestLocalityTask(document, locality);
    if (!task) {
        LOG_WARNING(lcDocumentController, "Unable to create locality task for: {}", document->id());
        return false;
    }
    start(task, nullptr, {});
    return true;
}

} // namespace pefm::libs::library
