// The .tree file: its header, its nodes' records, its load and its save whole. The form a
// tree takes once saved is in state-tree-read-back.cpp, the journal of the batches that
// follow a save in state-tree-journal.cpp.

#include "sync_core/state-tree.h"

#include "crc32c.h"
#include "state-tree-records.h"
#include "sync-log.h"

#include "filesystem/file-system.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QIODevice>

namespace qzsync {

namespace {

// Written as a QByteArray, so the file holds a length before these characters; loadMetadata reads
// it with readBytes, and a failed or empty read simply compares unequal.
constexpr QByteArrayView kMagic = "qZ sync tree";

// QDataStream writes this length for a null array or string, which keeps it apart from an empty
// one of length 0. No bytes follow it.
constexpr quint32 kNullLength = 0xFFFFFFFF;

// The top bit, so the value is negative as a qint32; loadBody tests for it with a sign check.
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
    // A status that none of the cases name still reaches the error text, as its number.
    return std::to_string(int(status));
}

// A length-prefixed field, refused before anything is allocated when it claims more bytes
// than the file holds (the layout is QDataStream's own for QByteArray and QString).
bool readLengthPrefixed(QDataStream &stream, QByteArray &bytes, bool &isNull)
{
    // Both results are reset first, because readBytes hands the array back without looking at the
    // returned bool: after a failure it must be empty.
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
    // Compared as 64-bit values, so a large length cannot turn negative and slip through. With 100
    // bytes left, a claimed 4000000000 is refused here, before the resize below.
    if (device == nullptr || qint64(length) > device->bytesAvailable()) {
        // The status stays set through later reads, which lets readNodeRecord read a run of fields
        // and check once at the end.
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

// Null, failed and empty fields all come back as an empty string; loadMetadata refuses each of
// them alike.
QString readString(QDataStream &stream)
{
    QByteArray bytes;
    bool isNull = false;
    if (!readLengthPrefixed(stream, bytes, isNull) || isNull)
        return {};
    // Each UTF-16 unit takes two bytes, so an odd length cannot be a string.
    if (bytes.size() % 2 != 0) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return {};
    }
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // High byte first, as QDataStream writes by default: 0x20 0xAC becomes 0x20AC. Without the
        // unsigned casts a byte such as 0xAC could be sign-extended and overwrite the high half.
        const auto high = static_cast<unsigned char>(bytes[2 * i]);
        const auto low = static_cast<unsigned char>(bytes[2 * i + 1]);
        text[i] = QChar(char16_t((high << 8) | low));
    }
    return text;
}

bool isReadableHashVersion(qint32 version)
{
    // Shared by the load and by readBackVersion, so that a tree turned in place gets the same
    // versions as one read from the file.
    return version >= 1 && version <= 4;
}

} // namespace

