#include "sync_core/state-tree.h"

#include "crc32c.h"
#include "resolve-tree-helper.h"
#include "sync-log.h"
#include "walk-ahead.h"

#include "filesystem/file-system.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QIODevice>
#include <QMetaEnum>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace qzsync {

namespace {

constexpr QByteArrayView kMagic = "qZ sync tree";
constexpr quint32 kNullLength = 0xFFFFFFFF;
constexpr qint32 kDirFlag = qint32(0x80000000u);

std::string streamStatusName(QDataStream::Status status)
{
    switch (status) {
    case QDataStream::Ok:
        return "Ok";
    case QDataStream::ReadPastEnd:
        return "ReadPastEnd";
    case QDataStream::ReadCorruptData:
        return "ReadCorruptData";
    case QDataStream::WriteFailed:
        return "WriteFailed";
    }
    return std::to_string(int(status));
}

// A length-prefixed field, refused before anything is allocated when it claims more bytes
// than the file holds (the layout is QDataStream's own for QByteArray and QString).
bool readLengthPrefixed(QDataStream &stream, QByteArray &bytes, bool &isNull)
{
    bytes.clear();
    isNull = false;
    quint32 length = 0;
    stream >> length;
    if (stream.status() != QDataStream::Ok)
        return false;
    if (length == kNullLength) {
        isNull = true;
        return true;
    }
    QIODevice *device = stream.device();
    if (device == nullptr || qint64(length) > device->bytesAvailable()) {
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    bytes.resize(qsizetype(length));
    if (stream.readRawData(bytes.data(), int(length)) != int(length)) {
        bytes.clear();
        stream.setStatus(QDataStream::ReadPastEnd);
        return false;
    }
    return true;
}

QByteArray readBytes(QDataStream &stream)
{
    QByteArray bytes;
    bool isNull = false;
    readLengthPrefixed(stream, bytes, isNull);
    return bytes;
}

QString readString(QDataStream &stream)
{
    QByteArray bytes;
    bool isNull = false;
    if (!readLengthPrefixed(stream, bytes, isNull) || isNull)
        return {};
    if (bytes.size() % 2 != 0) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return {};
    }
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto high = static_cast<unsigned char>(bytes[2 * i]);
        const auto low = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = QChar(char16_t((high << 8) | low));
    }
    return text;
}

bool isReadableHashVersion(qint32 version)
{
    return version >= 1 && version <= 4;
}

Markers keptMarkers(Markers markers)
{
    return markers & markerBits(Marker::SerializationLoadMask);
}

struct NodeRecord
{
    QByteArray path;
    NodeHash hash;
    qint32 dirFlag = 0;
    qint32 childCount = 0;
    Markers markers = 0;
};

pestd::expected<NodeRecord, std::string> readNodeRecord(QDataStream &stream, qint32 version,
                                                        qint64 lastSync)
{
    qint32 hashVersion = 0;
    NodeRecord record;
    qint32 markers = 0;
    qint64 size = 0;
    qint64 stamp = lastSync;
    stream >> hashVersion;
    record.path = readBytes(stream);
    QByteArray hash = readBytes(stream);
    stream >> record.dirFlag >> record.childCount >> markers;
    if (version >= 5)
        stream >> size;
    if (version >= 6)
        stream >> stamp;
    if (stream.status() != QDataStream::Ok)
        return pestd::make_unexpected(std::string("read() operation failed"));
    if (hash.isEmpty())
        return pestd::make_unexpected(std::string("empty tree hash read. This is a failure"));
    // Nodes are keyed by their path and never have an empty one; a damaged file must not
    // get as far as making such a node.
    if (record.path.isEmpty())
        return pestd::make_unexpected(std::string("empty tree path read"));
    if (!isReadableHashVersion(hashVersion)) {
        LOG_WARNING(lcSynchronizer,
                    "Unsupported hash version {} in tree file for {}. Defaulting to {}",
                    hashVersion, record.path, SchemaVersion::hashOfHashesV3);
        hashVersion = 3;
    }
    record.hash = NodeHash(std::move(hash), size, stamp, static_cast<SchemaVersion>(hashVersion));
    record.markers = keptMarkers(static_cast<Markers>(markers));
    return record;
}

