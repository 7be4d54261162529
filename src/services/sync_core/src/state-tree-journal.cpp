// The journal that follows a saved tree: each batch after the save appends one record of what
// it changed, read back in order over the tree at the next load.

#include "sync_core/state-tree.h"

#include "state-tree-records.h"
#include "sync-log.h"

#include "filesystem/file-system.h"

#include <algorithm>

namespace qzsync {

namespace treefile {

namespace {

constexpr QByteArrayView kJournalMagic = "qZ sync tree journal";

// A record's length and checksum come before it: a record cut short by a crash, or one that
// claims more than the journal holds, ends what is read of it.
constexpr qsizetype kRecordFrameBytes = 8;

// The file holds the node as a save would write it now.
bool storedAsSaved(const Node &node)
{
    const NodeHash &final = node.hash(Location::Final);
    if (final.isEmpty())
        return !node.isStored();
    // Compared field by field: a read-back copy of each node's hash would be made for every
    // node of the library in every batch.
    const NodeHash &previous = node.hash(Location::Previous);
    return node.isStored() && node.storedMarkers() == keptMarkers(node.markers())
        && previous == final && previous.size() == final.size() && previous.stamp() == final.stamp()
        && previous.version() == readBackVersion(final.version());
}

std::string journalWriteError(const QString &path, WriteFailure failure)
{
    return fmt::format("Failed {} {}", failure == WriteFailure::Open ? "to open" : "writing", path);
}

// Replaces the entry, or removes it when the record says it is gone.
pestd::expected<void, std::string> applyEntryRecord(RootNode &root, QDataStream &stream,
                                                    qint32 version, qint64 lastSync)
{
    qint8 present = 0;
    stream >> present;
    if (present == 0) {
        const QByteArray path = readBytes(stream);
        if (stream.status() != QDataStream::Ok || path.isEmpty())
            return pestd::make_unexpected(std::string("bad removal in tree journal"));
        RootNode::Entries &entries = root.entries();
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&path](const auto &entry) { return entry->path() == path; }),
                      entries.end());
        return {};
    }
    auto entryRecord = readNodeRecord(stream, version, lastSync);
    if (!entryRecord)
        return pestd::make_unexpected(entryRecord.unwrap_error_as());
    const entry::Id id(QByteArrayView(entryRecord->path));
    EntryNode &entry = root.getOrCreateEntry(id);
    entry = EntryNode(id);
    applyRecord(entry, entryRecord.unwrap_as());
    for (qint32 f = 0; f < entryRecord->childCount; ++f) {
        auto fileRecord = readNodeRecord(stream, version, lastSync);
        if (!fileRecord)
            return pestd::make_unexpected(fileRecord.unwrap_error_as());
        if (fileRecord->childCount != 0)
            return pestd::make_unexpected(
                fmt::format("File {:?} has children", fileRecord->path.toStdString()));
        applyRecord(entry.getOrCreateChild(fileRecord->path), fileRecord.unwrap_as());
    }
    return {};
}

// One batch's record: the tree's metadata and root, then each entry it changed.
pestd::expected<void, std::string> applyJournalRecord(StateTree &tree, const QByteArray &payload,
                                                      const std::optional<QString> &expectedUserId)
{
    QDataStream stream(payload);
    auto metadata = loadMetadata(tree.metadata.lastSyncTimestamp, expectedUserId, stream);
    if (!metadata)
        return pestd::make_unexpected(metadata.unwrap_error_as());
    auto rootRecord = readNodeRecord(stream, metadata->version, metadata->lastSyncTimestamp);
    if (!rootRecord)
        return pestd::make_unexpected(rootRecord.unwrap_error_as());
    if (rootRecord->path != ".")
        return pestd::make_unexpected(std::string("Illegal root path in tree journal"));
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 0)
        return pestd::make_unexpected(std::string("bad entry count in tree journal"));
    tree.metadata = metadata.unwrap_as();
    applyRecord(tree.root, rootRecord.unwrap_as());
    for (qint32 e = 0; e < count; ++e) {
        if (auto applied = applyEntryRecord(tree.root, stream, tree.metadata.version,
                                            tree.metadata.lastSyncTimestamp);
            !applied)
            return applied;
    }
    return {};
}

} // namespace