namespace treefile {

QByteArray readBytes(QDataStream &stream)
{
    QByteArray bytes;
    bool isNull = false;
    readLengthPrefixed(stream, bytes, isNull);
    return bytes;
}

// streamNodeData writes the markers whole, and the mask is applied on reading. toReadBackForm uses
// the same function, so a tree kept in memory agrees with its file.
Markers keptMarkers(Markers markers)
{
    return markers & markerBits(Marker::SerializationLoadMask);
}

// The fields come in the order in which streamNodeData writes them. A change to one needs the same
// change in the other, and a version check here if older files are still to load.
pestd::expected<NodeRecord, std::string> readNodeRecord(QDataStream &stream, qint32 version,
                                                        qint64 lastSync)
{
    qint32 hashVersion = 0;
    NodeRecord record;
    qint32 markers = 0;
    qint64 size = 0;
    // A record older than version 6 has no stamp of its own and takes the tree's last sync time;
    // one older than version 5 keeps size 0.
    qint64 stamp = lastSync;
    stream >> hashVersion;
    record.path = readBytes(stream);
    QByteArray hash = readBytes(stream);
    stream >> record.dirFlag >> record.childCount >> markers;
    if (version >= 5)
        stream >> size;
    if (version >= 6)
        stream >> stamp;
    // One check covers every field above. It has to come before the tests on their values, or a
    // cut file would be reported as an empty hash or path.
    if (stream.status() != QDataStream::Ok)
        return pestd::make_unexpected(std::string("read() operation failed"));
    // saveBody and saveEntry skip nodes whose Final hash is empty, so a record without a hash does
    // not come from a save.
    if (hash.isEmpty())
        return pestd::make_unexpected(std::string("empty tree hash read. This is a failure"));
    // Nodes are keyed by their path and never have an empty one; a damaged file must not
    // get as far as making such a node.
    if (record.path.isEmpty())
        return pestd::make_unexpected(std::string("empty tree path read"));
    // An unknown version is replaced and the node kept, whereas an empty hash or path fails the
    // load. The cast further down relies on this range.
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

// Fills the Previous slot alone and leaves the node's other hashes as they are. The markers were
// already masked by readNodeRecord.
void applyRecord(Node &node, const NodeRecord &record)
{
    node.hash(Location::Previous) = record.hash;
    node.setMarkers(record.markers);
    node.setStored(record.markers);
}

} // namespace treefile

namespace {

// Records lie depth first: the root, then each entry directly followed by its files. Nothing
// separates them, so the child counts alone tell where a record belongs. A root with two entries
// of three and one files takes 1 + 4 + 2 = 7 records.
pestd::expected<RootNode, std::string> loadBody(QDataStream &stream, qint32 version,
                                                qint64 lastSync)
{
    RootNode root;
    // saveBody writes nothing when the root has no Final hash, so a header without a body is a
    // valid tree and gives a fresh root.
    if (stream.atEnd())
        return root;
    auto rootRecord = treefile::readNodeRecord(stream, version, lastSync);
    if (!rootRecord)
        return pestd::make_unexpected(rootRecord.unwrap_error_as());
    if (rootRecord->path != ".")
        return pestd::make_unexpected(
            fmt::format("Illegal root path {:?}", rootRecord->path.toStdString()));
    treefile::applyRecord(root, rootRecord.unwrap_as());

    // The count comes from the file but nothing is reserved by it: one that is too high ends in an
    // error at the first record that cannot be read.
    for (qint32 e = 0; e < rootRecord->childCount; ++e) {
        auto entryRecord = treefile::readNodeRecord(stream, version, lastSync);
        if (!entryRecord)
            return pestd::make_unexpected(entryRecord.unwrap_error_as());
        const entry::Id id(QByteArrayView(entryRecord->path));
        if (entryRecord->childCount == 0)
            LOG_WARNING(lcSynchronizer, "Entry {:?} without children !", id.toStdString());
        EntryNode &entry = root.getOrCreateEntry(id);
        // streamNodeData sets the flag only for a count above 0, so an entry saved without files
        // raises both warnings and is still loaded.
        if (entryRecord->dirFlag >= 0)
            LOG_WARNING(lcSynchronizer, "Entry {:?} without dir flag!", id.toStdString());
        treefile::applyRecord(entry, entryRecord.unwrap_as());

        for (qint32 f = 0; f < entryRecord->childCount; ++f) {
            auto fileRecord = treefile::readNodeRecord(stream, version, lastSync);
            if (!fileRecord)
                return pestd::make_unexpected(fileRecord.unwrap_error_as());
            // The tree is two levels deep below the root. Records under a file would otherwise be
            // taken for the next files or entries.
            if (fileRecord->childCount != 0) {
                return pestd::make_unexpected(
                    fmt::format("File {:?} has children", fileRecord->path.toStdString()));
            }
            treefile::applyRecord(entry.getOrCreateChild(fileRecord->path), fileRecord.unwrap_as());
        }
    }
    return root;
}

} // namespace

// Without an expected user id any non-empty id is accepted; an expected one must match, and an
// empty expected one is refused. These checks apply to version 8 alone: for an older tree userId
// keeps its default, and save refuses an empty one.
pestd::expected<TreeMetadata, std::string>
loadMetadata(qint64 lastSyncDefault, const std::optional<QString> &expectedUserId,
             QDataStream &stream)
{
    if (treefile::readBytes(stream) != kMagic)
        return pestd::make_unexpected(std::string("Failed to parse local tree header"));
    TreeMetadata metadata;
    // Stays in place for version 3, whose header has no timestamp; load passes the file's
    // modification time.
    metadata.lastSyncTimestamp = lastSyncDefault;
    stream >> metadata.version;
    if (metadata.version < 3 || metadata.version > 8)
        return pestd::make_unexpected(fmt::format("Unsupported tree version {}", metadata.version));
    if (metadata.version >= 4)
        stream >> metadata.lastSyncTimestamp;
    stream >> metadata.generation;
    // A header cut short before this field leaves 0 as well, so it is refused here without a look
    // at the stream's status.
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

// The header is read first because its version decides which fields each record has, then the
// body, and last the journal is applied on top of the finished tree. An error in any step fails
// the whole load.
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
    // The buffer reads from bytes without a copy, so the array must stay alive and unchanged while
    // the stream is in use. applyJournal needs the same bytes to tell whether the journal belongs
    // to this tree.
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
    if (auto journal = treefile::applyJournal(path, bytes, tree, expectedUserId); !journal)
        return pestd::make_unexpected(journal.unwrap_error_as());

    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    LOG_DEBUG(lcSynchronizer, " - read {:?} in {:.9f}s (success)", path.toStdString(), seconds);
    return tree;
}

// Every field is written whatever metadata.version says, while loadMetadata expects the timestamp
// from version 4 and the user id at version 8. The metadata must therefore already carry the
// version that save asserts.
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

// A missing version is written as the one readBackVersion gives for it. A version outside the
// readable range is written as it is and replaced on load.
int getNodeVersion(const Node &node)
{
    const auto &version = node.hash(Location::Final).version();
    if (version)
        return static_cast<int>(*version);
    LOG_WARNING(lcSynchronizer, "Unset final hash for path {}. Forcing to {}", node.path(),
                SchemaVersion::hashOfHashesV3);
    return static_cast<int>(SchemaVersion::hashOfHashesV3);
}

namespace treefile {

// The hash that a node's Final hash reads back as from the file, in the version the file
// gives it.
SchemaVersion readBackVersion(const std::optional<SchemaVersion> &version)
{
    // Joins two steps of the way through the file: getNodeVersion's default for a missing version
    // and readNodeRecord's replacement of an unreadable one. Version 2 stays 2, while 5 becomes
    // hashOfHashesV3.
    const qint32 stored = version ? static_cast<qint32>(*version)
                                  : static_cast<qint32>(SchemaVersion::hashOfHashesV3);
    return isReadableHashVersion(stored) ? static_cast<SchemaVersion>(stored)
                                         : SchemaVersion::hashOfHashesV3;
}

} // namespace treefile

pestd::expected<void, std::string> streamNodeData(const Node &node, qint32 childCount,
                                                  QDataStream &stream)
{
    const NodeHash &final = node.hash(Location::Final);
    // Written as the array it was read as: null, empty or not, the same bytes on the file.
    const QByteArrayView bytes = final.bytes();
    // The widths matter as much as the order, hence the qint32 casts, since readNodeRecord reads
    // fixed sizes. An entry with two files gets the flag and 2, a file 0 and 0. fromRawData does
    // not copy, so the node's hash must not change before the write is done.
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

// Must skip the same children as saveEntry. With three files, one of them without a Final hash,
// the count is 2 and two records follow; a count of 3 would make the load take the next entry for
// a file.
qint32 filesWithFinalHash(const EntryNode &entry)
{
    qint32 count = 0;
    for (const auto &child : entry.children())
        count += child->hash(Location::Final).isEmpty() ? 0 : 1;
    return count;
}

} // namespace

namespace treefile {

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

// Starts from 0 as TreeFileWriter does, so the checksum of a file's bytes taken at once equals the
// one gathered piece by piece during its save.
quint32 checksumOf(QByteArrayView bytes)
{
    return crc32c::Extend(0, bytes.data(), std::size_t(bytes.size()));
}

// Writes the bytes to the file and flushes them to stable storage.
pestd::expected<void, WriteFailure> writeAndFlush(const QString &path, File::OpenMode mode,
                                                  const QByteArray &bytes)
{
    FileSystem &fs = FileSystem::instance();
    std::unique_ptr<File> file = fs.openFile(path);
    if (!file || !file->open(mode))
        return pestd::make_unexpected(WriteFailure::Open);
    // A short write counts as a failure. The order matters: flush hands the data to the system
    // before sync asks for it to reach the storage. After a Write failure the file may hold part
    // of the bytes, whereas after Open none of them were written.
    if (file->write(std::span<const char>(bytes.constData(), std::size_t(bytes.size())))
            != bytes.size()
        || !file->flush() || !fs.sync(path, FileSystem::SyncScope::Contents))
        return pestd::make_unexpected(WriteFailure::Write);
    return {};
}

} // namespace treefile

namespace {

// Hands what a stream writes to the file in pieces of a bounded size, and keeps the size and
// the checksum of all of it, which a journal that follows the tree names. The tree of a large
// library made whole in memory before its write cost the peak of a download as much again
// as the file's size.
class TreeFileWriter : public QIODevice
{
public:
    // The size at which a piece goes out, not a strict maximum: 65000 bytes held and 1000 more
    // make one write of 66000.
    static constexpr std::size_t kPiece = 64 * 1024;

