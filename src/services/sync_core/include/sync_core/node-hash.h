#pragma once

// The content hash of a sync node at one location, and the two small enumerations that
// select a node's hash slot and the schema version a hash was made in.

#include "shared/enum-format.h"
#include "shared/enum-names.h"
#include "sync_core/sync-enum.h"

#include <QByteArray>

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>

namespace qzsync {

#define QZ_SYNC_LOCATION_LIST(X) X(Previous, 0) X(Local, 1) X(Server, 2) X(Final, 3)
enum class Location : std::int32_t { QZ_SYNC_LOCATION_LIST(QZ_SYNC_ENUMERATOR) };
QZ_ENUM_NAMES(Location, QZ_SYNC_LOCATION_LIST)

// 3: a parent's hash is the hash over its children's hashes; 4: the hash of its schema text.
#define QZ_SYNC_SCHEMA_VERSION_LIST(X)                                                             \
    X(obsoleteSchemaV1, 1) X(obsoleteSchemaV2, 2) X(hashOfHashesV3, 3) X(hashOfSchemaV4, 4)
enum class SchemaVersion : std::int32_t { QZ_SYNC_SCHEMA_VERSION_LIST(QZ_SYNC_ENUMERATOR) };
QZ_ENUM_NAMES(SchemaVersion, QZ_SYNC_SCHEMA_VERSION_LIST)

class NodeHash
{
public:
    NodeHash() = default;
    NodeHash(QByteArray bytes, qint64 size, qint64 stamp,
             std::optional<SchemaVersion> version = std::nullopt)
        : m_bytes(std::move(bytes)), m_size(size), m_stamp(stamp), m_version(version)
    { }

    NodeHash(const NodeHash &) = default;
    NodeHash(NodeHash &&) noexcept = default;
    NodeHash &operator=(NodeHash &&) noexcept = default;
    // A slot given the bytes it holds already keeps them: most copies a batch makes of a hash
    // go to a slot that holds its one shared copy (a document unchanged since the batch before
    // takes the same hash from one slot to the next in every batch), and the copy would count
    // on the bytes' block twice, a block that in a walk over a large tree is mostly not in the
    // cache.
    NodeHash &operator=(const NodeHash &other)
    {
        if (!sharesStorage(m_bytes, other.m_bytes))
            m_bytes = other.m_bytes;
        m_size = other.m_size;
        m_stamp = other.m_stamp;
        m_version = other.m_version;
        return *this;
    }

    QByteArray &bytes() { return m_bytes; }
    const QByteArray &bytes() const { return m_bytes; }
    void setBytes(QByteArray bytes) { m_bytes = std::move(bytes); }
    bool isEmpty() const { return m_bytes.isEmpty(); }

    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }
    qint64 stamp() const { return m_stamp; }
    void setStamp(qint64 stamp) { m_stamp = stamp; }

    const std::optional<SchemaVersion> &version() const { return m_version; }
    void setVersion(SchemaVersion version) { m_version = version; }
    // Versions 1, 2 and an unset one all count as 3.
    SchemaVersion schemaVersion() const;

    QByteArray toHex() const { return m_bytes.toHex(); }
    // The version stays: a cleared slot is still made in the same scheme.
    void clear();

    // Only the bytes take part: size, stamp and version describe how the hash was made. Most
    // slots compared hold one shared copy of the same bytes (a Server hash taken from the
    // Previous one, a Local one from either): those are equal without reading the bytes, which
    // in a walk over a large tree are mostly not in the cache.
    friend bool operator==(const NodeHash &a, const NodeHash &b)
    {
        return sameBytes(a.m_bytes, b.m_bytes);
    }
    static bool sameBytes(const QByteArray &a, const QByteArray &b)
    {
        return sharesStorage(a, b) || a == b;
    }

private:
    // One copy of the same bytes, or both null: the array's own pointer, which tells a null
    // array from an empty one (whose constData is the same).
    static bool sharesStorage(const QByteArray &a, const QByteArray &b)
    {
        // data_ptr gives the array's own pointer without touching the bytes; it has no const
        // form in this Qt.
        return const_cast<QByteArray &>(a).data_ptr().data()
            == const_cast<QByteArray &>(b).data_ptr().data()
            && a.size() == b.size();
    }

    QByteArray m_bytes;
    qint64 m_size = 0;
    qint64 m_stamp = 0;
    std::optional<SchemaVersion> m_version;
};

// "Hash(v<version>, <size> byte(s), @<stamp>)=<hex>"
std::string format_as(const NodeHash &hash);

} // namespace qzsync

template<>
struct fmt::formatter<qzsync::NodeHash> : fmt::formatter<fmt::string_view>
{
    auto format(const qzsync::NodeHash &hash, format_context &context) const
    {
        const std::string text = qzsync::format_as(hash);
        return fmt::formatter<fmt::string_view>::format(text, context);
    }
};
