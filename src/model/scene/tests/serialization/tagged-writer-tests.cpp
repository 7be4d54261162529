/*
 * Runs one generic write lambda against the memory, device and counting sinks and holds the
 * results against spelled-out bytes or against each other. Whole samples are also read back
 * through the memory and the device reader. The other tests pin how sinks fail: a full memory
 * buffer drops the write and records level 2, while a value that does not fit or a refusing device
 * fails the call and leaves level 3.
 */
#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <stdexcept>

using namespace taggedtest;
using serialization::MemoryWriter;

namespace {

Sample richSample()
{
    Sample sample;
    // Above 127, so it would turn negative if it passed through a signed byte.
    sample.small = 200;
    sample.number = 0xFF000000u;
    sample.ratio = -0.25f;
    // Far beyond the range of a float, so narrowing on the way would show.
    sample.precise = 1e300;
    // Author indices above 127 take two varint bytes.
    sample.id = crdt::Id(300, (std::uint64_t(1) << 40) + 7);
    sample.point = QPointF(-1.5, 2e-9);
    // The first element has no field to write but must still count as a list entry; the last one
    // has only an id and undecoded bytes.
    sample.elements = {Element {}, Element {7, QString(300, QLatin1Char('e')), {}, {}},
                       Element {0, {}, crdt::Id(5, 6), {0x01, 0x02}}};
    sample.registers
        = {{crdt::Id(129, 1), {3.0f, crdt::Id(2, 9)}}, {crdt::Id(1, 200), {0.0f, crdt::Id()}}};
    // Ten characters, two of them two bytes long in UTF-8, and 150 more: 160 characters but 162
    // bytes, so the two counts cannot be confused.
    sample.text = QString::fromUtf8("gr\xc3\xbc\xc3\x9f dich ") + QString(150, QLatin1Char('x'));
    sample.nested = Element {-9, {}, crdt::Id(1, 1), {0x7A}};
    // Read as a tag, 0x7A has index 7. It follows field 10, when the reader has already asked for
    // index 7, and so stays undecoded.
    sample.unknown = {0x7A, 0x00};
    return sample;
}

TEST(TaggedWriter, IndexZeroWritesNothing)
{
    const auto writeAll = [](auto &w) {
        w.putField(0, std::uint8_t(1))
            .putField(0, std::uint32_t(1))
            .putField(0, 1.0f)
            .putField(0, 1.0)
            .putField(0, crdt::Id(1, 1))
            .putField(0, QPointF(1, 1))
            .putField(0, QStringLiteral("a"))
            .putField(0, Element {1, {}, {}, {}})
            .putField(0, std::vector<Element>(2));
    };
    EXPECT_EQ(writeMemory(writeAll).size(), 0);
    EXPECT_EQ(writeCounting(writeAll), 0);
}

TEST(TaggedWriter, SubBlockLengthCountsOnlyItsContents)
{
    // Index 2 becomes tag 0x2C, the length 3 in four little-endian bytes, then the three raw
    // bytes; tag and length field are not counted. The field under index 4 shows that writing
    // resumes directly behind them once the empty sub-block is taken back.
    const auto nested = [](auto &w) {
        w.putField(1, std::uint8_t(9));
        w.putField(2, Element {0, {}, {}, {0xA1, 0xA2, 0xA3}});
        w.putField(3, Element {});
        w.putField(4, std::uint8_t(8));
    };
    // The empty element under index 3 leaves no trace between its neighbours.
    const QByteArray expected
        = bytes({0x11, 0x09, 0x2C, 0x03, 0x00, 0x00, 0x00, 0xA1, 0xA2, 0xA3, 0x41, 0x08});
    EXPECT_EQ(hex(writeMemory(nested)), hex(expected));
    EXPECT_EQ(hex(writeDevice(nested)), hex(expected));
    EXPECT_EQ(writeCounting(nested), expected.size());
}

TEST(TaggedWriter, PutFixedRefusesValuesThatDoNotFit)
{
    struct Row
    {
        const char *name;
        std::uint64_t value;
        std::uint16_t n;
        // Picks the 64-bit putFixed; the failure text names the type, so the two overloads differ
        // there.
        bool wide;
        std::string failure;
        QByteArray written;
    };
    // The width asked for is capped at the size of the type: 70000 is 0x11170 and comes out as
    // four bytes although eight are asked. Zero fits even in no bytes.
    const std::vector<Row> rows = {
        {"256 in one byte",
         256,
         1,
         false,
         "putFixed overflow for 256(unsigned int) in 1 byte(s)",
         {}},
        {"1 in no bytes", 1, 0, false, "putFixed overflow for 1(unsigned int) in 0 byte(s)", {}},
        {"0 in no bytes", 0, 0, false, "", {}},
        {"more than four bytes asked", 70000, 8, false, "", bytes({0x70, 0x11, 0x01, 0x00})},
        {"65535 in two bytes", 65535, 2, false, "", bytes({0xFF, 0xFF})},
        {"64-bit past four bytes",
         std::uint64_t(1) << 40,
         4,
         true,
         "putFixed overflow for 1099511627776(unsigned long long) in 4 byte(s)",
         {}},
        {"64-bit in at most eight bytes", 0x0102030405060708, 9, true, "",
         bytes({0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto write = [&](auto &w) {
            if (row.wide)
                w.putFixed(row.value, row.n);
            else
                w.putFixed(static_cast<std::uint32_t>(row.value), row.n);
        };
        // Not writeMemory, because that helper expects level 0 and the failing rows end at level
        // 3.
        QByteArray buffer(16, '\0');
        MemoryWriter writer(buffer.data(), 16);
        EXPECT_EQ(failureOf([&] { write(writer); }), row.failure);
        EXPECT_EQ(hex(buffer.left(writer.position())), hex(row.written));
        EXPECT_EQ(writer.level(), row.failure.empty() ? 0 : 3);

        // The counting sink checks alike and counts what the memory sink holds.
        int count = 0;
        serialization::CountingWriter counter(&count);
        EXPECT_EQ(failureOf([&] { write(counter); }), row.failure);
        EXPECT_EQ(count, row.written.size());
    }
}

TEST(TaggedWriter, FullMemoryBufferDropsWritesAndRecordsLevelTwo)
{
    QByteArray buffer(10, '\0');
    MemoryWriter writer(buffer.data(), 10);
    const QByteArray eleven(11, 'x');
    // One byte too many drops the whole write, not just the eleventh byte, and the call does not
    // fail.
    writer.puts(eleven.constData(), 11);
    EXPECT_EQ(writer.position(), 0u);
    EXPECT_EQ(writer.level(), 2);
    EXPECT_EQ(writer.errorText(),
              "writting  11 bytes at position 0 in a buffer of 10 will cause "
              "overflow");
    EXPECT_EQ(buffer, QByteArray(10, '\0'));
    // The recorded level does not block the sink: a later write that fits still lands at position
    // 0.
    writer.putc('y');
    EXPECT_EQ(writer.position(), 1u);
    EXPECT_EQ(buffer.at(0), 'y');

    QByteArray exact(3, '\0');
    MemoryWriter filled(exact.data(), 3);
    // Tag and value take two bytes, so the next putc fills the third and last one.
    filled.putField(1, std::uint8_t(1));
    filled.putc(2);
    EXPECT_EQ(filled.level(), 0) << "a buffer filled exactly did not overflow";
    filled.putc(3);
    EXPECT_EQ(filled.level(), 2);
    // An overflowing putc records the level without a text, unlike puts.
    EXPECT_EQ(filled.errorText(), "");
    EXPECT_EQ(filled.position(), 3u);
}

TEST(TaggedWriter, SinksAgreeAndValuesReadBack)
{
    const std::vector<std::pair<const char *, Sample>> rows = {
        {"default", Sample {}},
        {"every field", richSample()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.first);
        // A named reference: clang 14 cannot capture a structured binding in a lambda.
        const Sample &sample = row.second;
        const auto write = [&](auto &w) { serialization::Codec<Sample>::write(w, sample); };
        // The same sample object goes through each sink, so its unordered map is walked in the
        // same order and the bytes can be compared directly.
        const QByteArray memory = writeMemory(write);
        EXPECT_EQ(hex(writeDevice(write)), hex(memory));
        EXPECT_EQ(writeCounting(write), memory.size());

        serialization::MemoryReader reader(memory.constData(),
                                           static_cast<std::uint32_t>(memory.size()));
        Sample read;
        serialization::Codec<Sample>::read(reader, read, static_cast<std::uint32_t>(memory.size()));
        EXPECT_EQ(read, sample);
        EXPECT_EQ(reader.errorText(), "");

        QBuffer device;
        // QBuffer ignores setData while it is open, so the data goes in first.
        device.setData(memory);
        device.open(QIODevice::ReadOnly);
        serialization::DeviceReader deviceReader(&device);
        Sample fromDevice;
        serialization::Codec<Sample>::read(deviceReader, fromDevice,
                                           static_cast<std::uint32_t>(memory.size()));
        EXPECT_EQ(fromDevice, sample);
    }
}

TEST(TaggedWriter, IdsPassTheAuthorConversion)
{
    const auto write = [](auto &w) {
        // Registered inside the lambda since each helper creates its own writer, and before the
        // first id is put.
        w.conversions().addConversion(
            serialization::Conversions::idKey(),
            std::function<serialization::AuthorConversion>(
                [](std::uint16_t author) -> std::uint16_t { return author == 3 ? 200 : author; }));
        w.putField(1, crdt::Id(3, 9)).putField(2, crdt::Id(4, 9));
    };
    // Author 3 becomes 200, which as a varint is C8 01. The converted id is one byte longer, so
    // the counting sink must convert too or it would report 6 instead of 7.
    const QByteArray expected = bytes({0x1F, 0xC8, 0x01, 0x09, 0x2F, 0x04, 0x09});
    EXPECT_EQ(hex(writeMemory(write)), hex(expected));
    EXPECT_EQ(writeCounting(write), expected.size());
}

// A device that takes no bytes.
class RefusingDevice : public QBuffer
{
protected:
    // QIODevice reports a failed write as -1; opening still works as for a plain QBuffer.
    qint64 writeData(const char *, qint64) override { return -1; }
};

TEST(TaggedDeviceWriter, RefusedWritesFail)
{
    struct Row
    {
        const char *name;
        std::function<void(serialization::DeviceWriter &)> write;
        std::string failure;
    };
    const std::vector<Row> rows = {
        {"puts", [](auto &w) { w.puts("abc", 3); }, "Fatal error in puts 3 bytes at position 0"},
        {"putc", [](auto &w) { w.putc(1); }, "Fatal error in putc at position 0"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh device and writer per row, since the expected texts name position 0.
        RefusingDevice device;
        device.open(QIODevice::WriteOnly);
        serialization::DeviceWriter writer(&device);
        EXPECT_EQ(failureOf([&] { row.write(writer); }), row.failure);
        EXPECT_EQ(writer.level(), 3);
        EXPECT_EQ(writer.errorText(), row.failure);
    }
}

} // namespace