    // Keeps a reference, so the file must be open already and outlive the writer. The device opens
    // itself here, ready for a QDataStream.
    explicit TreeFileWriter(File &file) : m_file(file)
    {
        m_piece.reserve(kPiece);
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Writes what is left of the last piece; false when any write fell short.
    bool finish() { return writePiece(); }
    bool failed() const { return m_failed; }
    // Counts bytes as they are accepted, including those still waiting in the piece, so it
    // describes the file only once finish has returned true.
    TreeFileStamp stamp() const { return {m_size, m_checksum}; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // After a failed write everything further is refused. The stream then reports WriteFailed,
        // and the status check after the header or a node ends the save early.
        if (m_failed)
            return -1;
        m_checksum = crc32c::Extend(m_checksum, data, std::size_t(size));
        m_size += size;
        m_piece.insert(m_piece.end(), data, data + size);
        if (m_piece.size() >= kPiece && !writePiece())
            return -1;
        return size;
    }

private:
    bool writePiece()
    {
        // A failure is kept for good: later calls write nothing and return false. An empty piece
        // is not written, so finish right after a full piece just reports the state so far.
        if (!m_failed && !m_piece.empty())
            m_failed = m_file.write(m_piece) != qint64(m_piece.size());
        m_piece.clear();
        return !m_failed;
    }

    File &m_file;
    std::vector<char> m_piece;
    qint64 m_size = 0;
    quint32 m_checksum = 0;
    bool m_failed = false;
};

// Only nodes with a Final hash are written, and the child counts count exactly those.
pestd::expected<void, std::string> saveBody(const RootNode &root, QDataStream &stream)
{
    if (root.hash(Location::Final).isEmpty())
        return {};
    // The count must equal the number of entries that pass the test in the loop below, as loadBody
    // reads exactly that many.
    if (auto written = streamNodeData(root, qint32(root.childCount(Location::Final)), stream);
        !written)
        return written;
    for (const auto &entry : root.entries()) {
        if (entry->hash(Location::Final).isEmpty())
            continue;
        if (auto written = treefile::saveEntry(*entry, stream); !written)
            return written;
    }
    return {};
}

} // namespace

pestd::expected<TreeFileStamp, std::string> save(const QString &path, const StateTree &tree)
{
    // loadMetadata refuses a generation of 0, so such a tree could not be loaded again.
    PESTD_ASSERT(tree.metadata.generation > 0, "tree.metadata.generation > 0");
    PESTD_ASSERT(tree.metadata.lastSyncTimestamp > 0, "tree.metadata.lastSyncTimestamp > 0");
    PESTD_ASSERT(tree.metadata.version == kTreeVersion);
    // Checked before the file is opened for writing, so a refusal leaves whatever is at the path
    // untouched.
    if (tree.metadata.userId.isEmpty())
        return pestd::make_unexpected(std::string("Refusing to create .tree without user id"));

    QElapsedTimer timer;
    timer.start();
    FileSystem &fs = FileSystem::instance();
    std::unique_ptr<File> file = fs.openFile(path);
    if (!file || !file->open(File::Write))
        return pestd::make_unexpected(std::string("Failed to open .tree for writing"));
    // Takes the stream's many small writes and gathers them. Its last piece reaches the file only
    // through finish, which must come before the flush and the sync.
    TreeFileWriter writer(*file);
    QDataStream stream(&writer);
    auto written = saveHeader(tree.metadata, stream);
    if (written)
        written = saveBody(tree.root, stream);
    // The temporary name need not last: the caller's move flushes the folder entry that does.
    if (!writer.finish() || !file->flush() || !fs.sync(path, FileSystem::SyncScope::Contents))
        return pestd::make_unexpected(std::string("Failed syncing .tree"));
    // A write that the file refused has already been reported above, because finish returns false
    // after it. On any error the file may be incomplete, and the caller must not put it in place
    // of the old tree.
    if (!written)
        return pestd::make_unexpected(written.unwrap_error_as());
    LOG_DEBUG(lcSynchronizer, " - wrote {} in {}ms", path, timer.elapsed());
    return writer.stamp();
}

} // namespace qzsync
