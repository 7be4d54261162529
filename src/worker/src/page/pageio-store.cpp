#include "worker/page/pageio.h"

#include "worker/page/resourceio.h"

#include "page-log.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <QElapsedTimer>

namespace {

// Moves the written temporary file into place (see the diagram in pageio.h). False when the
// new content did not become the page file; whatever is on disk then still loads as the
// old content (P, or P.backup when P had already been moved aside and could not be put
// back) or as the new one (P.tmp while P is missing).
bool rotateIntoPlace(FileSystem &fs, const QString &path)
{
    const QString temporary = path + QStringLiteral(".tmp");
    const QString backup = path + QStringLiteral(".backup");
    if (fs.exists(backup) && !fs.remove(backup))
        LOG_WARNING(lcPageIO, "Failed to remove the backup file!");
    if (fs.exists(path) && !fs.rename(path, backup)) {
        LOG_WARNING(lcPageIO, "Failed to rename the old file to backup!");
        return false;
    }
    if (!fs.rename(temporary, path)) {
        LOG_WARNING(lcPageIO, "Failed to rename the temporary file!");
        // Put the old file back where it was; should that fail too, the next load moves
        // the temporary file (the newest content) into the missing page file's place.
        if (fs.exists(backup) && !fs.exists(path))
            (void)fs.rename(backup, path);
        return false;
    }
    // The renames are durable only once the folder is: until then a power loss may still
    // bring back the old names, which is why the backup stays until this has passed.
    if (!fs.sync(path))
        LOG_WARNING(lcPageIO, "Failed to flush {} to disk", path);
    if (fs.exists(backup) && !fs.remove(backup))
        LOG_WARNING(lcPageIO, "Failed to remove the backup file!");
    return true;
}

// Read into a scene of its own, so that the page's scene sees nothing of it.
bool writtenFileReadsBack(const QString &path, std::int32_t version)
{
    Scene check;
    const PageIO::ReadResult read = PageIO::readSceneFile(path, check, version);
    return read.success && read.version == version;
}

} // namespace

PageIO::StorePageResult PageIO::storePage(DocumentWorker *worker, const PageHandle &handle)
{
    PESTD_ASSERT(handle.page != nullptr, "Page should not be null");
    const entry::Files &files = handle.locator.files;
    const QString &pageId = handle.locator.pageId;
    if (!FileSystem::instance().mkpath(files.documentPath()))
        LOG_WARNING(lcPageIO, "Unable to create lines directory");

    const ResourceCheckResult resources = checkResourcesForPage(worker, handle);
    if (!resources)
        LOG_CRITICAL(lcPageIO, "Failed to check resources for page {} - error is {}", pageId,
                     resourceCheckErrorText(resources.unwrap_error_as()));

    const LinesWriteResult written = storeLines(*handle.page, files.pageLinesPath(pageId), 6);
    if (written != LinesWriteResult::Written) {
        LOG_WARNING(lcPageIO, "Failed to store lines {}", pageId);
        return written == LinesWriteResult::TooLarge ? StorePageResult::TooLargeError
                                                     : StorePageResult::LinesError;
    }
    if (!resources) {
        const auto *fileError = std::get_if<ResourceFileError>(&resources.unwrap_error_as());
        return fileError && *fileError == ResourceFileError::resourceMismatch
            ? StorePageResult::AllStored
            : StorePageResult::OtherError;
    }
    if (!files.clearPageStaleMarker(pageId))
        LOG_CRITICAL(lcPageIO, "Failed to clear stale marker for page {}", pageId);
    return StorePageResult::AllStored;
}

LinesWriteResult PageIO::storeLines(Page &page, const QString &path, std::int32_t version)
{
    Scene &scene = page.scene();
    QElapsedTimer timer;
    timer.start();
    LOG_DEBUG(lcPageIO, "Storing lines to {}", path);
    FileSystem &fs = FileSystem::instance();
    if (path.isEmpty() || !fs.mkpath(FileSystem::absolutePath(path))) {
        LOG_WARNING(lcPageIO, "Unable to create lines directory");
        return LinesWriteResult::Failed;
    }
    const QString temporary = path + QStringLiteral(".tmp");
    {
        const std::unique_ptr<File> file = fs.openFile(temporary);
        if (!file->open(File::Write | File::Binary))
            return LinesWriteResult::Failed;
        SceneFileVersion record;
        scene.updatePageStats();
        const LinesWriteResult result = writeSceneFile(record, *file, scene, version);
        if (result != LinesWriteResult::Written)
            return result;
        if (!file->flush()) {
            LOG_WARNING(lcPageIO, "Failed to write {}", temporary);
            return LinesWriteResult::Failed;
        }
        file->close();
    }
    // The content must be on the disk before any rename makes it the page file, or a power
    // loss could leave an empty page file behind with the backup already gone.
    if (!fs.sync(temporary)) {
        LOG_WARNING(lcPageIO, "Failed to flush {} to disk", temporary);
        return LinesWriteResult::Failed;
    }
    // The previous page file goes only for a file that reads: a page the reader would turn
    // down (a writer's fault, or bytes that changed on their way to the disk) would otherwise
    // take the page's only readable copy with it.
    if (!writtenFileReadsBack(temporary, version)) {
        LOG_WARNING(lcPageIO, "The page written to {} does not read back; the page file stays",
                    temporary);
        if (!fs.remove(temporary))
            LOG_WARNING(lcPageIO, "Failed to remove {}", temporary);
        return LinesWriteResult::Failed;
    }
    if (!rotateIntoPlace(fs, path))
        return LinesWriteResult::Failed;
    LOG_DEBUG(lcPageIO, "Lines stored to {} in {} ms", path, timer.elapsed());
    return LinesWriteResult::Written;
}