// The records of the journal that follow the tree whose bytes are given, applied in order;
// a journal of another tree is left out whole, and a record cut short by a crash ends the
// reading. A whole record that does not read is a damaged tree.
pestd::expected<void, std::string> applyJournal(const QString &treePath,
                                                const QByteArray &treeBytes, StateTree &tree,
                                                const std::optional<QString> &expectedUserId)
{
    FileSystem &fs = FileSystem::instance();
    const QString path = treeJournalPath(treePath);
    if (!fs.isFile(path))
        return {};
    std::unique_ptr<File> file = fs.openFile(path);
    if (!file || !file->open(File::Read))
        return pestd::make_unexpected(fmt::format("Failed to open {}", path));
    const QByteArray bytes = file->device()->readAll();
    file.reset();
    QDataStream header(bytes);
    qint64 baseSize = -1;
    quint32 baseChecksum = 0;
    const QByteArray magic = readBytes(header);
    header >> baseSize >> baseChecksum;
    if (header.status() != QDataStream::Ok || magic != kJournalMagic || baseSize != treeBytes.size()
        || baseChecksum != checksumOf(treeBytes)) {
        LOG_INFO(lcSynchronizer, "The tree journal follows another tree: left out");
        return {};
    }
    qsizetype at = header.device()->pos();
    int applied = 0;
    while (bytes.size() - at >= kRecordFrameBytes) {
        QDataStream frame(bytes.sliced(at, kRecordFrameBytes));
        quint32 length = 0;
        quint32 checksum = 0;
        frame >> length >> checksum;
        if (qint64(length) > bytes.size() - at - kRecordFrameBytes)
            break;
        const QByteArray payload = bytes.sliced(at + kRecordFrameBytes, qsizetype(length));
        if (checksumOf(payload) != checksum)
            break;
        if (auto done = applyJournalRecord(tree, payload, expectedUserId); !done)
            return pestd::make_unexpected(fmt::format("Tree journal record {} not read: {}",
                                                      applied + 1, done.unwrap_error_as()));
        ++applied;
        at += kRecordFrameBytes + qsizetype(length);
    }
    if (at != bytes.size())
        LOG_WARNING(lcSynchronizer, "The tree journal ends in {} byte(s) of a record cut short",
                    bytes.size() - at);
    LOG_DEBUG(lcSynchronizer, " - applied {} tree journal record(s)", applied);
    return {};
}

} // namespace treefile

QString treeJournalPath(const QString &treePath)
{
    return treePath + QStringLiteral(".journal");
}

bool rootStoredForJournal(const RootNode &root)
{
    return !root.hash(Location::Final).isEmpty() && root.isStored();
}

bool entryStoredAsSaved(const EntryNode &entry)
{
    return treefile::storedAsSaved(entry)
        && std::all_of(entry.children().begin(), entry.children().end(),
                       [](const auto &child) { return treefile::storedAsSaved(*child); });
}

std::optional<std::vector<const EntryNode *>> entriesChangedSinceStored(const RootNode &root)
{
    if (!rootStoredForJournal(root))
        return std::nullopt;
    std::vector<const EntryNode *> changed;
    for (const auto &entry : root.entries()) {
        if (!entryStoredAsSaved(*entry))
            changed.push_back(entry.get());
    }
    return changed;
}

pestd::expected<qint64, std::string> appendToJournal(const QString &treePath,
                                                     const TreeFileStamp &base, qint64 journalSize,
                                                     const StateTree &tree,
                                                     const std::vector<const EntryNode *> &changed)
{
    PESTD_ASSERT(tree.metadata.version == kTreeVersion);
    PESTD_ASSERT(!tree.root.hash(Location::Final).isEmpty());
    auto made = treefile::serialized(
        tree.metadata, [&](QDataStream &stream) -> pestd::expected<void, std::string> {
            const qint32 entries = qint32(tree.root.childCount(Location::Final));
            if (auto written = streamNodeData(tree.root, entries, stream); !written)
                return written;
            stream << qint32(changed.size());
            for (const EntryNode *entry : changed) {
                if (!entry->hash(Location::Final).isEmpty()) {
                    stream << qint8(1);
                    if (auto written = treefile::saveEntry(*entry, stream); !written)
                        return written;
                } else {
                    stream << qint8(0) << entry->path();
                }
            }
            if (stream.status() != QDataStream::Ok)
                return pestd::make_unexpected(std::string("Failed writing tree journal"));
            return {};
        });
    if (!made)
        return pestd::make_unexpected(made.unwrap_error_as());
    const QByteArray &payload = made.unwrap_as();
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        if (journalSize == 0)
            stream << QByteArray(treefile::kJournalMagic.data(), treefile::kJournalMagic.size())
                   << base.size << base.checksum;
        stream << quint32(payload.size()) << treefile::checksumOf(payload);
    }
    bytes += payload;
    const QString path = treeJournalPath(treePath);
    if (journalSize > 0) {
        if (auto appended = treefile::writeAndFlush(path, File::Write | File::Append, bytes);
            !appended)
            return pestd::make_unexpected(
                treefile::journalWriteError(path, appended.unwrap_error_as()));
        return journalSize + bytes.size();
    }
    // A new journal takes the place of any other one whole, so that no record of an older
    // tree's journal stays behind its first one.
    const QString tmpPath = path + QStringLiteral(".tmp");
    if (auto written = treefile::writeAndFlush(tmpPath, File::Write, bytes); !written) {
        (void)FileSystem::instance().remove(tmpPath);
        return pestd::make_unexpected(
            treefile::journalWriteError(tmpPath, written.unwrap_error_as()));
    }
    const pefs::ReplaceResult placed
        = FileSystem::instance().durableMoveIn(tmpPath, path, {.flushContents = false});
    if (placed != pefs::ReplaceResult::Replaced) {
        (void)FileSystem::instance().remove(tmpPath);
        return pestd::make_unexpected(std::string("Failed to move the tree journal in place"));
    }
    return bytes.size();
}

} // namespace qzsync
