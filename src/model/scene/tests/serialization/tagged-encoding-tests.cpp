/*
 * Pins the exact bytes of the tagged format at its lowest level: varints, field tags, fixed-width
 * values, sub-blocks, lists and strings. Values go through a writer and are compared with
 * hand-written bytes, and the varints are also read back. A tag is the field index shifted left by
 * four bits plus a type code, itself stored as a varint. Changing any byte here would make
 * existing data unreadable.
 */
#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace taggedtest;
using serialization::MemoryReader;

namespace {

struct VarintRow
{
    const char *name;
    std::uint64_t value;
    QByteArray encoded;
};

// Seven bits go into a byte, and the high bit says that more follow. 300 is 2 * 128 + 44, so the
// first byte is 0x2C with the high bit set, AC, and the second is 02. A 48-bit counter takes seven
// bytes, the last holding the remaining six bits, 3F.
TEST(TaggedEncoding, VarintsAreShortestBase128LeastSignificantFirst)
{
    const std::vector<VarintRow> rows = {
        {"zero", 0, bytes({0x00})},
        {"largest one-byte", 127, bytes({0x7F})},
        {"smallest two-byte", 128, bytes({0x80, 0x01})},
        {"three hundred", 300, bytes({0xAC, 0x02})},
        {"largest tag", 4095, bytes({0xFF, 0x1F})},
        {"largest counter", (std::uint64_t(1) << 48) - 1,
         bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F})},
    };
    for (const VarintRow &row : rows) {
        SCOPED_TRACE(row.name);
        const auto put = [&](auto &writer) { writer.putVarUInt64(row.value); };
        EXPECT_EQ(hex(writeMemory(put)), hex(row.encoded));
        EXPECT_EQ(hex(writeDevice(put)), hex(row.encoded));
        // The counting writer must predict the same size that the other two produce.
        EXPECT_EQ(writeCounting(put), row.encoded.size());
        MemoryReader reader(row.encoded.constData(),
                            static_cast<std::uint32_t>(row.encoded.size()));
        EXPECT_EQ(reader.getVarUInt64(), row.value);
        EXPECT_EQ(reader.position(), row.encoded.size());
        // Larger values are left out because the cast to 16 bits would change them.
        if (row.value <= 0xFFFF) {
            EXPECT_EQ(hex(writeMemory(
                          [&](auto &w) { w.putVarUInt16(static_cast<std::uint16_t>(row.value)); })),
                      hex(row.encoded));
        }
    }
}

// The four bytes decode to 0x0FFFFFFF, of which the low 16 bits, 0xFFFF, are returned without an
// error.
TEST(TaggedEncoding, SixteenBitVarintReadsAtMostFourBytesAndKeepsLowBits)
{
    // Four bytes carry 28 bits; the fifth byte is the next thing in the data.
    const QByteArray data = bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x05});
    MemoryReader reader(data.constData(), static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(reader.getVarUInt16(), 0xFFFF);
    EXPECT_EQ(reader.position(), 4u);
    EXPECT_EQ(reader.peekExtra(), 0x05);
}

// The tenth byte still has its continuation bit set, but reading stops there and leaves the 01
// behind it. Ten bytes carry 70 bits; the six above bit 63 are dropped.
TEST(TaggedEncoding, SixtyFourBitVarintReadsAtMostTenBytes)
{
    QByteArray data(10, static_cast<char>(0xFF));
    data.append(static_cast<char>(0x01));
    MemoryReader reader(data.constData(), static_cast<std::uint32_t>(data.size()));
    EXPECT_EQ(reader.getVarUInt64(), ~std::uint64_t(0));
    EXPECT_EQ(reader.position(), 10u);
}

// Holds the write as a std::function for the memory writer, so that generic lambdas of different
// types fit in one table.
struct FieldRow
{
    const char *name;
    std::function<void(serialization::MemoryWriter &)> write;
    QByteArray encoded;
};

