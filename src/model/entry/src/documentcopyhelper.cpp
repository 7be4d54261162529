/*
 * Copies a document in two stages, so that a failed copy does not touch the destination's own
 * files. The constructor fixes the list of entries, and each entry can name its path in the
 * source, in the work area or at the destination. copy() then copies the files into the work area,
 * cleans the page resources there and moves the result into place, stopping at the first step that
 * fails. Page files are copied one by one but travel with their directories in the final move.
 */
#include "entry/documentcopyhelper.h"

#include "entry/document.h"

#include "entryfile/helper-functions.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

namespace {

constexpr qint64 kCopyHeadroom = 50 * 1024 * 1024;

} // namespace

// An empty result stands for failure. Only the pair of root and id is refused: the same id under
// another root is a valid copy. The constructor calls this from its initialiser list, so m_source
// and m_destination must be initialised before m_workArea.
entry::Files DocumentCopyHelper::workAreaFiles(const entry::Files &source,
                                               const entry::Files &destination)
{
    if (source.rootPath() == destination.rootPath() && source.id() == destination.id()) {
        LOG_CRITICAL(lcDocumentCopy, "Cannot copy document {} to itself", source.id());
        return {};
    }
    // cleanUpAfterInterruptedRename builds this same folder from the id of a marker, so both
    // places must change together.
    const QString directory = entry::file::workAreaPath(destination.rootPath()) + QLatin1Char('/')
        + destination.id().toString() + QLatin1Char('/');
    if (!FileSystem::instance().mkpath(directory)) {
        LOG_CRITICAL(lcDocumentCopy, "Unable to create temporary directory {}", directory);
        return {};
    }
    return entry::Files(directory, destination.id());
}

DocumentCopyHelper::DocumentCopyHelper(entry::Files source, entry::Files destination,
                                       PagePairs pagePairs, Options options)
    : m_source(std::move(source)),
      m_destination(std::move(destination)),
      m_workArea(workAreaFiles(m_source, m_destination))
{
    // A clean copy leaves m_pagePairs empty, which also gives cleanupResources nothing to do.
    if (!options.clean)
        m_pagePairs = std::move(pagePairs);
    // An invalid helper keeps an empty entry list, and copy() refuses it through the same check.
    if (!isValid())
        return;
    FileSystem &fileSystem = FileSystem::instance();
    const auto document = [&](Getter getter, Kind kind = Kind::DocumentFile) {
        m_entries.push_back({getter, nullptr, {}, {}, kind, {}});
    };
    if (!options.clean) {
        document(&entry::Files::pageDataPath);
        if (fileSystem.exists(m_source.legacyLinesPath()))
            document(&entry::Files::legacyLinesPath);
        for (const auto &[sourcePage, destinationPage] : m_pagePairs) {
            // Each pair adds six entries, so two pages give twelve. Files a page does not have are
            // listed as well, and copyEntries skips them.
            for (const PageGetter getter :
                 {&entry::Files::pageHighlightsPath, &entry::Files::pageThumbnailPath,
                  &entry::Files::pageLinesPath, &entry::Files::pageMetadataPath,
                  &entry::Files::staleResourcePath, &entry::Files::resourceDirectoryPath})
                m_entries.push_back(
                    {nullptr, getter, sourcePage, destinationPage, Kind::PageFile, {}});
        }
        // Directories are not copied themselves: the page files copied into them fill them. They
        // are listed for renameEntries, which moves each as a whole.
        document(&entry::Files::highlightsDirectoryPath, Kind::Directory);
        document(&entry::Files::thumbnailsDirectoryPath, Kind::Directory);
        document(&entry::Files::documentPath, Kind::Directory);
    }
    // Every kind's imported file that is there; a clean copy leaves out what its own kind
    // made from its imported file (a book's printed PDF), which the copy makes again.
    const entry::kinds::Suffixes &own
        = entry::kinds::fileKind(static_cast<Document::FileType>(options.fileType))
              .sourceFiles.value;
    for (const entry::kinds::FileKind &kind : entry::kinds::kFileKinds) {
        const entry::kinds::Suffixes &source = kind.sourceFiles.value;
        if (source.empty())
            continue;
        const std::u16string_view file = source.front();
        // With own suffixes a and b, a kind whose first suffix is b counts as made from ours,
        // while our own a does not: the imported file itself is kept even in a clean copy.
        const bool madeFromOwn = !own.empty() && own.front() != file && own.contains(file);
        const QString suffix = entry::kinds::qs(file).toString();
        if (fileSystem.exists(m_source.pathWithExtension(suffix))
            && !(options.clean && madeFromOwn))
            m_entries.push_back({nullptr, nullptr, {}, {}, Kind::DocumentFile, suffix});
    }
}

