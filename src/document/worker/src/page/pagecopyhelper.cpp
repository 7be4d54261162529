/*
 * Duplicates a page's files under a new page id by way of a work folder. The existing files are
 * first copied into that folder and finished there, and then renamed to the destination, so a copy
 * that fails or runs out of space has not touched the destination page. A marker on disk spans the
 * renames. A later clean-up reads such markers and takes back a page of which only a part was
 * moved.
 */
#include "worker/page/pagecopyhelper.h"

#include "page-log.h"

#include "entryfile/helper-functions.h"
#include "entryfile/id-validation.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <vector>

namespace {

// One file or folder of the page in its three places. The copies run from source to workArea and
// the renames from workArea to destination, so both lists of operations are built from the same
// entries and cover the same files.
struct PageCopyEntry
{
    QString source;
    QString workArea;
    QString destination;
    // Becomes ContinueOnFailure in both the copy and the rename. The thumbnail is the one kind
    // that has it set.
    bool optional = false;
};

using PathOf = QString (entry::Files::*)(QStringView) const;

// Calls the same path function on three Files objects. The page id changes here: the source path
// is made with sourcePage, the other two with newPage, so the copy in the work area already bears
// the new id and the rename has no id left to change.
std::vector<PageCopyEntry> pageCopyEntries(const entry::Files &source, const QString &sourcePage,
                                           const entry::Files &workArea,
                                           const entry::Files &destination, const QString &newPage)
{
    const std::pair<PathOf, bool> kinds[] = {
        {&entry::Files::resourceDirectoryPath, false}, {&entry::Files::pageLinesPath, false},
        {&entry::Files::pageHighlightsPath, false},    {&entry::Files::pageMetadataPath, false},
        {&entry::Files::pageThumbnailPath, true},
    };
    std::vector<PageCopyEntry> entries;
    FileSystem &fs = FileSystem::instance();
    for (const auto &[path, optional] : kinds) {
        PageCopyEntry entry {(source.*path)(sourcePage), (workArea.*path)(newPage),
                             (destination.*path)(newPage), optional};
        // A kind of file that the source page does not have gets no entry, so a page without
        // highlights, for example, is not refused for the missing file.
        if (!entry.source.isEmpty() && fs.exists(entry.source))
            entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<FileOperation> copyOperations(const std::vector<PageCopyEntry> &entries)
{
    std::vector<FileOperation> operations;
    for (const PageCopyEntry &entry : entries)
        operations.push_back(
            {entry.source, entry.workArea, entry.optional ? FileOperation::ContinueOnFailure : 0});
    return operations;
}

std::vector<FileOperation> renameOperations(const std::vector<PageCopyEntry> &entries)
{
    std::vector<FileOperation> operations;
    for (const PageCopyEntry &entry : entries)
        operations.push_back({entry.workArea, entry.destination,
                              entry.optional ? FileOperation::ContinueOnFailure : 0});
    return operations;
}

// Expects the work area to hold the finished copy. On failure the copy marker, if it was set, and
// the work area stay as they are, because cleanUpAfterInterruptedRename needs both to find the
// page.
bool renameEntries(const entry::Files &source, const QString &sourcePage,
                   const entry::Files &destination, const QString &newPage,
                   const std::vector<PageCopyEntry> &entries)
{
    FileSystem &fs = FileSystem::instance();
    const QString destinationId = destination.id().toString();
    // Set before any resource reaches the destination. If the move is cut short, the marker makes
    // checkResourcesForPage compare the resources in full instead of returning early.
    if (fs.exists(source.resourceDirectoryPath(sourcePage))) {
        if (!fs.mkpath(destination.documentPath()) || !destination.setPageStaleMarker(newPage)) {
            LOG_CRITICAL(lcPageCopy,
                         "Could not set stale resource marker for page {} in document {}", newPage,
                         destinationId);
            return false;
        }
    }
    const entry::file::PageCopyMarker marker {destination.id(), newPage};
    // Must be on record before the first rename: without it, nothing would tell the clean-up that
    // the destination may hold half a page.
    if (!entry::file::setPageCopyMarker(destination.rootPath(), marker)) {
        LOG_CRITICAL(lcPageCopy, "Failed to create page copy marker for page {} in document {}",
                     newPage, destinationId);
        return false;
    }
    if (!fs.renameChecked(renameOperations(entries))) {
        LOG_CRITICAL(lcPageCopy, "Failed to move page {} to document {} from work area", newPage,
                     destinationId);
        return false;
    }
    // The page is complete by now, so a failure is only logged. Once the work folder is gone, the
    // clean-up passes over a marker that stayed behind.
    if (!entry::file::clearPageCopyMarker(destination.rootPath(), marker))
        LOG_CRITICAL(lcPageCopy, "Failed to remove page copy marker for page {} in document {}",
                     newPage, destinationId);
    // If the source page was stale, the duplicate stays so too, as its resources came from there.
    // Otherwise the marker was needed for the move alone.
    if (!source.pageHasStaleMarker(sourcePage))
        (void)destination.clearPageStaleMarker(newPage);
    return true;
}

} // namespace

namespace pagecopy {

bool copyPageFiles(const entry::Files &source, const QString &sourcePageId,
                   const entry::Files &destination, const QString &newPageId)
{
    // The new id names a folder that is removed with everything in it afterwards.
    if (!entry::acceptPageId(newPageId, "page copy")
        || !entry::acceptPageId(sourcePageId, "page copy"))
        return false;
    FileSystem &fs = FileSystem::instance();
    // One folder for each new page id, below the destination's work area.
    // cleanUpAfterInterruptedRename builds the same path from the marker, so the two must change
    // together.
    const QString copyDirectory = QStringLiteral("%1/%2/").arg(
        entry::file::workAreaPath(destination.rootPath()), newPageId);
    if (!fs.mkpath(copyDirectory)) {
        LOG_CRITICAL(lcPageCopy, "Unable to create temporary directory {}", copyDirectory);
        return false;
    }
    // With the work folder as its root, this object gives paths for the copy in the same way as
    // for a library.
    const entry::Files workArea(copyDirectory, destination.id());
    const std::vector<PageCopyEntry> entries
        = pageCopyEntries(source, sourcePageId, workArea, destination, newPageId);
    const std::vector<FileOperation> copies = copyOperations(entries);
    if (!fs.hasEnoughSpaceToCopy(copies, copyDirectory, headroom)) {
        LOG_CRITICAL(lcPageCopy, "Not enough space to copy page {} in document {}", sourcePageId,
                     source.id().toString());
        return false;
    }
    if (!fs.copyChecked(copies)) {
        LOG_CRITICAL(lcPageCopy, "Failed to copy page {} in document {} to work area", sourcePageId,
                     source.id().toString());
        return false;
    }
    if (source.pageHasStaleMarker(sourcePageId) && !workArea.setPageStaleMarker(newPageId)) {
        LOG_CRITICAL(lcPageCopy,
                     "Could not set stale resource marker for page {} in document copy {}",
                     newPageId, destination.id().toString());
        return false;
    }
    // Done on the work copy, before the renames, so that the destination receives resources that
    // are already cleaned up.
    if (!workArea.cleanupResourcesForDuplicatedPage(newPageId)) {
        LOG_CRITICAL(lcPageCopy, "Could not cleanup resources for page {} in document copy {}",
                     newPageId, destination.id().toString());
        return false;
    }
    if (!renameEntries(source, sourcePageId, destination, newPageId, entries))
        return false;
    // The page is already in place, so a folder that cannot be removed does not turn the copy into
    // a failure.
    if (!fs.remove(copyDirectory))
        LOG_CRITICAL(lcPageCopy, "Unable to remove temporary directory {}", copyDirectory);
    return true;
}

// Takes a work folder that still holds files as proof that the renames did not finish. It cannot
// tell an interrupted copy from a running one, so it must not run while copyPageFiles is moving
// files in the same library.
void cleanUpAfterInterruptedRename(QStringView libraryRoot)
{
    FileSystem &fs = FileSystem::instance();
    const QString root = libraryRoot.toString();
    const QString workArea = entry::file::workAreaPath(root);
    for (const entry::file::PageCopyMarker &marker : entry::file::listPageCopyMarkers(root)) {
        const QString document = marker.document.toString();
        // The id comes from a marker on disk and becomes part of a path that is removed below, so
        // it is checked first.
        if (!entry::acceptPageId(marker.page, "page copy markers"))
            continue;
        const QString leftover = QStringLiteral("%1/%2").arg(workArea, marker.page);
        if (!fs.exists(leftover)) {
            LOG_WARNING(lcPageCopy, "No leftover path for marked document {} and page {}", document,
                        marker.page);
            continue;
        }
        // Asks for files alone, since empty folders may remain after everything was moved. If the
        // listing fails, nothing is deleted.
        const auto files
            = fs.listRecursive(leftover, {}, FileSystem::Files | FileSystem::Recursive);
        if (!files) {
            LOG_WARNING(lcPageCopy, "Unable to list entries for path {} - error is {}", leftover,
                        files.unwrap_error_as());
            continue;
        }
        if (files->empty()) {
            LOG_WARNING(lcPageCopy, "All files already moved to document {} for page {}", document,
                        marker.page);
            continue;
        }
        const entry::Files destination(root, marker.document);
        // Some files were moved and some were not. If the lines arrived but the metadata is still
        // in the work folder, the lines are deleted from the destination, and the metadata goes
        // with the leftover folder.
        if (destination.deletePageFiles(marker.page))
            LOG_INFO(lcPageCopy, "Removed unfinished page files to document {} for page {}",
                     document, marker.page);
        else
            LOG_WARNING(lcPageCopy,
                        "Failed to remove unfinished page files to document {} for page {}",
                        document, marker.page);
        if (!fs.remove(leftover))
            LOG_WARNING(lcPageCopy, "Failed to remove leftover path {}", leftover);
    }
}

} // namespace pagecopy