void applyRecord(Node &node, const NodeRecord &record)
{
    node.hash(Location::Previous) = record.hash;
    node.setMarkers(record.markers);
    node.setStored(record.markers);
}

pestd::expected<RootNode, std::string> loadBody(QDataStream &stream, qint32 version,
                                                qint64 lastSync)
{
    RootNode root;
    if (stream.atEnd())
        return root;
    auto rootRecord = readNodeRecord(stream, version, lastSync);
    if (!rootRecord)
        return pestd::make_unexpected(rootRecord.unwrap_error_as());
    if (rootRecord->path != ".")
        return pestd::make_unexpected(
            fmt::format("Illegal root path {:?}", rootRecord->path.toStdString()));
    applyRecord(root, rootRecord.unwrap_as());

    for (qint32 e = 0; e < rootRecord->childCount; ++e) {
        auto entryRecord = readNodeRecord(stream, version, lastSync);
        if (!entryRecord)
            return pestd::make_unexpected(entryRecord.unwrap_error_as());
        const entry::Id id(QByteArrayView(entryRecord->path));
        if (entryRecord->childCount == 0)
            LOG_WARNING(lcSynchronizer, "Entry {:?} without children !", id.toStdString());
        EntryNode &entry = root.getOrCreateEntry(id);
        if (entryRecord->dirFlag >= 0)
            LOG_WARNING(lcSynchronizer, "Entry {:?} without dir flag!", id.toStdString());
        applyRecord(entry, entryRecord.unwrap_as());

        for (qint32 f = 0; f < entryRecord->childCount; ++f) {
            auto fileRecord = readNodeRecord(stream, version, lastSync);
            if (!fileRecord)
                return pestd::make_unexpected(fileRecord.unwrap_error_as());
            if (fileRecord->childCount != 0) {
                return pestd::make_unexpected(
                    fmt::format("File {:?} has children", fileRecord->path.toStdString()));
            }
            applyRecord(entry.getOrCreateChild(fileRecord->path), fileRecord.unwrap_as());
        }
    }
    return root;
}

pestd::expected<void, std::string> applyJournal(const QString &treePath,
                                                const QByteArray &treeBytes, StateTree &tree,
                                                const std::optional<QString> &expectedUserId);

} // namespace

pestd::expected<TreeMetadata, std::string>
loadMetadata(qint64 lastSyncDefault, const std::optional<QString> &expectedUserId,
             QDataStream &stream)
{
    if (readBytes(stream) != kMagic)
        return pestd::make_unexpected(std::string("Failed to parse local tree header"));
    TreeMetadata metadata;
    metadata.lastSyncTimestamp = lastSyncDefault;
    stream >> metadata.version;
    if (metadata.version < 3 || metadata.version > 8)
        return pestd::make_unexpected(fmt::format("Unsupported tree version {}", metadata.version));
    if (metadata.version >= 4)
        stream >> metadata.lastSyncTimestamp;
    stream >> metadata.generation;
    if (metadata.generation == 0) {
        return pestd::make_unexpected(
            fmt::format("Unsupported tree generation {}", metadata.generation));
    }
    if (metadata.version == 8) {
        if (expectedUserId && expectedUserId->isEmpty())
            return pestd::make_unexpected(std::string("No user id provided for tree version 8+"));
        metadata.userId = readString(stream);
        if (metadata.userId.isEmpty()) {
            return pestd::make_unexpected(
                fmt::format("Loaded empty auth0Id from v{} tree", metadata.version));
        }
        if (expectedUserId && metadata.userId != *expectedUserId) {
            return pestd::make_unexpected(
                fmt::format("Different user id; {} != {}", metadata.userId, *expectedUserId));
        }
    }
    LOG_DEBUG(lcSynchronizer, "Loaded state tree metadata (ver={}, last sync={})", metadata.version,
              metadata.lastSyncTimestamp);
    return metadata;
}

