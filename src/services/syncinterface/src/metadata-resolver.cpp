#include "syncinterface/metadata-resolver.h"

#include "syncinterface-log.h"

#include "entryfile/helper-functions.h"
#include "entryfile/metadatafile.h"
#include "filesystem/file-system.h"
#include "shared/cloud-clock.h"
#include "shared/log.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace pefm::libs::syncinterface::metadata {

namespace {

constexpr qint64 kReadLimit = 10 * 1024 * 1024;
// 2017-09-01 00:00:00 UTC: nothing older was written by a device of the account.
constexpr qint64 kEarliestValidMs = 1'504'224'000'000;
constexpr qint64 kFutureToleranceMs = 86'400'000;
constexpr qint64 kAgeThresholdMs = 4'320'000'000;
constexpr qint64 kMinimumLeadMs = 86'400'000;

bool isPlausible(qint64 modified, qint64 upperBound)
{
    return modified >= kEarliestValidMs && modified <= upperBound;
}

QJsonObject readObject(const QString &path)
{
    const QByteArray bytes = FileSystem::instance().readFile(path, kReadLimit);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (bytes.isEmpty() || error.error != QJsonParseError::NoError)
        return {};
    return document.object();
}

// Each device changes a few fields (a rename, a move, the trash); taking one whole copy would
// undo the other device's change of a different field. Against the copy both last shared, a
// field that only this device changed keeps our value; a field both changed keeps the value
// edited last, as the person's latest word on it (the cloud's when neither is later); every
// other field is the cloud's. The time of an edit is the field's own stamp, else the copy's
// lastModified: that one also moves with a later tag or page, which must not let an earlier
// rename beat a later one of the other device.
//
//   field:   base  ours  theirs   ->  merged
//            a     a     b            b        only the cloud changed it
//            a     b     a            b        only we did
//            a     b     c            b or c   both: the later edit of the field
//
// Without the shared copy (a library synced by an earlier version, or its copies lost) nothing
// tells which side changed a field but the fields' own stamps: a field that differs keeps our
// value only when we stamped it later than the cloud's copy did. A field without our stamp
// may never have been edited here, and the copy's lastModified says nothing of the field.
//
//   field:   ours      theirs      ->  merged
//            b @t1     a (none)        b        stamped here only
//            b @t1     c @t2           b when t1 is later, else c
//            b (none)  c               c
SyncConflict::Choice mergeFields(const SyncConflict &conflict)
{
    const QString synced
        = entry::file::syncedMetadataPath(QFileInfo(conflict.localPath).path(), conflict.entryId);
    const bool hasBase = FileSystem::instance().exists(synced);
    const QJsonObject base = hasBase ? readObject(synced) : QJsonObject();
    const QJsonObject ours = readObject(conflict.localPath);
    const QJsonObject theirs = readObject(conflict.remotePath);
    if ((hasBase && base.isEmpty()) || ours.isEmpty() || theirs.isEmpty())
        return conflict.choice;
    const QString lastModified = QStringLiteral("lastModified");
    const QString &fieldsModified = MetadataFile::fieldsModifiedKey();
    const MetadataFile ourFile(ours);
    const MetadataFile theirFile(theirs);
    // A clock far ahead would otherwise win every field it ever touches. The fields' stamps
    // are on the cloud's clock.
    const qint64 latestTrusted = cloudclock::nowMs() + kFutureToleranceMs;
    auto editedLater = [&](qint64 ourTime, qint64 theirTime) {
        return ourTime > theirTime && ourTime <= latestTrusted;
    };
    auto editTime = [hasBase](const MetadataFile &file, const QString &key) {
        const qint64 stamp = file.fieldModified(key);
        return stamp > 0 || !hasBase ? stamp : file.lastModified();
    };
    const bool oursIsLater = editedLater(ourFile.lastModified(), theirFile.lastModified());
    QJsonObject merged = theirs;
    QJsonObject mergedStamps = theirs.value(fieldsModified).toObject();
    const QJsonObject ourStamps = ours.value(fieldsModified).toObject();
    QStringList keys = base.keys() + ours.keys() + theirs.keys();
    keys.removeDuplicates();
    for (const QString &key : std::as_const(keys)) {
        const QJsonValue ourValue = ours.value(key);
        if (key == lastModified || key == fieldsModified || ourValue == theirs.value(key))
            continue;
        const bool onlyOurs = hasBase && theirs.value(key) == base.value(key);
        if ((hasBase && ourValue == base.value(key))
            || (!onlyOurs && !editedLater(editTime(ourFile, key), editTime(theirFile, key))))
            continue;
        if (ourValue.isUndefined())
            merged.remove(key);
        else
            merged.insert(key, ourValue);
        if (ourStamps.contains(key))
            mergedStamps.insert(key, ourStamps.value(key));
    }
    if (!mergedStamps.isEmpty())
        merged.insert(fieldsModified, mergedStamps);
    if (merged == theirs) {
        // The cloud's copy replaces ours as it is and no upload follows that would refresh the
        // shared copy: it is the shared copy from now on.
        const QByteArray bytes = FileSystem::instance().readFile(conflict.remotePath, kReadLimit);
        if (!hasBase)
            FileSystem::instance().mkpath(QFileInfo(synced).absolutePath());
        if (FileSystem::instance().durableReplace(synced, bytes, {})
            != pefs::ReplaceResult::Replaced)
            LOG_WARNING(lcSyncMetadata, "Unable to keep the synced metadata {}", synced);
        return conflict.choice;
    }
    if (oursIsLater)
        merged.insert(lastModified, ours.value(lastModified));
    const QByteArray bytes = QJsonDocument(merged).toJson(QJsonDocument::Indented);
    if (FileSystem::instance().durableReplace(conflict.localPath, bytes, {.readBack = true})
        != pefs::ReplaceResult::Replaced) {
        LOG_WARNING(lcSyncMetadata, "Unable to write merged metadata {}", conflict.localPath);
        return conflict.choice;
    }
    LOG_INFO(lcSyncMetadata, "Merged our changed fields into the cloud's copy of {}",
             conflict.localPath);
    return SyncConflict::MergedOurs;
}

} // namespace

SyncConflict::Choice resolve(const SyncConflict &conflict)
{
    if (conflict.kind() != SyncConflict::Metadata) {
        LOG_WARNING(lcSyncMetadata, "{} not supported", conflict.kind());
        return conflict.choice;
    }
    if (conflict.choice == SyncConflict::Theirs) {
        if (const SyncConflict::Choice merged = mergeFields(conflict); merged != conflict.choice)
            return merged;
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
    if (ours < now - kAgeThresholdMs && theirs - ours >= kMinimumLeadMs) {
        LOG_WARNING(lcSyncMetadata,
                    "Changing resolution from {} to {}, our modified: {} their modified: {}",
                    SyncConflict::Ours, SyncConflict::Theirs, ours, theirs);
        return SyncConflict::Theirs;
    }
    return SyncConflict::Ours;
}

} // namespace pefm::libs::syncinterface::metadata
