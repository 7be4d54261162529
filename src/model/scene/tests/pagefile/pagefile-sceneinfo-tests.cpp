/*
 * Checks the scene info record: its exact default bytes, a full round trip, the choice between
 * three stored paper sizes, and the handling of unknown, empty and malformed data. Fields are read
 * in ascending order, and whatever can't be placed goes into trailingBytes and is written back
 * behind the known fields. The paper size is stored as integers in field 5, as doubles in field 7
 * and as a timestamped register in field 8; the put helpers write the first two by hand so that
 * tests can combine them freely.
 */
#include "pagefile/pagefile-sceneinfo.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using crdt::Id;
using taggedtest::bytes;
using taggedtest::failureOf;
using taggedtest::hex;
using taggedtest::writeMemory;

namespace {

QByteArray writeInfo(const SceneInfo &info)
{
    return writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writeSceneInfoPayload(writer, info);
    });
}

// Reads into an existing record. Fields missing from the payload leave their members as they are,
// so callers pass a fresh SceneInfo when they want to see the defaults.
void readInfo(const QByteArray &payload, SceneInfo &info)
{
    serialization::MemoryReader reader(payload.constData(),
                                       static_cast<std::uint32_t>(payload.size()));
    scenefile::readSceneInfoPayload(reader, info, static_cast<std::uint32_t>(payload.size()));
}

// Writes field 5 as two four-byte numbers, width first. The cast to unsigned keeps the two's
// complement bits, so a width of -5 is stored as FB FF FF FF.
void putIntSize(serialization::MemoryWriter &writer, int width, int height)
{
    writer.putSubBlock(5, [&] {
        writer.putFixed(static_cast<std::uint32_t>(width), 4);
        writer.putFixed(static_cast<std::uint32_t>(height), 4);
    });
}

// Writes field 7 as the raw 64-bit patterns of the two doubles. bit_cast keeps the bits, whereas a
// numeric cast would drop the fraction.
void putDoubleSize(serialization::MemoryWriter &writer, double width, double height)
{
    writer.putSubBlock(7, [&] {
        writer.putFixed(std::bit_cast<std::uint64_t>(width), 8);
        writer.putFixed(std::bit_cast<std::uint64_t>(height), 8);
    });
}

const crdt::UuidIndexMap &authorTable()
{
    // A function-local static keeps one table alive for the whole run, so the pointer given to
    // each SceneInfo stays valid and is the same in all of them.
    static const crdt::UuidIndexMap table;
    return table;
}

// Tags from field 8 on take two varint bytes.
TEST(SceneInfoBlock, DefaultRecordWritesEveryFieldWithNullTimestamps)
{
    const std::string nullStamp = "1F 00 00";
    const std::string zeros16 = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    const std::string paperDoubles = "00 00 00 00 00 F0 95 40 00 00 00 00 00 40 9D 40";
    // Field 4 isn't written. The integer size reads 0x57C and 0x750, which are 1404 and 1872. The
    // rectangle's length 28 is 40 in decimal: 3 bytes of timestamp, 5 of header and four doubles.
    // Field 8 has tag value 0x8C, and as a varint that becomes 8C 01.
    const std::string expected = "1C 06 00 00 00 " + nullStamp + " 2F 00 00 " + "2C 05 00 00 00 "
        + nullStamp + " 21 01 " + "3C 05 00 00 00 " + nullStamp + " 21 01 "
        + "5C 08 00 00 00 7C 05 00 00 50 07 00 00 " + "6C 28 00 00 00 " + nullStamp
        + " 2C 20 00 00 00 " + zeros16 + " " + zeros16 + " " + "7C 10 00 00 00 " + paperDoubles
        + " " + "8C 01 18 00 00 00 " + nullStamp + " 2C 10 00 00 00 " + paperDoubles + " "
        + "9C 01 0D 00 00 00 " + nullStamp + " 2C 05 00 00 00 FF FF FF FF 0F";
    EXPECT_EQ(hex(writeInfo(SceneInfo(&authorTable()))), expected);
}

TEST(SceneInfoBlock, SetRecordComesBackWhole)
{
    SceneInfo info(&authorTable());
    // Values differ from the defaults and the timestamps differ from each other, so a field that
    // is skipped or swapped with another breaks the comparison.
    info.currentLayer = {Id(2, 40), Id(2, 41)};
    info.backgroundVisible = {false, Id(3, 5)};
    info.rootDocumentVisible = {false, Id(1, 6)};
    info.extendedContentRect = {QRectF(-10, 20, 3000.5, 4000), Id(2, 42)};
    info.lwwPaperSizeF = {QSizeF(1620, 2160), Id(2, 43)};
    info.preferredLayout = {2, Id(2, 44)};
    SceneInfo read(&authorTable());
    readInfo(writeInfo(info), read);
    EXPECT_EQ(read, info);
}