pestd::expected<StateTree, std::string> load(const QString &path,
                                             const std::optional<QString> &expectedUserId)
{
    QElapsedTimer timer;
    timer.start();
    FileSystem &fs = FileSystem::instance();
    if (!fs.isFile(path))
        return pestd::make_unexpected(std::string("Previous tree does not exist"));
    std::unique_ptr<File> file = fs.openFile(path);
    if (!file || !file->open(File::Read))
        return pestd::make_unexpected(fmt::format("Failed to open {}", path));
    // Parsed from memory: every field is checked against the bytes that remain, and a file
    // answers that with a call into the system, for each of a large library's many fields.
    QByteArray bytes = file->device()->readAll();
    file.reset();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    const qint64 modified = fs.lastModified(path).toMSecsSinceEpoch();

    auto metadata = loadMetadata(modified, expectedUserId, stream);
    if (!metadata)
        return pestd::make_unexpected(metadata.unwrap_error_as());
    auto root = loadBody(stream, metadata->version, metadata->lastSyncTimestamp);
    if (!root)
        return pestd::make_unexpected(root.unwrap_error_as());
    StateTree tree {metadata.unwrap_as(), std::move(root).unwrap_as()};
    if (auto journal = applyJournal(path, bytes, tree, expectedUserId); !journal)
        return pestd::make_unexpected(journal.unwrap_error_as());

    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    LOG_DEBUG(lcSynchronizer, " - read {:?} in {:.9f}s (success)", path.toStdString(), seconds);
    return tree;
}

pestd::expected<void, std::string> saveHeader(const TreeMetadata &metadata, QDataStream &stream)
{
    stream << QByteArray(kMagic.data(), kMagic.size()) << metadata.version
           << metadata.lastSyncTimestamp << metadata.generation << metadata.userId;
    if (stream.status() != QDataStream::Ok) {
        return pestd::make_unexpected(
            fmt::format("Failed writing tree header: {}", streamStatusName(stream.status())));
    }
    return {};
}

int getNodeVersion(const Node &node)
{
    const auto &version = node.hash(Location::Final).version();
    if (version)
        return static_cast<int>(*version);
    LOG_WARNING(lcSynchronizer, "Unset final hash for path {}. Forcing to {}", node.path(),
                SchemaVersion::hashOfHashesV3);
    return static_cast<int>(SchemaVersion::hashOfHashesV3);
}

namespace {

// The hash that a node's Final hash reads back as from the file, in the version the file
// gives it.
SchemaVersion readBackVersion(const std::optional<SchemaVersion> &version)
{
    const qint32 stored = version ? static_cast<qint32>(*version)
                                  : static_cast<qint32>(SchemaVersion::hashOfHashesV3);
    return isReadableHashVersion(stored) ? static_cast<SchemaVersion>(stored)
                                         : SchemaVersion::hashOfHashesV3;
}

// The node as its record in the file reads back: its Final hash becomes its Previous hash;
// the markers the file keeps stay. In place: every batch of a sync turns the whole tree, and
// a new node of each would copy every path once more.
template<typename NodeType>
void toReadBackForm(NodeType &node)
{
    NodeHash previous = std::move(node.hash(Location::Final));
    previous.setVersion(readBackVersion(previous.version()));
    node.resetToStored(std::move(previous), keptMarkers(node.markers()));
}

template<typename Pointers>
void dropUnsaved(Pointers &nodes)
{
    nodes.erase(
        std::remove_if(nodes.begin(), nodes.end(),
                       [](const auto &node) { return node->hash(Location::Final).isEmpty(); }),
        nodes.end());
}

} // namespace

