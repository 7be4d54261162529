#pragma once

// What the parts of the .tree file share: the fields and records its load reads, which its
// journal reads as well, and the writing of records and files, which the journal uses too.
// Only the sync engine's tree file uses these.

#include "sync_core/state-tree.h"

#include "filesystem/file.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>

#include <optional>
#include <string>

namespace qzsync::treefile {

QByteArray readBytes(QDataStream &stream);
// The markers that the file keeps of a node.
Markers keptMarkers(Markers markers);
// The hash that a node's Final hash reads back as from the file, in the version the file
// gives it.
SchemaVersion readBackVersion(const std::optional<SchemaVersion> &version);

struct NodeRecord
{
    QByteArray path;
    NodeHash hash;
    qint32 dirFlag = 0;
    qint32 childCount = 0;
    Markers markers = 0;
};

pestd::expected<NodeRecord, std::string> readNodeRecord(QDataStream &stream, qint32 version,
                                                        qint64 lastSync);
void applyRecord(Node &node, const NodeRecord &record);

// An entry and its files with a Final hash.
pestd::expected<void, std::string> saveEntry(const EntryNode &entry, QDataStream &stream);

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

quint32 checksumOf(QByteArrayView bytes);

enum class WriteFailure { Open, Write };

// Writes the bytes to the file and flushes them to stable storage.
pestd::expected<void, WriteFailure> writeAndFlush(const QString &path, File::OpenMode mode,
                                                  const QByteArray &bytes);

// The records of the journal that follow the tree whose bytes are given, applied in order;
// a journal of another tree is left out whole, and a record cut short by a crash ends the
// reading. A whole record that does not read is a damaged tree.
pestd::expected<void, std::string> applyJournal(const QString &treePath,
                                                const QByteArray &treeBytes, StateTree &tree,
                                                const std::optional<QString> &expectedUserId);

} // namespace qzsync::treefile