TEST(SceneInfoBlock, PaperSizeFallsBackToTheOlderFieldsOnlyWhileUnset)
{
    struct Row
    {
        const char *name;
        std::function<void(serialization::MemoryWriter &)> fields;
        QSizeF expected;
    };
    // A register with a timestamp wins. Otherwise the doubles are used if they form a size, then
    // the integers, then whatever value the register holds, which is 1404 by 1872 when nothing was
    // stored. With 100 by 200 as integers and 300.5 by 400 as doubles, the result is 300.5 by 400.
    // Fields are written in ascending order, since the reader wouldn't find them otherwise.
    const std::vector<Row> rows = {
        {"only the current layer",
         [](auto &w) {
             scenefile::writeRegister(w, 1, crdt::LwwRegister<Id> {Id(2, 9), Id(2, 9)});
         },
         QSizeF(1404, 1872)},
        {"doubles without a register", [](auto &w) { putDoubleSize(w, 1872, 1404); },
         QSizeF(1872, 1404)},
        {"integers when the doubles are zero",
         [](auto &w) {
             putIntSize(w, 1404, 1872);
             putDoubleSize(w, 0, 0);
         },
         QSizeF(1404, 1872)},
        {"doubles before integers",
         [](auto &w) {
             putIntSize(w, 100, 200);
             putDoubleSize(w, 300.5, 400);
         },
         QSizeF(300.5, 400)},
        {"a negative integer dimension is not a size", [](auto &w) { putIntSize(w, -5, 200); },
         QSizeF(1404, 1872)},
        {"an unset register with a value keeps it when the older fields are no size",
         [](auto &w) {
             putIntSize(w, 0, 0);
             scenefile::writeRegister(w, 8, crdt::LwwRegister<QSizeF> {QSizeF(500, 600), Id()});
         },
         QSizeF(500, 600)},
        {"a set register wins over both older fields",
         [](auto &w) {
             putIntSize(w, 100, 200);
             putDoubleSize(w, 300, 400);
             scenefile::writeRegister(w, 8,
                                      crdt::LwwRegister<QSizeF> {QSizeF(1620, 2160), Id(1, 3)});
         },
         QSizeF(1620, 2160)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SceneInfo info(&authorTable());
        readInfo(writeMemory(row.fields), info);
        EXPECT_EQ(info.lwwPaperSizeF.value, row.expected);
        // The other members must be untouched by the fallback, and an empty tail shows that the
        // older fields were consumed rather than set aside as unknown.
        EXPECT_TRUE(info.backgroundVisible.value);
        EXPECT_TRUE(info.rootDocumentVisible.value);
        EXPECT_EQ(info.preferredLayout.value, -1);
        EXPECT_EQ(info.preferredLayout.timestamp, Id());
        EXPECT_TRUE(info.trailingBytes.empty());
    }
}

TEST(SceneInfoBlock, PaperSizeIsStoredRoundedAndExact)
{
    SceneInfo info(&authorTable());
    info.lwwPaperSizeF = {QSizeF(1404.5, 1871.4), Id(1, 2)};
    const QByteArray payload = writeInfo(info);
    // Finds the header of field 5: its tag and the length 8. The numbers start five bytes further
    // on, and the doubles of field 7 are located the same way.
    const qsizetype at = payload.indexOf(bytes({0x5C, 0x08, 0, 0, 0}));
    ASSERT_GE(at, 0);
    // 0x57D is 1405 and 0x74F is 1871, so 1404.5 goes up and 1871.4 goes down, while field 7 keeps
    // both exactly.
    EXPECT_EQ(hex(payload.mid(at + 5, 8)), "7D 05 00 00 4F 07 00 00");
    const qsizetype doublesAt = payload.indexOf(bytes({0x7C, 0x10, 0, 0, 0}));
    ASSERT_GE(doublesAt, 0);
    double width = 0;
    double height = 0;
    // memcpy is used because the doubles can stand at any offset in the payload, and reading
    // through a cast pointer would require alignment. The height follows eight bytes after the
    // width.
    std::memcpy(&width, payload.constData() + doublesAt + 5, 8);
    std::memcpy(&height, payload.constData() + doublesAt + 13, 8);
    EXPECT_EQ(width, 1404.5);
    EXPECT_EQ(height, 1871.4);

    info.lwwPaperSizeF.value = QSizeF(-2.5, 1e12);
    const QByteArray extreme = writeInfo(info);
    const qsizetype extremeAt = extreme.indexOf(bytes({0x5C, 0x08, 0, 0, 0}));
    // A half is rounded away from zero, so -2.5 becomes -3, stored as FD FF FF FF. 1e12 doesn't
    // fit into 32 bits and is held at the largest int, 2147483647.
    EXPECT_EQ(hex(extreme.mid(extremeAt + 5, 8)), "FD FF FF FF FF FF FF 7F");
}

TEST(SceneInfoBlock, UnknownFieldFourAndAfterComeBackAsTrailingBytes)
{
    const QByteArray head = writeMemory([](auto &w) {
        scenefile::writeRegister(w, 1, crdt::LwwRegister<Id> {Id(2, 9), Id(2, 8)});
    });
    // Field 4 is unknown to the reader, which looks for field 5 at that point. Fields 5 and 8 are
    // well formed but stand behind it, so they must go into the tail unread together with it.
    const QByteArray rest = writeMemory([](auto &w) {
        w.putSubBlock(4, [&] { w.putFixed(std::uint32_t(1000), 4); });
        putIntSize(w, 100, 200);
        scenefile::writeRegister(w, 8, crdt::LwwRegister<QSizeF> {QSizeF(700, 800), Id(1, 1)});
    });
    SceneInfo info(&authorTable());
    readInfo(head + rest, info);
    EXPECT_EQ(info.currentLayer.value, Id(2, 9));
    EXPECT_EQ(info.lwwPaperSizeF.value, QSizeF(1404, 1872)) << "fields after 4 are absent";
    EXPECT_EQ(info.lwwPaperSizeF.timestamp, Id());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(info.trailingBytes.data()),
                         qsizetype(info.trailingBytes.size())),
              rest);
    // The rewrite has all known fields first and the old tail last, so sizes appear twice: the
    // defaults from the record itself and the unread ones in the tail.
    const QByteArray rewritten = writeInfo(info);
    EXPECT_TRUE(rewritten.endsWith(rest));

    // A second read of the rewrite keeps the same bytes once more.
    SceneInfo again(&authorTable());
    readInfo(rewritten, again);
    // The known fields are now consumed up to 9 before field 4 is met. The tail is therefore the
    // same as before and doesn't grow with each read and write.
    EXPECT_EQ(again, info);
    EXPECT_EQ(writeInfo(again), rewritten);
}