// An entry has one of suffix, getter or pageGetter set, tested in that order; the last is called
// unchecked, so an entry with none of them must not be added. The files argument picks the folder
// tree, and side picks only the page id. Staged and final paths therefore both use Side::Copy,
// since the work area already carries the new page ids.
QString DocumentCopyHelper::pathOf(const CopyEntry &entry, const entry::Files &files, Side side)
{
    if (!entry.suffix.isEmpty())
        return files.pathWithExtension(entry.suffix);
    if (entry.getter)
        return (files.*entry.getter)();
    return (files.*entry.pageGetter)(side == Side::Source ? entry.sourcePage
                                                          : entry.destinationPage);
}

// The order matters: resources are cleaned while still staged, so a failure there leaves nothing
// to undo at the destination.
bool DocumentCopyHelper::copy()
{
    return isValid() && copyEntries() && cleanupResources() && renameEntries();
}

bool DocumentCopyHelper::copyEntries()
{
    FileSystem &fileSystem = FileSystem::instance();
    // The whole list is gathered before anything is copied, so the space check covers the complete
    // document and not one file at a time.
    std::vector<FileOperation> operations;
    for (const CopyEntry &entry : m_entries) {
        if (entry.kind == Kind::Directory)
            continue;
        const QString source = pathOf(entry, m_source, Side::Source);
        if (!fileSystem.exists(source)) {
            LOG_DEBUG(lcDocumentCopy, "Skipping non-existent file {} for copy", source);
            continue;
        }
        operations.push_back({source, pathOf(entry, m_workArea, Side::Copy), 0});
    }
    if (!fileSystem.hasEnoughSpaceToCopy(operations, m_workArea.rootPath(), kCopyHeadroom)) {
        LOG_CRITICAL(lcDocumentCopy, "Not enough space to copy document {}", m_source.id());
        return false;
    }
    if (!fileSystem.copyChecked(operations)) {
        LOG_CRITICAL(lcDocumentCopy, "Failed to copy document {} to work area", m_source.id());
        return false;
    }
    return true;
}

bool DocumentCopyHelper::cleanupResources()
{
    // The second id of a pair is the destination page, the name under which the files were staged.
    for (const auto &pair : m_pagePairs) {
        if (!m_workArea.cleanupResourcesForDuplicatedPage(pair.second)) {
            LOG_CRITICAL(lcDocumentCopy,
                         "Could not cleanup resources for page {} in document copy {}", pair.second,
                         m_workArea.id());
            return false;
        }
    }
    return true;
}

bool DocumentCopyHelper::renameEntries()
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString root = m_destination.rootPath();
    // The marker must exist before the first move: without it the clean-up would not know that a
    // half-moved document needs rolling back.
    if (!entry::file::setDocumentCopyMarker(root, m_destination.id())) {
        LOG_CRITICAL(lcDocumentCopy, "Failed to create document copy marker for {}",
                     m_destination.id());
        return false;
    }
    std::vector<FileOperation> operations;
    for (const CopyEntry &entry : m_entries) {
        // Page files move inside their directories; listing them here too would rename them a
        // second time.
        if (entry.kind == Kind::PageFile)
            continue;
        const QString staged = pathOf(entry, m_workArea, Side::Copy);
        if (!fileSystem.exists(staged)) {
            LOG_DEBUG(lcDocumentCopy, "Skipping non-existent file for rename {}", staged);
            continue;
        }
        operations.push_back({staged, pathOf(entry, m_destination, Side::Copy), 0});
    }
    if (!fileSystem.renameChecked(operations)) {
        // The marker stays: the library's next clean-up rolls the half-moved copy back.
        LOG_CRITICAL(lcDocumentCopy, "Failed to move document {} from work area",
                     m_destination.id());
        return false;
    }
    // From here the document is complete at its destination, so the remaining failures are logged
    // and the copy still counts as done. A marker left behind does no harm to it: the clean-up
    // finds no staged file and removes nothing.
    if (!entry::file::clearDocumentCopyMarker(root, m_destination.id()))
        LOG_CRITICAL(lcDocumentCopy, "Failed to remove document copy marker for {}",
                     m_destination.id());
    if (!fileSystem.remove(m_workArea.rootPath()))
        LOG_CRITICAL(lcDocumentCopy, "Unable to remove temporary directory {}",
                     m_workArea.rootPath());
    return true;
}
