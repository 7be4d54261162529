/*
 * Stores last-writer-wins registers as field 3 of a small record and reads them back, checking
 * values, timestamps and exact bytes. A register is a sub-block with its timestamp as field 1 and
 * its value as field 2. writeHolder puts a byte field 4 behind it, and readHolder reads that field
 * afterwards, which shows whether the register reader stopped where the next field begins.
 * Hand-made byte strings cover absent fields, surplus bytes and lengths or types that don't fit.
 */
#include "scene/pagefile/pagefile-register.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cmath>
#include <string>

using taggedtest::bytes;
using taggedtest::failureOf;
using taggedtest::hex;
using taggedtest::writeMemory;

namespace {

// A record holding one register as field 3, and a byte field 4 after it.
template<typename T, typename... Kind>
QByteArray writeHolder(const crdt::LwwRegister<T> &reg, Kind... kind)
{
    return writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writeRegister(writer, 3, reg, kind...);
        writer.putField(4, std::uint8_t(0x5a));
    });
}

// The register argument is taken by value and read in place, so its initial contents act as the
// defaults for absent fields. T has to be named by the caller when that argument is omitted,
// because a default argument can't deduce it.
template<typename T, typename... Kind>
crdt::LwwRegister<T> readHolder(const QByteArray &data, std::uint8_t *after = nullptr,
                                crdt::LwwRegister<T> reg = {}, Kind... kind)
{
    serialization::MemoryReader reader(data.constData(), static_cast<std::uint32_t>(data.size()));
    const auto limit = static_cast<std::uint32_t>(data.size());
    scenefile::readRegister(reader, 3, reg, limit, kind...);
    // Starts at 0, which differs from the 0x5a written by writeHolder, so a field 4 that wasn't
    // found can't pass for one that was.
    std::uint8_t byte = 0;
    reader.getField(4, byte, limit);
    if (after)
        *after = byte;
    return reg;
}

template<typename T, typename... Kind>
void expectRoundTrip(const crdt::LwwRegister<T> &reg, Kind... kind)
{
    // Equality of the registers alone would miss a reader that stops too early or too late; the
    // byte behind the register settles that.
    std::uint8_t after = 0;
    EXPECT_EQ(readHolder<T>(writeHolder(reg, kind...), &after, {}, kind...), reg);
    EXPECT_EQ(after, 0x5a);
}

constexpr crdt::Id kStamp {2, 300};

TEST(PageFileRegister, EveryValueKindComesBack)
{
    expectRoundTrip(crdt::LwwRegister<bool> {true, kStamp});
    // 200 lies above 127 and would come back negative if the stored byte were read as signed. The
    // -1 in the next row does the same for counts, where the sign has to survive an unsigned
    // encoding.
    expectRoundTrip(crdt::LwwRegister<std::int32_t> {200, kStamp}, scenefile::byteKind);
    expectRoundTrip(crdt::LwwRegister<std::int32_t> {-1, kStamp}, scenefile::countKind);
    expectRoundTrip(crdt::LwwRegister<float> {-2.5f, kStamp});
    expectRoundTrip(crdt::LwwRegister<crdt::Id> {crdt::Id(7, 12345678), kStamp});
    expectRoundTrip(crdt::LwwRegister<QString> {QStringLiteral("Ebene ü"), kStamp});
    expectRoundTrip(crdt::LwwRegister<QString> {QString(), kStamp});
    expectRoundTrip(crdt::LwwRegister<QSizeF> {QSizeF(1404.5, 1871.25), kStamp});
    expectRoundTrip(crdt::LwwRegister<QRectF> {QRectF(-1.5, 2, 300.25, 4e9), kStamp});
    expectRoundTrip(crdt::LwwRegister<std::uint32_t> {0xffffffffu, kStamp});
    expectRoundTrip(crdt::LwwRegister<std::optional<QRect>> {QRect(-4, 5, 600, 70), kStamp});
    // An empty rectangle that is present must stay distinct from no rectangle at all, which the
    // next row covers with a null timestamp.
    expectRoundTrip(crdt::LwwRegister<std::optional<QRect>> {QRect(), kStamp});
    expectRoundTrip(crdt::LwwRegister<std::optional<QRect>> {std::nullopt, crdt::Id()});
}

TEST(PageFileRegister, StoredBytes)
{
    struct Row
    {
        const char *name;
        QByteArray written;
        const char *expected;
    };
    // The length after 3C counts the timestamp and the value. The float takes 3 bytes for 1F 01 05
    // and 5 for 24 with its four bytes, giving 08. A count sits in a sub-block of its own: -1
    // becomes the five varint bytes FF FF FF FF 0F, so 3 + 5 + 5 gives 0D. The final 41 5A is
    // field 4.
    const Row rows[] = {
        {"float", writeHolder(crdt::LwwRegister<float> {2.5f, crdt::Id(1, 5)}),
         "3C 08 00 00 00 1F 01 05 24 00 00 20 40 41 5A"},
        // An enumeration in a byte register keeps its low byte.
        {"enumeration",
         writeHolder(crdt::LwwRegister<std::int32_t> {0x102, crdt::Id(1, 5)}, scenefile::byteKind),
         "3C 05 00 00 00 1F 01 05 21 02 41 5A"},
        {"signed count",
         writeHolder(crdt::LwwRegister<std::int32_t> {-1, crdt::Id()}, scenefile::countKind),
         "3C 0D 00 00 00 1F 00 00 2C 05 00 00 00 FF FF FF FF 0F 41 5A"},
        // A never-set register still carries its null timestamp.
        {"unset count", writeHolder(crdt::LwwRegister<std::uint32_t> {0xffffffffu, crdt::Id()}),
         "3C 0D 00 00 00 1F 00 00 2C 05 00 00 00 FF FF FF FF 0F 41 5A"},
        {"invalid optional rectangle",
         writeHolder(crdt::LwwRegister<std::optional<QRect>> {std::nullopt, crdt::Id(1, 5)}),
         "3C 0A 00 00 00 1F 01 05 2C 02 00 00 00 11 00 41 5A"},
        {"size", writeHolder(crdt::LwwRegister<QSizeF> {QSizeF(1.0, 2.0), crdt::Id(1, 5)}),
         "3C 18 00 00 00 1F 01 05 2C 10 00 00 00 00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 40 "
         "41 5A"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hex(row.written), row.expected);
    }
}

