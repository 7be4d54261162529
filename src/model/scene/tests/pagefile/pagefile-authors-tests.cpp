/*
 * Covers the author table of a page file and the translation of author indices it sets up. A file
 * numbers its authors in its own way, so reading goes in a fixed order: readAuthorTablePayload
 * returns the entries, installAuthorConversion gives the scene indices for them and puts the
 * mapping on the reader, and ids read from that reader afterwards come out with scene indices. The
 * ReadTable helper holds one buffer through all three steps. The remaining tests feed in malformed
 * tables and check the written layout.
 */
#include "scene/pagefile/pagefile-authors.h"

#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <initializer_list>

using taggedtest::bytes;
using taggedtest::failureOf;
using taggedtest::writeMemory;

namespace {

const crdt::Uuid kAuthorOne = crdt::Uuid::fromString("f0000000-0000-4000-8000-000000000001");
const crdt::Uuid kAuthorTwo = crdt::Uuid::fromString("f0000000-0000-4000-8000-000000000002");

// One table entry of 24 bytes: tag, 4-byte length, UUID length, UUID and a little-endian 16-bit
// index. The length counts what follows it, 1 + 16 + 2 = 19. The malformed rows rely on these
// offsets: byte 1 is the low byte of the entry length and byte 5 the UUID length.
QByteArray authorEntry(const crdt::Uuid &uuid, std::uint16_t index)
{
    QByteArray entry = bytes({0x0C, 19, 0, 0, 0, 16});
    entry.append(reinterpret_cast<const char *>(uuid.bytes().data()), 16);
    entry.append(static_cast<char>(index & 0xff));
    entry.append(static_cast<char>(index >> 8));
    return entry;
}

// Every id gets field number 1, so a reader can fetch them one after another with the same call.
QByteArray idFields(std::initializer_list<crdt::Id> ids)
{
    return writeMemory([&](serialization::MemoryWriter &writer) {
        for (crdt::Id id : ids)
            writer.putField(1, id);
    });
}

// A table payload, with id fields behind it that are read after the conversion is
// installed, as the blocks after the table are.
struct ReadTable
{
    // The reader points into data, so data has to be declared, and thereby built, before it. The
    // reader spans both parts, while payloadLength marks where the table ends.
    explicit ReadTable(const QByteArray &payload, const QByteArray &behind = {})
        : data(payload + behind),
          payloadLength(static_cast<std::uint32_t>(payload.size())),
          reader(data.constData(), static_cast<std::uint32_t>(data.size()))
    { }
    std::vector<crdt::UuidIndexMap::Entry> read()
    {
        // Bounded by the table's own length, which leaves the reader at the first id field behind
        // it.
        return scenefile::readAuthorTablePayload(reader, payloadLength);
    }
    // Consumes one id field per call, so the order of calls must follow the order given to
    // idFields. The conversion applies from the moment it is installed.
    crdt::Id nextId()
    {
        crdt::Id id;
        reader.getField(1, id, static_cast<std::uint32_t>(data.size()));
        return id;
    }
    QByteArray data;
    std::uint32_t payloadLength;
    serialization::MemoryReader reader;
};

TEST(PageFileAuthors, NewAuthorsTakeTheNextIndicesInFileIndexOrder)
{
    // The table lists index 7 before index 3 to separate table order from index order. Indices 1
    // to 20 belong to the fixed authors, so the first new one is 21: it goes to file index 3, and
    // 22 goes to file index 7.
    ReadTable table(bytes({2}) + authorEntry(kAuthorOne, 7) + authorEntry(kAuthorTwo, 3),
                    idFields({crdt::Id(7, 40), crdt::Id(5, 40)}));
    const auto entries = table.read();
    ASSERT_EQ(entries.size(), 2u);
    // Reading alone changes nothing: entries keep the order and the indices of the file.
    EXPECT_EQ(entries[0], (crdt::UuidIndexMap::Entry {kAuthorOne, 7}));

    crdt::UuidIndexMap scene = crdt::UuidIndexMap::withFixedAuthors();
    const crdt::IndexRemap remap
        = scenefile::installAuthorConversion(table.reader, scene,
                                             crdt::UuidIndexMap::fromEntries(entries))
              .unwrap_as();
    EXPECT_EQ(remap.at(3), 21);
    EXPECT_EQ(remap.at(7), 22);
    EXPECT_EQ(scene.uuidAt(22), kAuthorOne);
    EXPECT_EQ(table.nextId(), crdt::Id(22, 40));
    // Not in the file's table: the nil author.
    EXPECT_EQ(table.nextId(), crdt::Id(0, 40));
}

TEST(PageFileAuthors, EmptyTableTurnsEveryAuthorIntoTheNilAuthor)
{
    // Index 3 is a fixed author in the scene, yet it becomes 0, because a table that is present
    // but empty names nobody. That differs from having no table at all, as the next test shows.
    ReadTable table(bytes({0}), idFields({crdt::Id(3, 8)}));
    const auto entries = table.read();
    EXPECT_TRUE(entries.empty());
    crdt::UuidIndexMap scene = crdt::UuidIndexMap::withFixedAuthors();
    ASSERT_TRUE(scenefile::installAuthorConversion(table.reader, scene,
                                                   crdt::UuidIndexMap::fromEntries(entries)));
    EXPECT_EQ(table.nextId(), crdt::Id(0, 8));
}

TEST(PageFileAuthors, WithoutTableTheFixedAuthorsStay)
{
    ReadTable blocks(QByteArray(), idFields({crdt::Id(3, 8), crdt::Id(21, 8), crdt::Id(25, 8)}));
    crdt::UuidIndexMap scene = crdt::UuidIndexMap::withFixedAuthors();
    // Gives the scene an author at index 21. The file's 21 must not be taken for it, since the
    // file never said who its 21 is.
    scene.indexOf(kAuthorOne);
    // The fixed authors stand in for the file's table, so index 3 maps to itself, while 21 and 25
    // are unknown and become 0.
    ASSERT_TRUE(scenefile::installAuthorConversion(blocks.reader, scene,
                                                   crdt::UuidIndexMap::withFixedAuthors()));
    EXPECT_EQ(blocks.nextId(), crdt::Id(3, 8));
    EXPECT_EQ(blocks.nextId(), crdt::Id(0, 8));
    EXPECT_EQ(blocks.nextId(), crdt::Id(0, 8));
}

TEST(PageFileAuthors, MalformedTables)
{
    struct Row
    {
        const char *name;
        QByteArray payload;
        const char *error;
    };
    QByteArray shortUuid = authorEntry(kAuthorOne, 1);
    shortUuid[5] = 15;
    QByteArray shortEntry = authorEntry(kAuthorOne, 1);
    shortEntry[1] = 10;
    QByteArray longEntry = authorEntry(kAuthorOne, 1);
    longEntry[1] = 20;
    // The positions in the messages follow from the layout: 1 count byte, 1 tag byte and 4 length
    // bytes put the entry contents at position 6. A length of 10 should stop at 16, but the UUID
    // already ends at 6 + 17 = 23. A length of 20 would reach 26, past the payload's 25 bytes. An
    // empty error text means that the read fails without a message.
    const Row rows[] = {
        {"UUID of 15 bytes", bytes({1}) + shortUuid, "Expected 16 bytes for UUID, got 15"},
        {"entry shorter than its values", bytes({1}) + shortEntry,
         "Read caused an overflow. Expected to stop at position 16 but real position is 23"},
        {"entry past the payload", bytes({1}) + longEntry,
         "Reading length 20 from position 6 will go over expected stop at position 25"},
        // Bytes an entry does not use are read as the next entry's tag: here 0x01, no
        // sub-block.
        {"trailing bytes in an entry",
         bytes({2}) + longEntry + bytes({1}) + authorEntry(kAuthorTwo, 2), ""},
        // The count runs past the entries into the zeros behind the payload.
        {"count beyond the entries", bytes({3}) + authorEntry(kAuthorOne, 1), ""},
        {"huge count", bytes({0xff, 0xff, 0xff, 0xff, 0x0f}) + authorEntry(kAuthorOne, 1), ""},
        {"element of another type", bytes({1, 0x04, 19, 0, 0, 0}), ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ReadTable table(row.payload);
        const auto result = serialization::guarded([&] { table.read(); });
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.unwrap_error_as(), row.error);
    }
}

TEST(PageFileAuthors, WrittenTableListsEveryAuthorByIndex)
{
    crdt::UuidIndexMap authors = crdt::UuidIndexMap::withFixedAuthors();
    ASSERT_EQ(authors.indexOf(kAuthorTwo), 21);
    const QByteArray payload = writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writeAuthorTablePayload(writer, authors);
    });
    // 20 fixed authors and one new one give 21 entries, 505 bytes with the count. Index 0, the nil
    // author, gets no entry.
    ASSERT_EQ(payload.size(), 1 + 21 * 24);
    EXPECT_EQ(payload[0], 21);
    for (std::uint16_t index = 1; index <= 21; ++index)
        EXPECT_EQ(payload.mid(1 + (index - 1) * 24, 24), authorEntry(authors.uuidAt(index), index))
            << "index " << index;

    ReadTable table(payload);
    auto entries = table.read();
    auto expected = authors.entries();
    // Both lists are sorted because only their contents are compared here; the stored order was
    // checked above.
    std::sort(expected.begin(), expected.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
}

} // namespace