namespace {

// Its hash in every slot, as the file holds it, and nothing asked of it. Every field of each
// slot alike, not only the bytes that the steps compare: the next batch must find the node as
// this one left it.
bool settledNode(const Node &node)
{
    const NodeHash &previous = node.hash(Location::Previous);
    return node.markers() == 0 && !node.isDirty() && node.isStored() && node.storedMarkers() == 0
        && !previous.isEmpty() && previous.version() == SchemaVersion::hashOfHashesV3
        && NodeHash::identical(node.hash(Location::Final), previous)
        && NodeHash::identical(node.hash(Location::Local), previous)
        && NodeHash::identical(node.hash(Location::Server), previous);
}

// A document this batch left as it found it, on the ways a batch takes a document that nothing
// changed: its Previous hashes as the cloud's, as the library's and as the resolution's.
// The next batch does the same with it while the cloud's side and the library's files are
// the same, which is what holding it asks of that batch.
bool settledInBatch(const EntryNode &entry)
{
    if (!settledNode(entry) || entry.children().empty() || entry.serverGeneration() != 0
        || entry.syncedGeneration() != 0 || !settledEntry(entry))
        return false;
    return std::all_of(entry.children().begin(), entry.children().end(), [](const auto &child) {
        return child->hints() == 0 && settledNode(*child);
    });
}

// The settled documents of the list and the ones just settled, in path order.
std::vector<SettledEntries::Item> mergedByPath(std::vector<SettledEntries::Item> held,
                                               std::vector<SettledEntries::Item> added)
{
    if (added.empty())
        return held;
    std::vector<SettledEntries::Item> merged;
    merged.reserve(held.size() + added.size());
    std::merge(std::make_move_iterator(held.begin()), std::make_move_iterator(held.end()),
               std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
               std::back_inserter(merged), [](const auto &a, const auto &b) {
                   return QByteArrayView(a.entry->path()).compare(b.entry->path()) < 0;
               });
    return merged;
}

} // namespace

void turnIntoReadBackForm(StateTree &tree, RootNode::Entries *unsaved)
{
    RootNode &root = tree.root;
    // Documents still to come that the batch held out of its tree stay out, as the save left
    // them; in any other case they take the form the whole way gives them.
    if (!root.waiting().empty()
        && (root.waiting().phase() != WaitingEntries::Phase::Saved
            || root.hash(Location::Final).isEmpty()))
        root.restoreWaiting();
    SettledEntries &settled = root.settled();
    const bool mayGrow = settled.mayGrow() && SettledEntries::enabled();
    // Settled ones held through a batch that got as far as the save are in the file's form
    // already; in any other case they take the form the whole way gives them.
    if (!settled.empty()
        && (!mayGrow || settled.phase() != SettledEntries::Phase::Resolved
            || root.hash(Location::Final).isEmpty()))
        root.restoreSettled();
    RootNode::Entries &entries = root.entriesBesideSettled();
    if (root.hash(Location::Final).isEmpty()) {
        // The file holds no node at all.
        if (unsaved)
            std::move(entries.begin(), entries.end(), std::back_inserter(*unsaved));
        root = RootNode();
        return;
    }
    const NodeHash side = root.hash(Location::Server);
    std::vector<SettledEntries::Item> settledNow;
    // One walk that turns the entries the file holds and moves the others out (or drops them),
    // both in their order: every batch of a sync passes over the whole library here.
    auto kept = entries.begin();
    for (std::size_t at = 0; at < entries.size(); ++at) {
        // The documents ahead are not moved yet: their nodes are read and turned next.
        fetchAhead(entries, at);
        auto &entry = entries[at];
        if (entry->hash(Location::Final).isEmpty()) {
            if (unsaved)
                unsaved->push_back(std::move(entry));
            continue;
        }
        const bool settles = mayGrow && settledInBatch(*entry);
        SettledEntries::Item item;
        if (settles) {
            item.hints = entry->hints();
            item.schemaChildCount = entry->schemaChildCount();
        }
        EntryNode::Children &children = entry->children();
        dropUnsaved(children);
        for (auto &child : children)
            toReadBackForm(*child);
        toReadBackForm(*entry);
        if (settles) {
            item.entry = std::move(entry);
            settledNow.push_back(std::move(item));
            continue;
        }
        if (&*kept != &entry)
            *kept = std::move(entry);
        ++kept;
    }
    entries.erase(kept, entries.end());
    toReadBackForm(static_cast<Node &>(root));
    if (mayGrow) {
        settled.items() = mergedByPath(settled.takeAll(), std::move(settledNow));
        settled.setSide(side);
    }
    settled.setPhase(SettledEntries::Phase::Taken);
    settled.setMayGrow(false);
}

