#include "worker/page/pageio.h"

#include "worker/page/resourceio.h"

#include "page-log.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <QElapsedTimer>

namespace {

// Read into a scene of its own, so that the page's scene sees nothing of it.
bool writtenFileReadsBack(const QString &path, std::int32_t version)
{
    Scene check {scene::makeSceneHelpers};
    const PageIO::ReadResult read = PageIO::readSceneFile(path, check, version);
    return read.success && read.version == version;
}

} // namespace

PageIO::StorePageResult PageIO::storePage(ResourceMarks *marks, const PageHandle &handle)
{
    PESTD_ASSERT(handle.page != nullptr, "Page should not be null");
    const entry::Files &files = handle.locator.files;
    const QString &pageId = handle.locator.pageId;
    if (!FileSystem::instance().mkpath(files.documentPath()))
        LOG_WARNING(lcPageIO, "Unable to create lines directory");

    const ResourceCheckResult resources = checkResourcesForPage(marks, handle);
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
    LinesWriteResult written = LinesWriteResult::Failed;
    const auto write = [&](File &file) {
        SceneFileVersion record;
        scene.updatePageStats();
        written = writeSceneFile(record, file, scene, version);
        return written == LinesWriteResult::Written;
    };
    // The content must be on the disk before any rename makes it the page file, or a power
    // loss could leave an empty page file behind with the backup already gone. The previous
    // page file goes only for a file that reads: a page the reader would turn down (a
    // writer's fault, or bytes that changed on their way to the disk) would otherwise take
    // the page's only readable copy with it, and such a file is removed so that no load
    // takes it for a newer copy.
    const pefs::ReplaceResult replaced = fs.durableReplace(
        path, write,
        {.readBack = true,
         .readsBack
         = [version](const QString &temporary) { return writtenFileReadsBack(temporary, version); },
         .keepBackup = true,
         .leftover = pefs::ReplaceOptions::Leftover::RemoveRejected});
    switch (replaced) {
    case pefs::ReplaceResult::Replaced:
        break;
    case pefs::ReplaceResult::FolderFlushFailed:
        // The page file holds the new content; the backup stays until a later store or load.
        LOG_WARNING(lcPageIO, "Failed to flush {} to disk", path);
        break;
    case pefs::ReplaceResult::WriteFailed:
        return written == LinesWriteResult::Written ? LinesWriteResult::Failed : written;
    default:
        LOG_WARNING(lcPageIO, "Failed to store the page to {}", path);
        return LinesWriteResult::Failed;
    }
    LOG_DEBUG(lcPageIO, "Lines stored to {} in {} ms", path, timer.elapsed());
    return LinesWriteResult::Written;
}
