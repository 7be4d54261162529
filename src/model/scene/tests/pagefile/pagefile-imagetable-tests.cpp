/*
 * Tests the page file block that lists the images of a scene, a map from UUID to a description
 * with a name and an optional rectangle, each stored with its stamp. Tables go through
 * writeImageTablePayload and readImageTablePayload in memory. Expected bytes are given as hex for
 * the layout, while entry and entryList assemble lists that the writer would not produce, such as
 * repeated UUIDs or wrong counts. Two rules run through the tests: equal tables give equal bytes,
 * and a read replaces the target table or, on failure, leaves no partial entries.
 */
#include "pagefile/pagefile-imagetable.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QUuid>

#include <algorithm>
#include <string>
#include <vector>

using crdt::Id;
using taggedtest::bytes;
using taggedtest::failureOf;
using taggedtest::hex;
using taggedtest::writeMemory;

namespace {

// All sixteen bytes differ, so a wrong byte order shows up in the layout test.
const QUuid sampleImage(QStringLiteral("00112233-4455-6677-8899-aabbccddeeff"));

QByteArray writeTable(const scene::ImageDescMap &table)
{
    return writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writeImageTablePayload(writer, table);
    });
}

void readTable(const QByteArray &payload, scene::ImageDescMap &table)
{
    serialization::MemoryReader reader(payload.constData(),
                                       static_cast<std::uint32_t>(payload.size()));
    scenefile::readImageTablePayload(reader, table, static_cast<std::uint32_t>(payload.size()));
}

// Without the last two arguments the image has no rectangle and its stamp is null, which is still
// written out as a register.
ImageDesc describe(const QString &name, Id stamp, std::optional<QRect> rect = std::nullopt,
                   Id rectStamp = Id())
{
    ImageDesc desc;
    desc.name = {name, stamp};
    desc.rect = {rect, rectStamp};
    return desc;
}

// One list element holding the UUID and a name register, as a writer of the table stores it.
QByteArray entry(const QUuid &id, const QString &name, Id stamp)
{
    // No rectangle register is written, so a table read from such entries also shows what happens
    // when that field is missing.
    return writeMemory([&](serialization::MemoryWriter &w) {
        w.putListElement([&] {
            serialization::putUuid(w, id);
            scenefile::writeRegister(w, 1, crdt::LwwRegister<QString> {name, stamp});
        });
    });
}

// Wraps entries as field 1 of the table with a count the caller chooses freely, which is how a
// count that disagrees with the entries is made. The length covers the count byte and the entries;
// only its two low bytes are filled in, so the contents must stay below 65536 bytes.
QByteArray entryList(int count, const QByteArray &entries)
{
    const QByteArray contents = bytes({count}) + entries;
    const auto size = static_cast<std::uint32_t>(contents.size());
    return bytes({0x1C, int(size & 0xff), int((size >> 8) & 0xff), 0, 0}) + contents;
}

TEST(ImageTableBlock, EntryLayoutWithReversedUuid)
{
    scene::ImageDescMap table;
    table.images.insert(sampleImage, describe(QStringLiteral("a.png"), Id(1, 2)));
    // The lengths nest: the entry holds 16 UUID bytes, 20 for the name register and 15 for the
    // rectangle register, 51 or 0x33 in all. With its 5 bytes of tag and length and the count
    // byte, the list is 57 or 0x39 long. The UUID is stored back to front and has no length byte.
    EXPECT_EQ(hex(writeTable(table)),
              "1C 39 00 00 00 01 0C 33 00 00 00 "
              "FF EE DD CC BB AA 99 88 77 66 55 44 33 22 11 00 "
              "1C 0F 00 00 00 1F 01 02 2C 07 00 00 00 05 01 61 2E 70 6E 67 "
              "2C 0A 00 00 00 1F 00 00 2C 02 00 00 00 11 00");
    // An empty table is still written as a list with count 0, not as an empty payload.
    EXPECT_EQ(hex(writeTable(scene::ImageDescMap {})), "1C 01 00 00 00 00");
}

TEST(ImageTableBlock, TablesComeBackWhole)
{
    struct Row
    {
        const char *name;
        scene::ImageDescMap table;
    };
    scene::ImageDescMap several;
    several.images.insert(sampleImage,
                          describe(QStringLiteral("00112233-4455-6677-8899-aabbccddeeff.png"),
                                   Id(2, 5), QRect(10, 20, 300, 200), Id(2, 6)));
    several.images.insert(QUuid::createUuid(), describe(QStringLiteral("b.jpg"), Id(1, 9)));
    // A rectangle of zero size at a negative position must come back as a present rectangle, not
    // as a missing one.
    ImageDesc newer = describe(QStringLiteral("c.jpeg"), Id(3, 1), QRect(-4, -5, 0, 0), Id(3, 2));
    // Stands for a field with a number above the two known ones. It has to survive reading and
    // writing unchanged.
    newer.trailingBytes = {0x34, 7, 0, 0, 0};
    several.images.insert(QUuid::createUuid(), newer);
    scene::ImageDescMap withTail = several;
    // The same at table level, where the list is the only known field.
    withTail.trailingBytes = {0x24, 1, 2, 3, 4};
    const std::vector<Row> rows = {
        {"empty", {}},
        {"several with rects and a newer description", several},
        {"table trailing bytes", withTail},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray payload = writeTable(row.table);
        scene::ImageDescMap read;
        readTable(payload, read);
        EXPECT_EQ(read, row.table);
        // Writing what was read must give the same bytes again, which also pins the entry order
        // and the place of the trailing bytes.
        EXPECT_EQ(writeTable(read), payload);
    }
}