pestd::expected<void, std::string> streamNodeData(const Node &node, qint32 childCount,
                                                  QDataStream &stream)
{
    const NodeHash &final = node.hash(Location::Final);
    // Written as the array it was read as: null, empty or not, the same bytes on the file.
    const QByteArrayView bytes = final.bytes();
    stream << qint32(getNodeVersion(node)) << node.path()
           << QByteArray::fromRawData(bytes.data(), bytes.size())
           << (childCount > 0 ? kDirFlag : qint32(0)) << childCount
           << static_cast<qint32>(node.markers()) << final.size() << final.stamp();
    if (stream.status() != QDataStream::Ok) {
        return pestd::make_unexpected(
            fmt::format("Failed writing tree body: {}", streamStatusName(stream.status())));
    }
    return {};
}

namespace {

qint32 filesWithFinalHash(const EntryNode &entry)
{
    qint32 count = 0;
    for (const auto &child : entry.children())
        count += child->hash(Location::Final).isEmpty() ? 0 : 1;
    return count;
}

// An entry and its files with a Final hash.
pestd::expected<void, std::string> saveEntry(const EntryNode &entry, QDataStream &stream)
{
    if (auto written = streamNodeData(entry, filesWithFinalHash(entry), stream); !written)
        return written;
    for (const auto &child : entry.children()) {
        if (child->hash(Location::Final).isEmpty())
            continue;
        if (auto written = streamNodeData(*child, 0, stream); !written)
            return written;
    }
    return {};
}

// Only nodes with a Final hash are written, and the child counts count exactly those.
pestd::expected<void, std::string> saveBody(const RootNode &root, QDataStream &stream)
{
    if (root.hash(Location::Final).isEmpty())
        return {};
    if (auto written = streamNodeData(root, qint32(root.childCount(Location::Final)), stream);
        !written)
        return written;
    for (const auto &entry : root.entries()) {
        if (entry->hash(Location::Final).isEmpty())
            continue;
        if (auto written = saveEntry(*entry, stream); !written)
            return written;
    }
    return {};
}

// The tree's header and what the body writes, made whole in memory.
template<typename Body>
pestd::expected<QByteArray, std::string> serialized(const TreeMetadata &metadata, Body body)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream stream(&buffer);
    if (auto header = saveHeader(metadata, stream); !header)
        return pestd::make_unexpected(header.unwrap_error_as());
    if (auto written = body(stream); !written)
        return pestd::make_unexpected(written.unwrap_error_as());
    buffer.close();
    return bytes;
}

} // namespace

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

quint32 checksumOf(QByteArrayView bytes)
{
    return crc32c::Extend(0, bytes.data(), std::size_t(bytes.size()));
}

enum class WriteFailure { Open, Write };

