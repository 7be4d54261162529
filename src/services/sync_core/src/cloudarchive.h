#pragma once

// Archiving a document to the cloud: the library keeps only its describing files (metadata,
// content, page data) and an archive marker, the cloud keeps the rest; and bringing it back.

#include "resolve-tree-helper.h"

#include "pestd/expected.h"
#include "shared/enum-names.h"

#include <optional>
#include <vector>

namespace entry {
class Files;
}

namespace qzsync {

class EntryNode;
class Node;

#define QZ_SYNC_ARCHIVE_MODE_LIST(X) X(NotArchived, 0) X(PartiallyArchived, 1)
enum class ArchiveMode : std::int32_t { QZ_SYNC_ARCHIVE_MODE_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(ArchiveMode, QZ_SYNC_ARCHIVE_MODE_LIST)

#define QZ_SYNC_ARCHIVE_ERROR_LIST(X)                                                              \
    X(FailureMarker, 0)                                                                            \
    X(HasConflicts, 1) X(FileSystemError, 2) X(HasDeletedResources, 3)                             \
        X(RequiresSyncBeforeFinish, 4)
enum class ArchiveError : std::int32_t { QZ_SYNC_ARCHIVE_ERROR_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(ArchiveError, QZ_SYNC_ARCHIVE_ERROR_LIST)

#define QZ_SYNC_UNARCHIVE_RESULT_LIST(X) X(MarkedForRedownload, 0) X(Unarchived, 1) X(Failed, 2)
enum class UnarchiveResult : std::int32_t { QZ_SYNC_UNARCHIVE_RESULT_LIST(QZ_ENUMERATOR) };
QZ_ENUM_NAMES(UnarchiveResult, QZ_SYNC_UNARCHIVE_RESULT_LIST)

struct ChildResolution
{
    Node *child = nullptr;
    Resolution resolution = Resolution::Nothing;
};

std::optional<ArchiveError> archiveEntry(const entry::Files &files, EntryNode &entry,
                                         ArchiveMode mode);
bool isAlreadyArchived(EntryNode &entry, ArchiveMode mode);
std::optional<ArchiveError> checkFailureMarker(const entry::Files &files, const EntryNode &entry);
pestd::expected<std::vector<ChildResolution>, ArchiveError>
calculateResolutions(const entry::Files &files, EntryNode &entry, ArchiveMode mode);
std::optional<ArchiveError> checkSyncRequirement(const std::vector<ChildResolution> &children,
                                                 EntryNode &entry, ArchiveMode mode);
// A content file that stays on disk fails the archive and leaves it to be finished again.
std::optional<ArchiveError> finishArchiving(const entry::Files &files, EntryNode &entry);
void updateArchivedEntry(EntryNode &entry);
UnarchiveResult tryToUnarchive(const entry::Files &files, EntryNode &entry);
void removeArchiveMarkers(const entry::Files &files, EntryNode &entry);
bool isKeptFile(const EntryNode &entry, const QByteArray &path);

} // namespace qzsync
