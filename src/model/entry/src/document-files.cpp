// A document's directories and files beyond the entry's own, their deletion in a fixed
// order, and its thumbnails.

#include "entry/document.h"

#include "document/document-parts.h"

#include "application-thread.h"
#include "entry-log.h"

#include "filesystem/file-system.h"

#include <QCoreApplication>
#include <QThread>

namespace {

QStringList directoryList(const entry::Files &files, int flags)
{
    QStringList directories;
    if (flags & Document::Thumbnails)
        directories.append(files.thumbnailsDirectoryPath());
    if (flags & Document::TextConversion)
        directories.append(files.textConversionDirectoryPath());
    if (flags & Document::Highlights)
        directories.append(files.highlightsDirectoryPath());
    if (flags & Document::Pages)
        directories.append(files.documentPath());
    return directories;
}

} // namespace

bool Document::createDirectories(int flags)
{
    FileSystem &fileSystem = FileSystem::instance();
    bool created = true;
    for (const QString &directory : directoryList(files(), flags)) {
        // A text-conversion directory starts empty.
        if (directory.endsWith(QLatin1String(".textconversion")))
            fileSystem.remove(directory);
        if (!fileSystem.mkpath(directory)) {
            LOG_WARNING(lcEntry, "Failed to create directory {}", directory);
            created = false;
        }
    }
    return created;
}

bool Document::deleteDirectories(int flags)
{
    FileSystem &fileSystem = FileSystem::instance();
    bool deleted = true;
    for (const QString &directory : directoryList(files(), flags)) {
        if (!fileSystem.remove(directory)) {
            LOG_WARNING(lcEntry, "Failed to delete directory {}", directory);
            deleted = false;
        }
    }
    return deleted;
}

QString Document::externalDocumentPath(bool epubAsPdf) const
{
    const entry::kinds::Suffixes &source = entry::kinds::fileKind(m_fileType).sourceFiles.value;
    if (source.empty())
        return {};
    if (epubAsPdf && source.contains(u".pdf"))
        return files().pdfPath();
    return files().pathWithExtension(entry::kinds::qs(source.front()));
}

bool Document::deleteFiles()
{
    if (!Entry::deleteFiles()) {
        LOG_CRITICAL(lcEntry, "Document::deleteFiles : failed to delete {}", "entry");
        return false;
    }
    FileSystem &fileSystem = FileSystem::instance();
    const QString external = externalDocumentPath();
    const auto removeIfExists
        = [&](const QString &path) { return !fileSystem.exists(path) || fileSystem.remove(path); };
    const std::pair<const char *, std::function<bool()>> steps[] = {
        {"page data", [&] { return fileSystem.remove(files().pageDataPath()); }},
        {"lines legacy", [&] { return fileSystem.remove(files().legacyLinesPath()); }},
        {"lines legacy tmp",
         [&] { return fileSystem.remove(files().legacyLinesPath() + QLatin1String(".tmp")); }},
        {"lines legacy backup",
         [&] { return fileSystem.remove(files().legacyLinesPath() + QLatin1String(".backup")); }},
        {"external file",
         [&] {
             if (external.isEmpty())
                 return true;
             bool removed = true;
             for (std::u16string_view file : entry::kinds::fileKind(m_fileType).sourceFiles.value)
                 removed = fileSystem.remove(files().pathWithExtension(entry::kinds::qs(file)))
                     && removed;
             return removed;
         }},
        {"directories", [&] { return deleteDirectories(AllDirectories); }},
        {"searchable pages",
         [&] {
             return external.isEmpty()
                 || removeIfExists(external + QLatin1String(".searchablepages"));
         }},
        {"glyphs", [&] { return removeIfExists(files().pathWithExtension(u".glyphs")); }},
        {"local metadata", [&] { return m_localMetadata.remove(); }},
    };
    bool deleted = true;
    for (const auto &[label, step] : steps) {
        if (!step()) {
            LOG_CRITICAL(lcEntry, "Document::deleteFiles : failed to delete {}", label);
            deleted = false;
        }
    }
    return deleted;
}