// Writes the bytes to the file and flushes them to stable storage.
pestd::expected<void, WriteFailure> writeAndFlush(const QString &path, File::OpenMode mode,
                                                  const QByteArray &bytes)
{
    FileSystem &fs = FileSystem::instance();
    std::unique_ptr<File> file = fs.openFile(path);
    if (!file || !file->open(mode))
        return pestd::make_unexpected(WriteFailure::Open);
    if (file->write(std::span<const char>(bytes.constData(), std::size_t(bytes.size())))
            != bytes.size()
        || !file->flush() || !fs.sync(path, FileSystem::SyncScope::Contents))
        return pestd::make_unexpected(WriteFailure::Write);
    return {};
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

} // namespace

QString treeJournalPath(const QString &treePath)
{
    return treePath + QStringLiteral(".journal");
}

pestd::expected<TreeFileStamp, std::string> save(const QString &path, const StateTree &tree)
{
    PESTD_ASSERT(tree.metadata.generation > 0, "tree.metadata.generation > 0");
    PESTD_ASSERT(tree.metadata.lastSyncTimestamp > 0, "tree.metadata.lastSyncTimestamp > 0");
    PESTD_ASSERT(tree.metadata.version == kTreeVersion);
    if (tree.metadata.userId.isEmpty())
        return pestd::make_unexpected(std::string("Refusing to create .tree without user id"));

    QElapsedTimer timer;
    timer.start();
    // Made whole in memory first: a journal that follows this tree names its checksum.
    auto made = serialized(tree.metadata,
                           [&tree](QDataStream &stream) { return saveBody(tree.root, stream); });
    if (!made)
        return pestd::make_unexpected(made.unwrap_error_as());
    const QByteArray &bytes = made.unwrap_as();
    // The temporary name need not last: the caller's move flushes the folder entry that does.
    if (auto written = writeAndFlush(path, File::Write, bytes); !written)
        return pestd::make_unexpected(std::string(written.unwrap_error_as() == WriteFailure::Open
                                                      ? "Failed to open .tree for writing"
                                                      : "Failed syncing .tree"));

    LOG_DEBUG(lcSynchronizer, " - wrote {} in {}ms", path, timer.elapsed());
    return TreeFileStamp {bytes.size(), checksumOf(bytes)};
}

bool rootStoredForJournal(const RootNode &root)
{
    return !root.hash(Location::Final).isEmpty() && root.isStored();
}

bool entryStoredAsSaved(const EntryNode &entry)
{
    return storedAsSaved(entry)
        && std::all_of(entry.children().begin(), entry.children().end(),
                       [](const auto &child) { return storedAsSaved(*child); });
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
    auto made
        = serialized(tree.metadata, [&](QDataStream &stream) -> pestd::expected<void, std::string> {
              const qint32 entries = qint32(tree.root.childCount(Location::Final));
              if (auto written = streamNodeData(tree.root, entries, stream); !written)
                  return written;
              stream << qint32(changed.size());
              for (const EntryNode *entry : changed) {
                  if (!entry->hash(Location::Final).isEmpty()) {
                      stream << qint8(1);
                      if (auto written = saveEntry(*entry, stream); !written)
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
            stream << QByteArray(kJournalMagic.data(), kJournalMagic.size()) << base.size
                   << base.checksum;
        stream << quint32(payload.size()) << checksumOf(payload);
    }
    bytes += payload;
    const QString path = treeJournalPath(treePath);
    if (journalSize > 0) {
        if (auto appended = writeAndFlush(path, File::Write | File::Append, bytes); !appended)
            return pestd::make_unexpected(journalWriteError(path, appended.unwrap_error_as()));
        return journalSize + bytes.size();
    }
    // A new journal takes the place of any other one whole, so that no record of an older
    // tree's journal stays behind its first one.
    const QString tmpPath = path + QStringLiteral(".tmp");
    if (auto written = writeAndFlush(tmpPath, File::Write, bytes); !written) {
        (void)FileSystem::instance().remove(tmpPath);
        return pestd::make_unexpected(journalWriteError(tmpPath, written.unwrap_error_as()));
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
