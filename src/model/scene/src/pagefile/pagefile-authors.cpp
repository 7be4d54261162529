#include "scene/pagefile/pagefile-authors.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace scenefile {

namespace {

constexpr std::uint32_t kAuthorUuidSize = 16;

void failAuthorOverflow(serialization::MemoryReader &reader, std::uint64_t end)
{
    reader.fail(fmt::format(
        "Read caused an overflow. Expected to stop at position {} but real position is {}", end,
        reader.position()));
}

void checkAuthorEntryEnd(serialization::MemoryReader &reader, std::uint64_t end)
{
    if (end != 0 && reader.position() > end)
        failAuthorOverflow(reader, end);
}

} // namespace

std::vector<crdt::UuidIndexMap::Entry> readAuthorTablePayload(serialization::MemoryReader &reader,
                                                              std::uint32_t payloadLength)
{
    std::vector<crdt::UuidIndexMap::Entry> entries;
    if (payloadLength == 0)
        return entries;
    const std::uint64_t count = reader.getVarUInt64();
    // Nothing is reserved from the count: a count beyond the entries present runs into the
    // zeros behind the payload, whose tag is not a sub-block's, and fails there.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint16_t tag = reader.getVarUInt16();
        if (serialization::tagType(tag) != serialization::subBlockTypeCode)
            reader.fail({});
        const std::uint32_t length = reader.getFixed(4);
        const std::uint32_t contentsAt = reader.position();
        const std::uint64_t end = std::uint64_t(contentsAt) + length;
        if (end > payloadLength)
            reader.fail(fmt::format(
                "Reading length {} from position {} will go over expected stop at position {}",
                length, contentsAt, payloadLength));

        const std::uint64_t uuidSize = reader.getVarUInt64();
        if (uuidSize != kAuthorUuidSize)
            throw std::runtime_error(
                fmt::format("Expected {} bytes for UUID, got {}", kAuthorUuidSize, uuidSize));
        crdt::Uuid::Bytes bytes {};
        reader.read(reinterpret_cast<char *>(bytes.data()), kAuthorUuidSize);
        checkAuthorEntryEnd(reader, end);
        const auto index = static_cast<std::uint16_t>(reader.getFixed(2));
        checkAuthorEntryEnd(reader, end);
        entries.emplace_back(crdt::Uuid(bytes), index);
    }
    if (reader.position() > payloadLength)
        failAuthorOverflow(reader, payloadLength);
    return entries;
}

void writeAuthorTablePayload(serialization::MemoryWriter &writer, const crdt::UuidIndexMap &authors)
{
    std::vector<crdt::UuidIndexMap::Entry> entries = authors.entries();
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });
    writer.putVarUInt64(entries.size());
    // Not a structured binding: clang 14 cannot capture one in the lambda.
    for (const auto &entry : entries) {
        writer.putListElement([&] {
            writer.putVarUInt64(kAuthorUuidSize);
            writer.puts(reinterpret_cast<const char *>(entry.first.bytes().data()),
                        kAuthorUuidSize);
            writer.putFixed(std::uint32_t(entry.second), 2);
        });
    }
}

pestd::expected<crdt::IndexRemap, std::string>
installAuthorConversion(serialization::Conversions &conversions, crdt::UuidIndexMap &sceneAuthors,
                        const crdt::UuidIndexMap &fileAuthors)
{
    auto merged = sceneAuthors.merge(fileAuthors);
    if (!merged)
        return merged;
    crdt::IndexRemap remap = std::move(merged).unwrap_as();
    // Indexed by the file's author index, 0 for one the file's table does not hold: the
    // registry converts every id it reads, and a hash lookup there cost more than the rest
    // of reading the id. Author indices are 16 bits, so the table never passes 128 KB
    // whatever indices the file names. Shared, not copied: the registry calls a copy of
    // the function.
    std::uint16_t highest = 0;
    for (const auto &[fileIndex, index] : remap)
        highest = std::max(highest, fileIndex);
    auto table = std::make_shared<std::vector<std::uint16_t>>(std::size_t(highest) + 1, 0);
    for (const auto &[fileIndex, index] : remap)
        (*table)[fileIndex] = index;
    conversions.addConversion(serialization::Conversions::idKey(),
                              [table](std::uint16_t fileIndex) -> std::uint16_t {
                                  return fileIndex < table->size() ? (*table)[fileIndex] : 0;
                              });
    return remap;
}

pestd::expected<crdt::IndexRemap, std::string>
installAuthorConversion(serialization::MemoryReader &reader, crdt::UuidIndexMap &sceneAuthors,
                        const crdt::UuidIndexMap &fileAuthors)
{
    return installAuthorConversion(reader.conversions(), sceneAuthors, fileAuthors);
}

} // namespace scenefile