void Document::deferOntoApplicationThread(std::function<void(Document &)> work)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    const std::weak_ptr<Entry> weakSelf = weak_from_this();
    QMetaObject::invokeMethod(
        application,
        [weakSelf, work = std::move(work)] {
            if (const auto self = std::static_pointer_cast<Document>(weakSelf.lock()))
                work(*self);
        },
        Qt::QueuedConnection);
}

void Document::deleteMarkedResources(const std::vector<QString> &pageIds)
{
    if (pageIds.empty())
        return;
    // Off the GUI thread (the library loader's load) a new worker would only start once the
    // GUI thread runs its event loop, and waiting for it here could wait for ever on a GUI
    // thread that waits for the loader. The marking goes to the GUI thread instead.
    if (!onApplicationThread()) {
        deferOntoApplicationThread(
            [pageIds](Document &self) { self.deleteMarkedResources(pageIds); });
        return;
    }
    const DocumentWorkerPointer worker
        = acquireDocumentWorker(WorkerAcquireBehavior::CreateIfNeeded);
    if (!worker) {
        LOG_CRITICAL(lcEntry, "Cannot acquire worker for resource deletion");
        return;
    }
    worker->requestMarkPagesForResourceDeletion(pageIds);
    worker->completeJobs();
}

void Document::deleteThumbnails(const QList<QString> &pageIds, ThumbnailDeleteMode mode)
{
    const int cover = mode == ThumbnailDeleteMode::ExceptCover ? coverPageNumber() : -2;
    QStringList paths;
    for (const QString &pageId : pageIds) {
        if (mode == ThumbnailDeleteMode::ExceptCover && pageNumberFromId(pageId) == cover)
            continue;
        paths.append(pageThumbnailPath(pageId));
    }
    paths.removeAll(QString());
    if (paths.isEmpty())
        return;
    const DocumentWorkerPointer worker
        = acquireDocumentWorker(WorkerAcquireBehavior::CreateIfNeeded);
    if (!worker) {
        LOG_DEBUG(lcEntry, "- could not aquire worker during deleteThumbnails() {}", id());
        return;
    }
    worker->requestThreadCallback([paths] {
        FileSystem &fileSystem = FileSystem::instance();
        for (const QString &path : paths) {
            if (fileSystem.remove(path))
                LOG_DEBUG(lcEntry, "removing thumbnail: {}", path);
            else
                LOG_DEBUG(lcEntry, "failed to remove: {}", path);
        }
    });
    worker->completeJobs();
}

QString Document::pageThumbnailPath(const QString &pageId) const
{
    return pageId.isEmpty() ? QString() : files().pageThumbnailPath(pageId);
}

QString Document::thumbnailPath(int index) const
{
    if (m_fileType == FileType::Ebook && index == 0) {
        const QString cover = files().coverThumbnailPath();
        if (FileSystem::instance().exists(cover))
            return cover;
    }
    return pageThumbnailPath(pageIdAt(index));
}

std::optional<QString> Document::existingThumbnailForPage(int index) const
{
    if (index < 0 || index >= pageCount())
        return std::nullopt;
    FileSystem &fileSystem = FileSystem::instance();
    QString path = thumbnailPath(index);
    if ((path.isEmpty() || !fileSystem.exists(path)) && !hasValidPageIdList()) {
        LOG_DEBUG(lcEntry, "Falled back to index-based thumbnail for page {}", index);
        path = files().pageThumbnailPath(QString::number(index));
    }
    if (!path.isEmpty() && fileSystem.exists(path))
        return path;
    return std::nullopt;
}

std::optional<QString> Document::thumbnailForPage(int index) const
{
    std::optional<QString> path = existingThumbnailForPage(index);
    if (path || index < 0 || index >= pageCount())
        return path;
    Q_EMIT missingThumbnailRequested(index);
    LOG_DEBUG(lcEntry, "Failed to find thumbnail for page {}", index);
    return std::nullopt;
}

void Document::requestCoverThumbnail(bool force)
{
    const int cover = coverPageNumber();
    if (!force) {
        const QString path = thumbnailPath(cover);
        if (!path.isEmpty() && FileSystem::instance().exists(path))
            return;
    }
    Q_EMIT missingThumbnailRequested(cover);
}
