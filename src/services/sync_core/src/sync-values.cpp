/*
 * Classifies statuses and free disk space for the engine and prints its settings as text.
 */
#include "sync_core/sync-values.h"

#include "optional-format.h"

namespace qzsync {

// For these statuses cleanup() drops the pending request, aborts carried transfers and starts no
// further batch; other failures may be followed by one.
bool isStopStatus(Status status)
{
    return status == Status::Aborted || status == Status::UpdateRequired
        || status == Status::AuthenticationError || status == Status::NetworkError;
}

DiskState diskStateFor(qint64 availableBytes)
{
    // The tighter limit is tested first, since space below it would also pass the next test. Both
    // limits are inclusive.
    if (availableBytes <= kDiskBlockedBytes)
        return DiskState::Blocked;
    if (availableBytes <= kDiskFullBytes)
        return DiskState::Full;
    return DiskState::Normal;
}

std::string toString(const Settings &settings)
{
    return fmt::format("Settings {{.schemaVersion={}, .cloudRequestedVersion={}, "
                       ".checkMissingHashes={}, .maxJobCount={}, .maxLockCount={}, "
                       ".checkAndroidFileIntegrity={} lowResolutionFSModifiedTime={} }}",
                       settings.schemaVersion, formatOptional(settings.cloudRequestedVersion),
                       settings.checkMissingHashes, settings.maxJobCount(), settings.maxLockCount(),
                       settings.checkAndroidFileIntegrity, settings.lowResolutionFSModifiedTime);
}

} // namespace qzsync
