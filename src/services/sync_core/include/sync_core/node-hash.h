#pragma once

// The content hash of a sync node at one location, and the two small enumerations that
// select a node's hash slot and the schema version a hash was made in.

#include "shared/enum-format.h"
#include "shared/enum-names.h"
#include "sync_core/sync-enum.h"

#include "sync_core/hash.h"

#include <QByteArray>
#include <QByteArrayView>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <new>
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
    NodeHash(QByteArrayView bytes, qint64 size, qint64 stamp,
             std::optional<SchemaVersion> version = std::nullopt)
        : m_size(size), m_stamp(stamp)
    {
        setVersionSlot(version);
        placeBytes(bytes);
    }
    NodeHash(const Hash &hash, qint64 size, qint64 stamp,
             std::optional<SchemaVersion> version = std::nullopt)
        : m_kind(Kind::Digest), m_size(size), m_stamp(stamp)
    {
        static_assert(Hash::size == kDigestBytes);
        setVersionSlot(version);
        std::memcpy(m_data.data(), hash.bytes().data(), kDigestBytes);
    }

    // Only a hash of a length no digest has takes the way out of line: every walk over the
    // library copies hashes, and the copy of a digest is a handful of moves.
    NodeHash(const NodeHash &other)
    {
        if (other.m_kind == Kind::Other) [[unlikely]]
            assignHeld(other);
        else
            copyPlain(other);
    }
    NodeHash(NodeHash &&other) noexcept
    {
        if (other.m_kind == Kind::Other) [[unlikely]]
            moveHeld(other);
        else
            copyPlain(other);
    }
    NodeHash &operator=(const NodeHash &other)
    {
        if (m_kind == Kind::Other || other.m_kind == Kind::Other) [[unlikely]]
            return assignHeld(other);
        copyPlain(other);
        return *this;
    }
    NodeHash &operator=(NodeHash &&other) noexcept
    {
        if (m_kind == Kind::Other || other.m_kind == Kind::Other) [[unlikely]]
            return moveHeld(other);
        copyPlain(other);
        return *this;
    }
    ~NodeHash()
    {
        if (m_kind == Kind::Other) [[unlikely]]
            dropHeldBytes();
    }

    // A view of the slot's own bytes: it lasts as long as the slot holds them. A null view for
    // a slot never given bytes or cleared, as a null QByteArray.
    QByteArrayView bytes() const &
    {
        switch (m_kind) {
        case Kind::Null:
            return {};
        case Kind::Empty:
            return QByteArrayView(m_data.data(), 0);
        case Kind::Digest:
            return QByteArrayView(m_data.data(), kDigestBytes);
        case Kind::Other:
            break;
        }
        return *heldBytes();
    }
    // A hash about to go away gives a copy: a view of it would outlive it.
    QByteArray bytes() const && { return toByteArray(); }
    QByteArray toByteArray() const { return bytes().toByteArray(); }
    void setBytes(QByteArrayView bytes) { assignBytes(bytes); }
    bool isEmpty() const { return m_kind == Kind::Null || m_kind == Kind::Empty; }

    qint64 size() const { return m_size; }
    void setSize(qint64 size) { m_size = size; }
    qint64 stamp() const { return m_stamp; }
    void setStamp(qint64 stamp) { m_stamp = stamp; }

    std::optional<SchemaVersion> version() const
    {
        return m_hasVersion ? std::optional<SchemaVersion>(m_version) : std::nullopt;
    }
    void setVersion(SchemaVersion version) { setVersionSlot(version); }
    // Versions 1, 2 and an unset one all count as 3.
    SchemaVersion schemaVersion() const;

    QByteArray toHex() const;
    // The version stays: a cleared slot is still made in the same scheme.
    void clear();

    // Only the bytes take part: size, stamp and version describe how the hash was made.
    friend bool operator==(const NodeHash &a, const NodeHash &b)
    {
        if (a.m_kind == Kind::Digest && b.m_kind == Kind::Digest)
            return a.m_data == b.m_data;
        return a.bytes() == b.bytes();
    }
    // Every field alike, the null bytes of an unset slot too: the slot as another node holds it.
    static bool identical(const NodeHash &a, const NodeHash &b)
    {
        return a == b && a.version() == b.version() && a.size() == b.size()
            && a.stamp() == b.stamp() && a.bytes().isNull() == b.bytes().isNull();
    }
    static bool sameBytes(QByteArrayView a, QByteArrayView b)
    {
        if (a.size() != b.size())
            return false;
        return a.size() == kDigestBytes ? std::memcmp(a.data(), b.data(), kDigestBytes) == 0
                                        : a == b;
    }

private:
    static constexpr qsizetype kDigestBytes = 32;
    // A digest's bytes are held in the slot itself: a batch copies, compares and clears the
    // hashes of every node of the library several times, and bytes in a block of their own,
    // mostly not in the cache in a large library, cost a miss (and a count on the block) each
    // time. Other lengths come only from outside (a damaged tree file) and are kept as they
    // came, in an array built in the same room.
    enum class Kind : std::uint8_t { Null, Empty, Digest, Other };
    static_assert(sizeof(QByteArray) <= kDigestBytes && alignof(QByteArray) <= 8);

    QByteArray *heldBytes() { return std::launder(reinterpret_cast<QByteArray *>(m_data.data())); }
    const QByteArray *heldBytes() const
    {
        return std::launder(reinterpret_cast<const QByteArray *>(m_data.data()));
    }
    void copyPlain(const NodeHash &other)
    {
        m_data = other.m_data;
        m_kind = other.m_kind;
        takeDescription(other);
    }
    NodeHash &assignHeld(const NodeHash &other);
    NodeHash &moveHeld(NodeHash &other);
    void dropHeldBytes()
    {
        if (m_kind == Kind::Other)
            heldBytes()->~QByteArray();
        m_kind = Kind::Null;
    }
    // Into a slot that holds no array.
    void placeBytes(QByteArrayView bytes)
    {
        if (bytes.isNull()) {
            m_kind = Kind::Null;
        } else if (bytes.isEmpty()) {
            m_kind = Kind::Empty;
        } else if (bytes.size() == kDigestBytes) {
            std::memcpy(m_data.data(), bytes.data(), kDigestBytes);
            m_kind = Kind::Digest;
        } else {
            new (m_data.data()) QByteArray(bytes.toByteArray());
            m_kind = Kind::Other;
        }
    }
    void assignBytes(QByteArrayView bytes)
    {
        if (m_kind == Kind::Other) {
            // The view may be of this very array.
            QByteArray kept = std::move(*heldBytes());
            dropHeldBytes();
            placeBytes(bytes);
            return;
        }
        placeBytes(bytes);
    }
    void takeDescription(const NodeHash &other)
    {
        m_size = other.m_size;
        m_stamp = other.m_stamp;
        m_version = other.m_version;
        m_hasVersion = other.m_hasVersion;
    }
    void setVersionSlot(std::optional<SchemaVersion> version)
    {
        m_hasVersion = version.has_value();
        m_version = version.value_or(SchemaVersion {});
    }

    alignas(QByteArray) std::array<char, kDigestBytes> m_data {};
    Kind m_kind = Kind::Null;
    bool m_hasVersion = false;
    SchemaVersion m_version {};
    qint64 m_size = 0;
    qint64 m_stamp = 0;
};

static_assert(sizeof(NodeHash) == 56);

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
