// Missing page thumbnails are made one at a time for the whole library, so that a screenful
// of them does not flood the document workers with render jobs.

#include "library/library.h"

#include "library/generatethumbnailtask.h"

#include "library-log.h"

#include "filesystem/file-system.h"

#include <chrono>

namespace pefm::libs::library {

namespace {

// The cast gives null for a task of another kind, and a task without a document matches nothing.
// Documents are compared by id, not by object.
bool isThumbnailTaskFor(const std::shared_ptr<Task> &task, const entry::Id &id, int page)
{
    const auto *thumbnail = qobject_cast<const GenerateThumbnailTask *>(task.get());
    return thumbnail && thumbnail->document() && thumbnail->document()->id() == id
        && thumbnail->page() == page;
}

} // namespace

// Must run as a slot of the document's signal: sender() is null in a plain call, and then nothing
// is queued.
void Library::onMissingThumbnail(int page)
{
    if (auto *document = qobject_cast<Document *>(sender()))
        queueMissingThumbnail(document, page);
}

// Queues at most one task per document and page, however often the page is reported missing while
// a task for it is waiting or running.
void Library::queueMissingThumbnail(Document *document, int page)
{
    if (document->archived()) {
        LOG_DEBUG(lcLibrary, "skipping thumbnail generation for archived doc:{}", document->id());
        return;
    }
    for (const std::shared_ptr<Task> &task : m_thumbnailQueue.runningTasks()) {
        if (isThumbnailTaskFor(task, document->id(), page)) {
            LOG_DEBUG(lcLibrary, "Thumbnail job already scheduled for document {} page {} ",
                      document->id(), page);
            return;
        }
    }
    // A waiting task is not among the running ones, so both lists have to be searched before a new
    // task is made.
    for (const std::shared_ptr<Task> &task : m_thumbnailQueue.pendingTasks()) {
        if (isThumbnailTaskFor(task, document->id(), page)) {
            LOG_DEBUG(lcLibrary, "Thumbnail job already scheduled for document {} page {} ",
                      document->id(), page);
            return;
        }
    }
    auto task = std::make_shared<GenerateThumbnailTask>();
    // shared_from_this() requires that a shared_ptr already owns the document; the raw pointer
    // alone would not let the task share ownership.
    task->setDocument(std::static_pointer_cast<Document>(document->shared_from_this()));
    task->setPage(page);
    m_thumbnailQueue.enqueue(task);
}

// Drops the waiting tasks of one document. A task that is already running is left to finish.
void Library::clearThumbnailQueue(const std::shared_ptr<Document> &document)
{
    // The matches are collected first because failing a task changes the pending list, which must
    // not happen while it is being walked.
    std::vector<std::shared_ptr<GenerateThumbnailTask>> dropped;
    for (const std::shared_ptr<Task> &task : m_thumbnailQueue.pendingTasks()) {
        auto thumbnail = std::dynamic_pointer_cast<GenerateThumbnailTask>(task);
        if (thumbnail && thumbnail->document() == document)
            dropped.push_back(std::move(thumbnail));
    }
    // Failing a pending task takes it out of the queue without starting it; the queue
    // starts the next one only when the running task ends.
    for (const std::shared_ptr<GenerateThumbnailTask> &task : dropped) {
        LOG_WARNING(lcLibrary, "clearing thumbnail task {}, page {}", document->id(), task->page());
        Q_EMIT task->failed(QStringLiteral("clearing thumbnail task"));
    }
}

// Removes the thumbnail directory of every document in the map, trashed ones included. A directory
// that cannot be removed is logged and the loop goes on.
void Library::purgeThumbnails()
{
    // The steady clock is unaffected by changes to the system time, so the measured duration
    // cannot come out negative.
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Document *> all = documents();
    LOG_DEBUG(lcLibrary, "Purging thumbnails for {} documents", all.size());
    FileSystem &fileSystem = FileSystem::instance();
    for (Document *document : all) {
        if (!fileSystem.remove(document->files().thumbnailsDirectoryPath()))
            LOG_WARNING(lcLibrary, "Failed to purge thumbnails for {:?}", document->visibleName());
    }
    LOG_INFO(lcLibrary, "Purged thumbnails for {} documents", all.size());
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    LOG_DEBUG(lcLibrary, "Thumbnail purge took {:.3f}s", seconds);
}

// An unknown id and an id that belongs to something other than a document both give nullopt, since
// the cast of either yields null.
std::optional<QString> Library::thumbnailForPage(const entry::Id &documentId, int page)
{
    const auto document = std::dynamic_pointer_cast<Document>(entry(documentId));
    if (!document)
        return std::nullopt;
    return document->thumbnailForPage(page);
}

} // namespace pefm::libs::library
