#pragma once

// Plain values the engine, its steps and the sync interface exchange: the result of a sync,
// the disk state, what to do with a deleted immutable file, and the engine's settings.

#include "sync_core/node-hash.h"

#include "shared/enum-format.h"
#include "shared/enum-names.h"
#include "sync_core/sync-enum.h"

#include <QMetaType>

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qzsync {

// A higher value is a worse result: of several failures of one sync, the highest wins.
#define QZ_SYNC_STATUS_LIST(X)                                                                     \
    X(Syncing, 0)                                                                                  \
    X(Success, 1)                                                                                  \
    X(GenericError, 2)                                                                             \
    X(CommunicationError, 3)                                                                       \
    X(Aborted, 4)                                                                                  \
    X(DiskError, 5)                                                                                \
    X(UpdateRequired, 6)                                                                           \
    X(LibraryError, 7)                                                                             \
    X(AuthenticationError, 8)                                                                      \
    X(NetworkError, 9)                                                                             \
    X(DiskFull, 10)                                                                                \
    X(CloudFull, 11)                                                                               \
    X(ForeignSynchronizer, 12)
enum class Status : std::int32_t { QZ_SYNC_STATUS_LIST(QZ_SYNC_ENUMERATOR) };
QZ_ENUM_NAMES(Status, QZ_SYNC_STATUS_LIST)

// End the sync and drop every pending request.
bool isStopStatus(Status status);

#define QZ_SYNC_DISK_STATE_LIST(X) X(Normal, 0) X(Full, 1) X(Blocked, 2)
enum class DiskState : std::int32_t { QZ_SYNC_DISK_STATE_LIST(QZ_SYNC_ENUMERATOR) };
QZ_ENUM_NAMES(DiskState, QZ_SYNC_DISK_STATE_LIST)

inline constexpr qint64 kDiskBlockedBytes = 64ll * 1024 * 1024;
inline constexpr qint64 kDiskFullBytes = 384ll * 1024 * 1024;
DiskState diskStateFor(qint64 availableBytes);

#define QZ_SYNC_DELETED_IMMUTABLE_LIST(X) X(None, 0) X(FailEntry, 1) X(Rollback, 2) X(ReDownload, 3)
enum class DeletedImmutableAction : std::int32_t {
    QZ_SYNC_DELETED_IMMUTABLE_LIST(QZ_SYNC_ENUMERATOR)
};
QZ_ENUM_NAMES(DeletedImmutableAction, QZ_SYNC_DELETED_IMMUTABLE_LIST)

struct Settings
{
    SchemaVersion schemaVersion = SchemaVersion::hashOfHashesV3;
    // Cleared at the start of every batch.
    std::optional<SchemaVersion> cloudRequestedVersion;
    bool checkMissingHashes = true;
    int maxLockCountValue = 64;
    int maxJobCountValue = 16;
    bool checkAndroidFileIntegrity = false;
    bool lowResolutionFSModifiedTime = false;
    DeletedImmutableAction deletedImmutableAction = DeletedImmutableAction::None;
    qint64 rateLimitDuration = 180;

    // Never below one document or job.
    int maxLockCount() const { return maxLockCountValue < 2 ? 1 : maxLockCountValue; }
    int maxJobCount() const { return maxJobCountValue < 2 ? 1 : maxJobCountValue; }

    friend bool operator==(const Settings &, const Settings &) = default;
};

std::string toString(const Settings &settings);

} // namespace qzsync

Q_DECLARE_METATYPE(qzsync::Status)

template<>
struct fmt::formatter<qzsync::Settings> : fmt::formatter<fmt::string_view>
{
    auto format(const qzsync::Settings &settings, format_context &context) const
    {
        const std::string text = qzsync::toString(settings);
        return fmt::formatter<fmt::string_view>::format(text, context);
    }
};