TEST(ImageTableBlock, SameTableWritesSameBytesWhateverItsHistory)
{
    std::vector<QUuid> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(QUuid::createUuid());
    scene::ImageDescMap forward;
    for (const QUuid &id : ids)
        forward.images.insert(id, describe(id.toString(QUuid::WithoutBraces) + ".png", Id(1, 3)));
    // Built backwards, grown past the final size and shrunk again: a hash of the same
    // entries whose buckets came about differently.
    scene::ImageDescMap backward;
    for (int i = 0; i < 400; ++i)
        backward.images.insert(QUuid::createUuid(), describe(QStringLiteral("x.png"), Id(1, 1)));
    // Empties the map after it has grown to 400 entries, so only its history differs from the
    // forward one.
    backward.images.clear();
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        backward.images.insert(*it, forward.images.value(*it));
    // Establishes that the two tables are equal; without this, different bytes would prove nothing
    // about the writer.
    ASSERT_EQ(forward, backward);
    const QByteArray payload = writeTable(forward);
    EXPECT_EQ(writeTable(backward), payload);

    // The stored order is the UUIDs' order, whatever the hash seed of the process.
    std::sort(ids.begin(), ids.end());
    serialization::MemoryReader reader(payload.constData(),
                                       static_cast<std::uint32_t>(payload.size()));
    std::vector<QUuid> stored;
    // Walks the raw list instead of using readImageTablePayload, because the resulting map would
    // no longer show the stored order.
    reader.getSubBlock(1, static_cast<std::uint32_t>(payload.size()), [&](std::uint32_t end) {
        reader.readList(end, [&](std::uint32_t entryEnd) {
            stored.push_back(serialization::getUuid(reader, entryEnd));
            // Skips the registers after the UUID. Without this the next entry's tag would be
            // looked for in the middle of the current entry.
            reader.seek(entryEnd);
        });
    });
    EXPECT_EQ(stored, ids);
}

TEST(ImageTableBlock, LastEntryOfARepeatedUuidWins)
{
    // The second entry has the older stamp, (1, 4) against (1, 5), and still wins: within one list
    // the position decides, and stamps are not compared.
    const QByteArray payload
        = entryList(2,
                    entry(sampleImage, QStringLiteral("first.png"), Id(1, 5))
                        + entry(sampleImage, QStringLiteral("second.png"), Id(1, 4)));
    scene::ImageDescMap table;
    // An entry from before the read must be gone afterwards, since reading replaces the contents
    // instead of merging into them.
    table.images.insert(QUuid::createUuid(), describe(QStringLiteral("stale.png"), Id(1, 1)));
    readTable(payload, table);
    ASSERT_EQ(table.images.size(), 1);
    ASSERT_NE(table.find(sampleImage), nullptr);
    EXPECT_EQ(table.find(sampleImage)->name.value, QStringLiteral("second.png"));
    EXPECT_FALSE(table.find(sampleImage)->rect.value.has_value());
}

TEST(ImageTableBlock, MalformedListsFailWithoutAPartialTable)
{
    const QByteArray one = entry(sampleImage, QStringLiteral("a.png"), Id(1, 5));
    QByteArray longEntry = one;
    // Byte 1 is the low byte of the entry length. It is 36 here, 16 for the UUID and 20 for the
    // name register, and becomes 37.
    longEntry[1] = static_cast<char>(longEntry[1] + 1);
    QByteArray shortEntry = one;
    shortEntry[1] = 10;
    struct Row
    {
        const char *name;
        QByteArray payload;
        std::string failure;
    };
    // The list header takes 5 bytes, the count 1 and the entry's tag and length 5, so the entry
    // contents start at position 11. They end at 11 + 36 = 47, one byte too early for a length of
    // 37. With a length of 10 the entry should stop at 21, but the UUID runs to 27.
    const std::vector<Row> rows = {
        // The third tag is read from the bytes after the list and is not a sub-block.
        {"count above the entries", entryList(3, one + one) + bytes({0x21, 0x01}), ""},
        {"entry longer than the list", entryList(1, longEntry),
         "Reading length 37 from position 11 will go over expected stop at position 47"},
        {"entry shorter than its UUID", entryList(1, shortEntry),
         "Read caused an overflow. Expected to stop at position 21 but real position is 27"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        scene::ImageDescMap table;
        const auto result = serialization::guarded([&] { readTable(row.payload, table); });
        ASSERT_FALSE(result);
        EXPECT_EQ(result.unwrap_error_as(), row.failure);
        // Checked after each failure: in the first row two good entries come before the bad one,
        // and they must not be left in the table.
        EXPECT_TRUE(table.images.isEmpty());
    }
}

TEST(ImageTableBlock, EmptyPayloadHoldsNoTable)
{
    // A valid table lies in the buffer, but the length of 0 passed below says that none of it
    // belongs to the payload.
    const QByteArray buffer = writeTable(scene::ImageDescMap {});
    serialization::MemoryReader reader(buffer.constData(),
                                       static_cast<std::uint32_t>(buffer.size()));
    scene::ImageDescMap table;
    // Left over from before the read, to show that an empty payload also resets the table instead
    // of leaving it alone.
    table.trailingBytes = {9};
    scenefile::readImageTablePayload(reader, table, 0);
    EXPECT_EQ(table, scene::ImageDescMap {});
}

} // namespace