TEST(SceneInfoBlock, EmptyPayloadLeavesTheDefaults)
{
    const QByteArray buffer = writeInfo(SceneInfo(&authorTable()));
    serialization::MemoryReader reader(buffer.constData(),
                                       static_cast<std::uint32_t>(buffer.size()));
    SceneInfo info(&authorTable());
    // Set beforehand to show that a read replaces the tail even when the payload has no bytes, so
    // leftovers of an earlier read don't get written again.
    info.trailingBytes = {1, 2};
    scenefile::readSceneInfoPayload(reader, info, 0);
    EXPECT_EQ(info, SceneInfo(&authorTable()));
}

TEST(SceneInfoBlock, MalformedPayloadsFail)
{
    struct Row
    {
        const char *name;
        QByteArray payload;
        std::string failure;
    };
    // In the size rows the header takes five bytes, so a length of 4 should end at 9 while two
    // integers end at 13, and a length of 8 should end at 13 while two doubles end at 21. Both
    // payloads are long enough for the full read, so the end check reports the error. In the last
    // row, 32 bytes from position 5 can't fit into a payload of 8.
    const std::vector<Row> rows = {
        {"integer size shorter than 8 bytes",
         bytes({0x5C, 0x04, 0, 0, 0, 1, 0, 0, 0, 0x6C, 0, 0, 0, 0}),
         "Read caused an overflow. Expected to stop at position 9 but real position is 13"},
        {"double size shorter than 16 bytes",
         bytes({0x7C, 0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0}),
         "Read caused an overflow. Expected to stop at position 13 but real position is 21"},
        {"visibility register with an id value",
         bytes({0x2C, 0x06, 0, 0, 0, 0x1F, 0, 0, 0x2F, 0, 0}),
         "Serialization type (15) does not match actual type (1) at position 9"},
        {"sub-block past the payload", bytes({0x1C, 0x20, 0, 0, 0, 0x1F, 0, 0}),
         "Extracting length (32) at position (5) exceeds the limit (8)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SceneInfo info(&authorTable());
        EXPECT_EQ(failureOf([&] { readInfo(row.payload, info); }), row.failure);
    }
}

} // namespace
