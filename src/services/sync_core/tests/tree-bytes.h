#pragma once

// Writes .tree files byte by byte, independently of QDataStream, so that the reader is
// checked against the format rather than against its own writer.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace synctest {

class TreeBytes
{
public:
    TreeBytes() = default;
    explicit TreeBytes(QByteArray start) : m_bytes(std::move(start)) { }

    TreeBytes &u32(std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            m_bytes.append(char((value >> shift) & 0xFF));
        return *this;
    }
    TreeBytes &i32(std::int32_t value) { return u32(std::uint32_t(value)); }
    TreeBytes &i64(std::int64_t value)
    {
        u32(std::uint32_t(std::uint64_t(value) >> 32));
        return u32(std::uint32_t(std::uint64_t(value) & 0xFFFFFFFF));
    }
    TreeBytes &bytes(const QByteArray &value)
    {
        u32(std::uint32_t(value.size()));
        m_bytes.append(value);
        return *this;
    }
    TreeBytes &string(const QString &value)
    {
        u32(std::uint32_t(value.size() * 2));
        for (QChar c : value) {
            m_bytes.append(char(c.unicode() >> 8));
            m_bytes.append(char(c.unicode() & 0xFF));
        }
        return *this;
    }
    TreeBytes &raw(const QByteArray &value)
    {
        m_bytes.append(value);
        return *this;
    }

    // The header of the version: the last sync time from 4, the user id in 8.
    TreeBytes &header(int version, std::int64_t lastSync, std::int64_t generation,
                      const QString &userId)
    {
        bytes("qZ sync tree").i32(version);
        if (version >= 4)
            i64(lastSync);
        i64(generation);
        if (version >= 8)
            string(userId);
        return *this;
    }

    // One node record in the version's layout.
    TreeBytes &node(int version, std::int32_t hashVersion, const QByteArray &path,
                    const QByteArray &hash, std::int32_t childCount, std::uint32_t markers,
                    std::int64_t size, std::int64_t stamp, bool dirFlag)
    {
        i32(hashVersion).bytes(path).bytes(hash);
        u32(dirFlag ? 0x80000000u : 0).i32(childCount).u32(markers);
        if (version >= 5)
            i64(size);
        if (version >= 6)
            i64(stamp);
        return *this;
    }

    const QByteArray &data() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

} // namespace synctest
