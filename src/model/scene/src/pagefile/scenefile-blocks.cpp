/*
 * Turns block headers back into bytes, either in memory or on a device. A block of unknown tag is
 * logged and rebuilt as one contiguous entry: fixed header, extra header, payload. The writing
 * path emits the two header parts only, in the same order. Both return a byte count.
 */
#include "scene/pagefile/scenefile.h"

#include "serialization/scenefile-log.h"

#include "shared/log.h"

#include "pestd/assert.h"

#include <cstring>

qint64 SceneFile::keepUnknownBlock(const BlockHeader &header, QByteArray &entry,
                                   const serialization::MemoryReader &buffer,
                                   std::uint32_t payloadLength, qint64 startPosition)
{
    // The payload is copied from the start of the buffer below, so the buffer must hold all of it.
    PESTD_ASSERT(buffer.size() >= payloadLength, "kept block of {} bytes from a buffer of {}",
                 payloadLength, buffer.size());
    LOG_WARNING(lcSceneFileDefault, "{}",
                QString::asprintf("Unknown block starts at %u: tag=%#2x(%s), version=%d, "
                                  "minVersion=%d, extra len=%lld, payload size=%u",
                                  static_cast<unsigned>(startPosition), header.tag(),
                                  blockTagName(header.tag()).toLocal8Bit().constData(),
                                  header.version(), header.minVersion(),
                                  static_cast<long long>(header.extraHeader().size()),
                                  payloadLength));

    const std::uint32_t headerSize = header.blockHeaderSize();
    // The three copies must fill the whole entry, since resize() leaves new bytes uninitialised. A
    // 10-byte header and a 20-byte payload give 30 bytes, with the payload at offset 10.
    entry.resize(qsizetype(headerSize) + payloadLength);
    char *out = entry.data();
    char fixed[BlockHeader::fixedSize];
    header.headerBytes(fixed);
    std::memcpy(out, fixed, BlockHeader::fixedSize);
    // An empty vector may return a null data pointer, which memcpy must not get even for zero
    // bytes.
    if (!header.extraHeader().empty())
        std::memcpy(out + BlockHeader::fixedSize, header.extraHeader().data(),
                    header.extraHeader().size());
    if (payloadLength != 0)
        std::memcpy(out + headerSize, buffer.data(), payloadLength);
    return entry.size();
}

std::uint32_t SceneFile::writeBlockHeader(const BlockHeader &header,
                                          serialization::DeviceWriter &writer)
{
    const std::vector<std::uint8_t> &extra = header.extraHeader();
    // The length is narrowed to one byte below; 256 would be stored as 0.
    PESTD_ASSERT(extra.size() <= 0xff, "extra header of {} bytes", extra.size());
    // Rebuilt so that the stored extra length matches the extra bytes that follow it.
    const BlockHeader written(header.tag(), header.version(), header.minVersion(),
                              static_cast<std::uint8_t>(extra.size()), header.payloadLength());
    char fixed[BlockHeader::fixedSize];
    written.headerBytes(fixed);
    writer.puts(fixed, BlockHeader::fixedSize);
    if (!extra.empty())
        writer.puts(reinterpret_cast<const char *>(extra.data()),
                    static_cast<std::uint32_t>(extra.size()));
    return header.blockHeaderSize();
}