// The type codes seen here are 1 for a byte, 4 and 8 for values of that many bytes, 12 for a
// sub-block and 15 for an id. Index 8 with code 4 is 0x84, which is above 127 and so takes two
// bytes. The largest tag, index 255 with code 15, is 4095.
TEST(TaggedEncoding, FieldsCarryTheirTagAndFixedWidthLittleEndianBytes)
{
    const std::vector<FieldRow> rows = {
        {"id field 1", [](auto &w) { w.putField(1, crdt::Id(1, 5)); }, bytes({0x1F, 0x01, 0x05})},
        {"index 8 takes two tag bytes", [](auto &w) { w.putField(8, std::uint32_t(7)); },
         bytes({0x84, 0x01, 0x07, 0x00, 0x00, 0x00})},
        {"index 255 code 15", [](auto &w) { w.putField(255, crdt::Id(0, 1)); },
         bytes({0xFF, 0x1F, 0x00, 0x01})},
        {"f32 2.5", [](auto &w) { w.putField(2, 2.5f); }, bytes({0x24, 0x00, 0x00, 0x20, 0x40})},
        {"f64 1.0", [](auto &w) { w.putField(1, 1.0); },
         bytes({0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F})},
        {"byte", [](auto &w) { w.putField(3, std::uint8_t(0xAB)); }, bytes({0x31, 0xAB})},
        {"signed 32-bit as two's complement", [](auto &w) { w.putField(1, std::int32_t(-2)); },
         bytes({0x14, 0xFE, 0xFF, 0xFF, 0xFF})},
        {"register f32 under field 3",
         [](auto &w) {
             // The length 8 is made up of three bytes for the timestamp as field 1 and five for
             // the value as field 2.
             w.putField(3, crdt::LwwRegister<float> {2.5f, crdt::Id(1, 5)});
         },
         bytes({0x3C, 0x08, 0x00, 0x00, 0x00, 0x1F, 0x01, 0x05, 0x24, 0x00, 0x00, 0x20, 0x40})},
        {"list of three empty elements",
         [](auto &w) {
             // The length 16 is one byte for the count and five for each element. Empty elements
             // keep their tag 0C and a zero length, since the count would not match otherwise. A
             // nested record without content, in the next row, is removed together with its tag.
             w.putSubBlock(1, [&] {
                 w.putVarUInt64(3);
                 for (int i = 0; i < 3; ++i)
                     w.putListElement([] {});
             });
         },
         bytes({0x1C, 0x10, 0x00, 0x00, 0x00, 0x03, 0x0C, 0x00, 0x00, 0x00, 0x00,
                0x0C, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00})},
        {"empty nested record leaves nothing", [](auto &w) { w.putField(4, Element {}); },
         QByteArray()},
    };
    for (const FieldRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hex(writeMemory(row.write)), hex(row.encoded));
    }
}

// The count is in UTF-8 bytes, not characters: one umlaut gives 02. A length of 200 takes two
// varint bytes, so with the encoding byte the total is 203.
TEST(TaggedEncoding, StringsCarryByteCountEncodingAndUtf8Bytes)
{
    const QString text(200, QLatin1Char('a'));
    const QByteArray encoded = writeMemory([&](auto &w) { w.putString(text); });
    ASSERT_EQ(encoded.size(), 203);
    EXPECT_EQ(hex(encoded.left(3)), "C8 01 01");

    const QString umlaut = QStringLiteral("\u00e4");
    EXPECT_EQ(hex(writeMemory([&](auto &w) { w.putString(umlaut); })), "02 01 C3 A4");
}

// The code has only the low four bits of a tag. 16 would need a fifth, which belongs to the index,
// so it is refused rather than stored as another field.
TEST(TaggedEncoding, TagOfTypeCodeAboveFifteenThrows)
{
    EXPECT_EQ(serialization::makeTag(8, 4), 0x84);
    EXPECT_EQ(serialization::tagType(0x84), 4);
    try {
        serialization::makeTag(1, 16);
        FAIL() << "no exception";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Local tag type is out of range (16)");
    }
}

} // namespace
