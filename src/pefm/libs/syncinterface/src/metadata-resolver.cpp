/*
 * Decides which side of a metadata conflict wins by comparing the modification times stored in the
 * two JSON files. A choice other than Ours is passed through, and Ours is switched to Theirs only
 * when our copy is old and theirs is clearly newer. Empty, unparsable or implausible input leaves
 * Ours in place.
 */
#include "syncinterface/metadata-resolver.h"

#include "syncinterface-log.h"

#include "entryfile/metadatafile.h"
#include "filesystem/file-system.h"
#include "shared/log.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace pefm::libs::syncinterface::metadata {

namespace {

constexpr qint64 kReadLimit = 10 * 1024 * 1024;
// 2017-09-01 00:00:00 UTC: nothing older was written by a device of the account.
constexpr qint64 kEarliestValidMs = 1'504'224'000'000;
// One day: a clock running slightly ahead on another device still passes the plausibility test.
constexpr qint64 kFutureToleranceMs = 86'400'000;
// 4,320,000,000 ms are 50 days; a local copy changed more recently keeps winning, however new the
// other one is.
constexpr qint64 kAgeThresholdMs = 4'320'000'000;
constexpr qint64 kMinimumLeadMs = 86'400'000;

// Both bounds are inclusive. The lower one also rejects zero and negative times.
bool isPlausible(qint64 modified, qint64 upperBound)
{
    return modified >= kEarliestValidMs && modified <= upperBound;
}

} // namespace

SyncConflict::Choice resolve(const SyncConflict &conflict)
{
    if (conflict.kind() != SyncConflict::Metadata) {
        LOG_WARNING(lcSyncMetadata, "{} not supported", conflict.kind());
        return conflict.choice;
    }
    if (conflict.choice != SyncConflict::Ours) {
        LOG_DEBUG(lcSyncMetadata, "Keep choice {} for {}", conflict.choice, conflict.localPath);
        return conflict.choice;
    }
    FileSystem &fileSystem = FileSystem::instance();
    const QByteArray local = fileSystem.readFile(conflict.localPath, kReadLimit);
    const QByteArray remote = fileSystem.readFile(conflict.remotePath, kReadLimit);
    if (local.isEmpty() || remote.isEmpty())
        return SyncConflict::Ours;
    QJsonParseError error;
    const QJsonDocument ourDocument = QJsonDocument::fromJson(local, &error);
    if (error.error != QJsonParseError::NoError) {
        LOG_WARNING(lcSyncMetadata, "Could not parse metadata: {} {}", conflict.localPath,
                    error.errorString());
        return SyncConflict::Ours;
    }
    // Each fromJson call overwrites error, so the check must follow its own parse.
    const QJsonDocument theirDocument = QJsonDocument::fromJson(remote, &error);
    if (error.error != QJsonParseError::NoError) {
        LOG_WARNING(lcSyncMetadata, "Could not parse metadata: {}{}", conflict.remotePath,
                    error.errorString());
        return SyncConflict::Ours;
    }
    const qint64 ours = MetadataFile(ourDocument.object()).lastModified();
    const qint64 theirs = MetadataFile(theirDocument.object()).lastModified();
    const qint64 upperBound = QDateTime::currentMSecsSinceEpoch() + kFutureToleranceMs;
    if (!isPlausible(ours, upperBound)) {
        LOG_WARNING(lcSyncMetadata, "Fallback since modfied is not valid:{} in file{}", ours,
                    conflict.localPath);
        return SyncConflict::Ours;
    }
    if (!isPlausible(theirs, upperBound)) {
        LOG_WARNING(lcSyncMetadata, "Fallback since modfied is not valid:{} in file{}", theirs,
                    conflict.remotePath);
        return SyncConflict::Ours;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With now at 1,800,000,000,000 the age limit is 1,795,680,000,000. Ours at 1,795,000,000,000
    // and theirs at 1,795,100,000,000 lead to Theirs, since the gap of 100,000,000 reaches
    // kMinimumLeadMs; a gap of 50,000,000 would keep Ours.
    if (ours < now - kAgeThresholdMs && theirs - ours >= kMinimumLeadMs) {
        LOG_WARNING(lcSyncMetadata,
                    "Changing resolution from {} to {}, our modified: {} their modified: {}",
                    SyncConflict::Ours, SyncConflict::Theirs, ours, theirs);
        return SyncConflict::Theirs;
    }
    return SyncConflict::Ours;
}

} // namespace pefm::libs::syncinterface::metadata
