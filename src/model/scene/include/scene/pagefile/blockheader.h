#pragma once

// The block container of a version-6 page file: after the text header, blocks follow one
// another to the end of the file with no count, index or trailer. Each block is an 8-byte
// header (payload length, extra header length, minVersion, version, tag), E opaque extra
// header bytes and the payload.
//
// Whether a reader decodes a block depends on the highest payload version it knows for the
// block's tag (S): a block is decodable when S >= version, or when S != 0 and
// S >= minVersion. A block that is not decodable is kept raw when its minVersion is 0 (it is
// optional) and makes the whole file unreadable otherwise.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

enum class BlockTag : std::uint8_t {
    Conversion = 0,
    SceneTreeMove = 1,
    SceneTreeNode = 2,
    CrdtGlyphItem = 3,
    CrdtGroupItem = 4,
    CrdtLineItem = 5,
    CrdtTextItem = 6,
    RootText = 7,
    CrdtTombstoneItem = 8,
    Uuid2Index = 9,
    PageStats = 10,
    Array = 11,
    MigrationInfo = 12,
    SceneInfo = 13,
    SceneImagesTable = 14,
    CrdtImageItem = 15,
};

constexpr std::uint8_t blockTagValue(BlockTag tag)
{
    return static_cast<std::uint8_t>(tag);
}

// The header's 8 bytes as they lie in the file, read little-endian.
constexpr std::uint64_t makeBlockHeader(std::uint8_t tag, std::uint8_t version,
                                        std::uint8_t minVersion, std::uint8_t extraHeaderLength,
                                        std::uint32_t payloadLength)
{
    return std::uint64_t(payloadLength) | (std::uint64_t(extraHeaderLength) << 32)
        | (std::uint64_t(minVersion) << 40) | (std::uint64_t(version) << 48)
        | (std::uint64_t(tag) << 56);
}

class BlockHeader
{
public:
    static constexpr std::uint32_t fixedSize = 8;

    BlockHeader() = default;
    // The extra header vector starts empty, whatever extraHeaderLength says.
    BlockHeader(std::uint8_t tag, std::uint8_t version, std::uint8_t minVersion,
                std::uint8_t extraHeaderLength, std::uint32_t payloadLength)
        : m_header(makeBlockHeader(tag, version, minVersion, extraHeaderLength, payloadLength))
    { }

    std::uint64_t header() const { return m_header; }
    void setHeader(std::uint64_t header) { m_header = header; }

    std::uint32_t payloadLength() const { return static_cast<std::uint32_t>(m_header); }
    std::uint8_t extraHeaderLength() const { return byteAt(4); }
    std::uint8_t minVersion() const { return byteAt(5); }
    std::uint8_t version() const { return byteAt(6); }
    std::uint8_t tag() const { return byteAt(7); }

    const std::vector<std::uint8_t> &extraHeader() const { return m_extraHeader; }
    std::vector<std::uint8_t> &extraHeader() { return m_extraHeader; }

    std::uint32_t blockHeaderSize() const
    {
        return fixedSize + static_cast<std::uint32_t>(m_extraHeader.size());
    }

    // The 8 packed bytes, least significant first.
    void headerBytes(char (&bytes)[fixedSize]) const
    {
        for (std::uint32_t i = 0; i < fixedSize; ++i)
            bytes[i] = static_cast<char>(byteAt(i));
    }

private:
    std::uint8_t byteAt(std::uint32_t i) const
    {
        return static_cast<std::uint8_t>(m_header >> (8 * i));
    }

    std::uint64_t m_header = 0;
    std::vector<std::uint8_t> m_extraHeader;
};

// The tag's name in logs and in the JSON mirror; the decimal number for a tag above 15.
QString blockTagName(std::uint8_t tag);
// The names of tags 0 to 15, by tag: the JSON mirror's keys of its top-level values.
std::span<const char *const> blockTagNames();

// The highest payload version of the tag that this program decodes; 0 for tags it has no
// payload for.
std::uint8_t supportedBlockVersion(std::uint8_t tag);

enum class BlockDisposition : std::uint8_t {
    // May be decoded; a reader without a decoder for the tag keeps it raw.
    Decodable,
    // Optional and not understood: kept raw and written back unchanged.
    KeepRaw,
    // Needs a newer program: the whole file is refused.
    Refused,
};

BlockDisposition blockDisposition(std::uint8_t supported, std::uint8_t version,
                                  std::uint8_t minVersion);
inline BlockDisposition blockDisposition(const BlockHeader &header)
{
    return blockDisposition(supportedBlockVersion(header.tag()), header.version(),
                            header.minVersion());
}

// The warning of a refused block, on the page file category; position is the file offset
// at which the block starts.
void warnBlockVersionRefused(std::uint8_t supported, std::uint8_t minVersion, std::uint8_t tag,
                             qint64 position);

// The item block tag for a scene item kind (1 glyph range, 2 group, 3 line, 6 tombstone,
// 7 image). Any other kind throws std::runtime_error "Unhandled SceneItem type (<kind>)",
// which the writer turns into a failed write.
std::uint8_t itemBlockTag(int itemType);

namespace scenefile::detail {
void warnShortBlockHeader(std::int64_t count);
void warnShortExtraHeader(std::int64_t count, std::uint8_t expected);
} // namespace scenefile::detail

// Reads one block header from a reader over the file: 8 bytes and then the extra header.
// Returns the number of bytes consumed (8 + E), 0 when the file ends where the header would
// start, -1 when it ends inside the header (logged).
template<typename Reader>
int readBlockHeader(Reader &reader, BlockHeader &header)
{
    char bytes[BlockHeader::fixedSize];
    const std::int64_t count = reader.read(bytes, BlockHeader::fixedSize);
    if (count == 0)
        return 0;
    if (count != BlockHeader::fixedSize) {
        scenefile::detail::warnShortBlockHeader(count);
        return -1;
    }
    std::uint64_t packed = 0;
    for (std::uint32_t i = 0; i < BlockHeader::fixedSize; ++i)
        packed |= std::uint64_t(static_cast<std::uint8_t>(bytes[i])) << (8 * i);
    header.setHeader(packed);

    const std::uint8_t extraLength = header.extraHeaderLength();
    std::vector<std::uint8_t> &extra = header.extraHeader();
    extra.resize(extraLength);
    if (extraLength != 0) {
        const std::int64_t extraCount
            = reader.read(reinterpret_cast<char *>(extra.data()), extraLength);
        if (extraCount != extraLength) {
            scenefile::detail::warnShortExtraHeader(extraCount, extraLength);
            return -1;
        }
    }
    return static_cast<int>(BlockHeader::fixedSize + extraLength);
}
