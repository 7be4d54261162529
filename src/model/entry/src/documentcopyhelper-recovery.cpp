// Every page file lies inside one of the folders that move as a whole, and the marker exists
// from before the first move until after the last: a marker whose work-area folder still
// holds a file is a move that was cut short.

#include "entry/documentcopyhelper.h"

#include "entryfile/helper-functions.h"

#include "entry-log.h"

#include "filesystem/file-system.h"

void DocumentCopyHelper::cleanUpAfterInterruptedRename(QStringView libraryRoot)
{
    FileSystem &fileSystem = FileSystem::instance();
    const QString root = libraryRoot.toString();
    const QString workArea = entry::file::workAreaPath(libraryRoot);
    for (const entry::Id &id : entry::file::listDocumentCopyMarkers(libraryRoot)) {
        const QString copyFolder = workArea + QLatin1Char('/') + id.toString();
        if (!fileSystem.exists(copyFolder)) {
            LOG_WARNING(lcDocumentCopy, "All files already moved for document {}", id);
            continue;
        }
        const auto left
            = fileSystem.listRecursive(copyFolder, {}, FileSystem::Files | FileSystem::Recursive);
        if (!left) {
            LOG_WARNING(lcDocumentCopy, "Unable to list entries for path {} - error is {}",
                        copyFolder, left.unwrap_error_as());
            continue;
        }
        if (left.unwrap_as().empty()) {
            LOG_WARNING(lcDocumentCopy, "All files already moved for document {}", id);
            continue;
        }
        const auto moved = fileSystem.listRecursive(root, FileSystem::startsWith(id.toString()),
                                                    FileSystem::Files | FileSystem::Dirs);
        if (!moved) {
            LOG_WARNING(lcDocumentCopy, "Unable to list entries for path {} - error is {}", root,
                        moved.unwrap_error_as());
            continue;
        }
        const QString base = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        for (const QString &name : moved.unwrap_as()) {
            const QString path = base + name;
            if (fileSystem.remove(path))
                LOG_INFO(lcDocumentCopy, "Removed unfinished document entry {}", path);
            else
                LOG_WARNING(lcDocumentCopy, "Failed to remove unfinished document entry {}", path);
        }
        if (!fileSystem.remove(copyFolder))
            LOG_WARNING(lcDocumentCopy, "Failed to remove left over path {}", copyFolder);
    }
}