TEST(PageFileRegister, AbsentFieldsKeepTheDefaults)
{
    const crdt::LwwRegister<QSizeF> defaults {QSizeF(1404, 1872), crdt::Id()};
    // Register sub-block with the timestamp alone.
    const auto stampOnly
        = readHolder<QSizeF>(bytes({0x3C, 3, 0, 0, 0, 0x1F, 1, 5}), nullptr, defaults);
    EXPECT_EQ(stampOnly.value, QSizeF(1404, 1872));
    EXPECT_EQ(stampOnly.timestamp, crdt::Id(1, 5));
    // No register at all: field 4 comes first.
    std::uint8_t after = 0;
    // A missing register must not consume anything, otherwise the 0x41 tag of field 4 would be
    // lost and after would not become 9.
    const auto none = readHolder<QSizeF>(bytes({0x41, 9}), &after, defaults);
    EXPECT_EQ(none, defaults);
    EXPECT_EQ(after, 9);
    // A byte register without its value keeps value 0 for an enumeration.
    EXPECT_EQ(readHolder<std::int32_t>(bytes({0x3C, 3, 0, 0, 0, 0x1F, 1, 5}), nullptr, {},
                                       scenefile::byteKind)
                  .value,
              0);
}

TEST(PageFileRegister, BytesAfterTheTwoFieldsAreLeftToTheEnclosingRecord)
{
    // A field 3 inside the register is not the register's: the holder meets it next.
    const QByteArray data = bytes({0x3C, 7, 0, 0, 0, 0x1F, 1, 5, 0x21, 1, 0x31, 7});
    serialization::MemoryReader reader(data.constData(), static_cast<std::uint32_t>(data.size()));
    crdt::LwwRegister<bool> reg;
    scenefile::readRegister(reader, 3, reg, static_cast<std::uint32_t>(data.size()));
    EXPECT_TRUE(reg.value);
    EXPECT_EQ(reader.position(), 10u);
}

TEST(PageFileRegister, MalformedRegisters)
{
    struct Row
    {
        const char *name;
        QByteArray data;
        // Captureless lambdas convert to this function pointer. Each one fixes the value type with
        // which its bytes are read, so rows of different types fit in one table.
        std::string (*read)(const QByteArray &);
        const char *error;
    };
    // Positions count from the start of the data: five bytes of register header and three of
    // timestamp put the value's tag at 8, so a type mismatch is reported at 9. The short size
    // starts at 13 and should stop at 21, but two doubles end at 29. Its data is padded to 29
    // bytes, so the read itself succeeds and the check of the end position reports the error.
    const Row rows[] = {
        {"string value of type 4", bytes({0x3C, 8, 0, 0, 0, 0x1F, 1, 5, 0x24, 1, 2, 3, 4}),
         [](const QByteArray &data) { return failureOf([&] { readHolder<QString>(data); }); },
         "Serialization type (4) does not match actual type (12) at position 9"},
        {"float value of type 1", bytes({0x3C, 5, 0, 0, 0, 0x1F, 1, 5, 0x21, 1}),
         [](const QByteArray &data) { return failureOf([&] { readHolder<float>(data); }); },
         "Serialization type (1) does not match actual type (4) at position 9"},
        {"register longer than its record", bytes({0x3C, 100, 0, 0, 0, 0x1F, 1, 5, 0x21, 1}),
         [](const QByteArray &data) { return failureOf([&] { readHolder<bool>(data); }); },
         "Extracting length (100) at position (5) exceeds the limit (10)"},
        {"size of 8 bytes", bytes({0x3C, 16, 0, 0, 0, 0x1F, 1,    5,    0x2C, 8, 0, 0, 0, 1, 2,
                                   3,    4,  5, 6, 7, 8,    0x41, 0x5A, 0,    0, 0, 0, 0, 0}),
         [](const QByteArray &data) { return failureOf([&] { readHolder<QSizeF>(data); }); },
         "Read caused an overflow. Expected to stop at position 21 but real position is 29"},
        {"count running past its sub-block",
         bytes({0x3C, 10, 0, 0, 0, 0x1F, 1, 5, 0x2C, 1, 0, 0, 0, 0xFF, 0x0F}),
         [](const QByteArray &data) { return failureOf([&] { readHolder<std::uint32_t>(data); }); },
         "Read caused an overflow. Expected to stop at position 14 but real position is 15"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.read(row.data), row.error);
    }
}

TEST(PageFileRegister, EmptyValueContentsReadAsAbsent)
{
    // A value sub-block of length 0 is never written; it must not be read from the bytes
    // that follow it.
    const auto reg
        = readHolder<QSizeF>(bytes({0x3C, 8, 0, 0, 0, 0x1F, 1, 5, 0x2C, 0, 0, 0, 0, 0x41, 0x5A}),
                             nullptr, crdt::LwwRegister<QSizeF> {QSizeF(3, 4), crdt::Id()});
    EXPECT_EQ(reg.value, QSizeF(3, 4));
    EXPECT_EQ(reg.timestamp, crdt::Id(1, 5));
}

} // namespace
