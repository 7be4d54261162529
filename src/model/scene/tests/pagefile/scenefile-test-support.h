#pragma once

// Page files built byte by byte for the reader tests, and the reader and writer run over
// memory.

#include "serialization/tagged-test-support.h"

#include "scene/model/scene.h"
#include "scene/pagefile/blockheader.h"
#include "scene/pagefile/pagefile-header.h"
#include "scene/pagefile/scenefile.h"

#include "crdt/uuid.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <initializer_list>
#include <memory>

namespace scenefiletest {

using taggedtest::bytes;

// One block: the 8 header bytes, the extra header, the payload. The length field says
// payload.size() unless claimedLength is given.
inline QByteArray block(std::uint8_t tag, std::uint8_t version, std::uint8_t minVersion,
                        const QByteArray &payload, const QByteArray &extra = {},
                        std::int64_t claimedLength = -1)
{
    const auto length
        = static_cast<std::uint32_t>(claimedLength < 0 ? payload.size() : claimedLength);
    const BlockHeader header(tag, version, minVersion, static_cast<std::uint8_t>(extra.size()),
                             length);
    char fixed[BlockHeader::fixedSize];
    header.headerBytes(fixed);
    return QByteArray(fixed, BlockHeader::fixedSize) + extra + payload;
}

inline QByteArray authorEntry(const crdt::Uuid &uuid, std::uint16_t index)
{
    QByteArray entry = bytes({0x0C, 19, 0, 0, 0, 16});
    entry.append(reinterpret_cast<const char *>(uuid.bytes().data()), 16);
    entry.append(static_cast<char>(index & 0xff));
    entry.append(static_cast<char>(index >> 8));
    return entry;
}

// Tag 9 with the given entries.
inline QByteArray authorBlock(std::initializer_list<std::pair<crdt::Uuid, std::uint16_t>> entries)
{
    QByteArray payload(1, static_cast<char>(entries.size()));
    for (const auto &entry : entries)
        payload += authorEntry(entry.first, entry.second);
    return block(9, 1, 1, payload);
}

// Tag 0: migration id author:counter (both below 128), device byte, legacy flag.
inline QByteArray conversionBlock(int author = 1, int counter = 1, int device = 0, int legacy = 1)
{
    return block(0, 1, 1, bytes({0x1F, author, counter, 0x21, device, 0x31, legacy}));
}

inline const crdt::Uuid kFileAuthor
    = crdt::Uuid::fromString("f0000000-0000-4000-8000-00000000000a");
inline const crdt::Uuid kOtherAuthor
    = crdt::Uuid::fromString("f0000000-0000-4000-8000-00000000000b");

// The head every test file starts with: kFileAuthor as index 1, a first conversion by it.
inline QByteArray head()
{
    return authorBlock({{kFileAuthor, 1}}) + conversionBlock();
}

// The text header is not part of any test's bytes.
inline constexpr qint64 kBodyStart = 43;

// A version-6 file holding body, standing behind its text header as the page loader leaves
// it.
inline SceneFile::FileHandle memoryHandle(const QByteArray &body,
                                          const QString &name = QStringLiteral("page.qz"))
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->setData(scenefile::versionHeader(6) + body);
    buffer->open(QIODevice::ReadOnly);
    buffer->seek(kBodyStart);
    return {buffer, name};
}

inline SceneFile::ReadResult readBody(const QByteArray &body, Scene &scene,
                                      std::uint32_t maxPayload = SceneFile::defaultMaxPayloadLength)
{
    return SceneFile::readFile(memoryHandle(body), &scene, 6, SceneFile::defaultBlockBufferSize,
                               maxPayload);
}

// What the writer appends behind the text header; empty when the write fails.
inline QByteArray writeBody(const Scene &scene,
                            std::uint32_t capacity = SceneFile::defaultBlockBufferSize,
                            std::uint32_t rootTextLimit = SceneFile::defaultMaxPayloadLength,
                            bool *ok = nullptr)
{
    auto buffer = std::make_shared<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    const bool written = SceneFile::writeV6Blocks({buffer, QStringLiteral("page.qz")}, &scene,
                                                  capacity, rootTextLimit, false);
    if (ok)
        *ok = written;
    return written ? buffer->data() : QByteArray();
}

struct BlockSummary
{
    int tag;
    int version;
    int minVersion;
    QByteArray payload;
};

// The blocks of a body in order; stops at a header that does not fit.
inline std::vector<BlockSummary> splitBlocks(const QByteArray &body)
{
    std::vector<BlockSummary> blocks;
    qsizetype at = 0;
    while (at + 8 <= body.size()) {
        const auto *p = reinterpret_cast<const unsigned char *>(body.constData() + at);
        const std::uint32_t length
            = p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
        const int extra = p[4];
        if (at + 8 + extra + length > body.size())
            break;
        blocks.push_back({p[7], p[6], p[5], body.mid(at + 8 + extra, length)});
        at += 8 + extra + length;
    }
    return blocks;
}

inline std::vector<int> blockTags(const QByteArray &body)
{
    std::vector<int> tags;
    for (const BlockSummary &summary : splitBlocks(body))
        tags.push_back(summary.tag);
    return tags;
}

} // namespace scenefiletest
