// Parses arbitrary bytes as the block container of a version-6 page file: the text header,
// then block headers, payloads read into one growing buffer, the author table and the
// conversion and statistics blocks decoded, every other block kept raw. Whatever the bytes,
// the parse ends in an orderly way, allocates no more than the input holds, and what it
// keeps or decodes comes back byte for byte when written again.

#include "fuzz-support.h"

#include "scene/pagefile/blockheader.h"
#include "scene/pagefile/pagefile-authors.h"
#include "scene/pagefile/pagefile-conversion.h"
#include "scene/pagefile/pagefile-header.h"
#include "scene/pagefile/pagefile-stats.h"
#include "scene/pagefile/scenefile.h"

#include <QBuffer>
#include <QByteArray>
#include <QLoggingCategory>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

using fuzzsupport::check;

QByteArray writtenWith(std::uint32_t capacity, auto &&body)
{
    QByteArray buffer(qsizetype(capacity), '\0');
    serialization::MemoryWriter writer(buffer.data(), capacity);
    body(writer);
    check(writer.level() == 0);
    buffer.truncate(writer.position());
    return buffer;
}

void checkAuthorTable(serialization::BufferReader &buffer, std::uint32_t length,
                      crdt::UuidIndexMap &sceneAuthors)
{
    std::vector<crdt::UuidIndexMap::Entry> entries;
    if (!serialization::guarded(
            [&] { entries = scenefile::readAuthorTablePayload(buffer, length); }))
        return;
    const crdt::UuidIndexMap fileAuthors = crdt::UuidIndexMap::fromEntries(entries);
    if (!scenefile::installAuthorConversion(buffer, sceneAuthors, fileAuthors))
        return;

    const QByteArray written
        = writtenWith(1 + 24 * std::uint32_t(fileAuthors.size()), [&](auto &writer) {
              scenefile::writeAuthorTablePayload(writer, fileAuthors);
          });
    serialization::MemoryReader reread(written.constData(), std::uint32_t(written.size()));
    std::vector<crdt::UuidIndexMap::Entry> again;
    check(bool(serialization::guarded([&] {
        again = scenefile::readAuthorTablePayload(reread, std::uint32_t(written.size()));
    })));
    // A table with repeated UUIDs or indices keeps one entry per UUID, which is what is
    // written.
    std::vector<crdt::UuidIndexMap::Entry> held = fileAuthors.entries();
    std::sort(held.begin(), held.end());
    std::sort(again.begin(), again.end());
    check(again == held);
}

void checkConversion(serialization::BufferReader &buffer, std::uint32_t length,
                     const crdt::UuidIndexMap &sceneAuthors)
{
    MigrationInfo info(&sceneAuthors);
    if (!serialization::guarded([&] { scenefile::readConversionPayload(buffer, info, length); }))
        return;
    // Ids leave as they are held: the written record reads back the same without conversion.
    const QByteArray written
        = writtenWith(std::uint32_t(23 + info.trailingBytes.size()),
                      [&](auto &writer) { scenefile::writeConversionPayload(writer, info); });
    serialization::MemoryReader reread(written.constData(), std::uint32_t(written.size()));
    MigrationInfo again(&sceneAuthors);
    check(bool(serialization::guarded(
        [&] { scenefile::readConversionPayload(reread, again, std::uint32_t(written.size())); })));
    check(again == info && again.migratedLegacy == info.migratedLegacy);
}

void checkPageStats(serialization::BufferReader &buffer, std::uint32_t length)
{
    PageStats stats;
    if (!serialization::guarded([&] { scenefile::readPageStatsPayload(buffer, stats, length); }))
        return;
    const auto capacity = std::uint32_t(25 + stats.rawTail.size());
    const QByteArray written = writtenWith(
        capacity, [&](auto &writer) { scenefile::writePageStatsPayload(writer, stats); });
    serialization::MemoryReader reread(written.constData(), std::uint32_t(written.size()));
    PageStats again;
    check(bool(serialization::guarded(
        [&] { scenefile::readPageStatsPayload(reread, again, std::uint32_t(written.size())); })));
    PageStats expected = stats;
    expected.loads += 1;
    check(again == expected);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Every damaged block is warned about; thousands of inputs would drown the output.
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!scenefile::parseVersionHeader(file.left(scenefile::versionHeaderSize)))
        return 0;

    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    device.seek(scenefile::versionHeaderSize);
    serialization::DeviceReader reader(&device);
    serialization::BufferReader buffer(64);
    crdt::UuidIndexMap sceneAuthors = crdt::UuidIndexMap::withFixedAuthors();

    bool hadAuthorTable = false;
    for (int index = 0;; ++index) {
        const qint64 start = device.pos();
        BlockHeader header;
        if (readBlockHeader(reader, header) <= 0)
            break;
        const std::uint32_t length = header.payloadLength();
        // Only what the input holds is ever allocated.
        if (length > device.bytesAvailable())
            break;
        char *payload = buffer.prepare(length);
        check(device.read(payload, length) == length);

        // The head has rules of its own: the author table may only be the first block, the
        // conversion block only the one after it, and their versions are checked apart.
        if (index == 0 && header.tag() == blockTagValue(BlockTag::Uuid2Index)) {
            if (header.version() >= 2 && header.minVersion() >= 2)
                return 0;
            checkAuthorTable(buffer, length, sceneAuthors);
            hadAuthorTable = true;
            continue;
        }
        const bool conversionSlot = index == (hadAuthorTable ? 1 : 0);
        if (conversionSlot) {
            if (header.tag() != blockTagValue(BlockTag::Conversion))
                return 0;
            checkConversion(buffer, length, sceneAuthors);
            continue;
        }

        switch (blockDisposition(header)) {
        case BlockDisposition::Refused:
            return 0;
        case BlockDisposition::Decodable:
            if (header.tag() == blockTagValue(BlockTag::PageStats)) {
                checkPageStats(buffer, length);
                continue;
            }
            [[fallthrough]];
        case BlockDisposition::KeepRaw: {
            QByteArray kept;
            SceneFile::keepUnknownBlock(header, kept, buffer, length, start);
            check(kept == file.mid(start, kept.size()));
            check(start + kept.size() == device.pos());
            break;
        }
        }
    }
    return 0;
}
