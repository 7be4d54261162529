/*
 * Covers the block header of the page file and the way a block that is not understood is kept.
 * Headers are read from and written to a QBuffer, and the results are compared with bytes given in
 * hex. The fixed part is 8 bytes: a four-byte little-endian payload length, then the extra
 * header's length, minVersion, version and tag, followed by the extra header itself. Failed reads
 * are recognised by return value and log text, failed writes by an exception.
 */
#include "scene/pagefile/scenefile.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Reads a block the way the readers do (header from the device, payload into a buffer) and
// keeps it raw.
QByteArray keepFirstBlock(const QByteArray &file, qint64 &stored)
{
    QBuffer device;
    device.setData(file);
    device.open(QIODevice::ReadOnly);
    // The first block starts at offset 43, so callers put 43 bytes of any content in front of it.
    device.seek(43);
    serialization::DeviceReader reader(&device);
    // Taken before the header is read, since reading moves the device on; the warning reports this
    // position as the start of the block.
    const qint64 start = device.pos();
    BlockHeader header;
    EXPECT_GT(readBlockHeader(reader, header), 0);
    QByteArray payload(qsizetype(header.payloadLength()), '\0');
    EXPECT_EQ(device.read(payload.data(), payload.size()), payload.size());
    const serialization::MemoryReader buffer(payload.constData(),
                                             static_cast<std::uint32_t>(payload.size()));
    QByteArray entry;
    stored = SceneFile::keepUnknownBlock(header, entry, buffer, header.payloadLength(), start);
    return entry;
}

TEST(SceneFileBlocks, HeaderReadFromDevice)
{
    struct Row
    {
        const char *name;
        QByteArray file;
        int result;
        std::vector<std::uint8_t> extra;
        const char *warning;
    };
    // Reads as payload length 4, no extra header, minVersion 1, version 2, tag 5. The second
    // sample has extra length 3 and tag 0xc8.
    const QByteArray plain = QByteArray::fromHex("0400000000010205");
    const QByteArray withExtra = QByteArray::fromHex("04000000030102c8") + "abc";
    const Row rows[] = {
        {"end of file", QByteArray(), 0, {}, nullptr},
        {"header of 8 bytes", plain + "payload", 8, {}, nullptr},
        {"extra header", withExtra, 11, {'a', 'b', 'c'}, nullptr},
        {"cut inside the 8 bytes", plain.left(3), -1, {}, "Unable to read header: 3/8 bytes"},
        {"cut inside the extra header",
         withExtra.left(10),
         -1,
         {},
         "Unable to read extra header: 2/3 bytes"},
    };
    // The result is the number of header bytes taken, 0 at a clean end of file and -1 for a header
    // that breaks off. Only the last of these logs a warning.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QBuffer device;
        device.setData(row.file);
        device.open(QIODevice::ReadOnly);
        serialization::DeviceReader reader(&device);
        BlockHeader header;
        qztest::CategoryLogCapture log("default");
        EXPECT_EQ(readBlockHeader(reader, header), row.result);
        if (row.result > 0) {
            // Rebuilds the fixed part from the decoded fields, which catches a field that was read
            // from the wrong byte.
            EXPECT_EQ(header.header(),
                      makeBlockHeader(header.tag(), header.version(), header.minVersion(),
                                      header.extraHeaderLength(), 4));
            EXPECT_EQ(header.extraHeader(), row.extra);
            // The device must stop right behind the header, with the payload still unread.
            EXPECT_EQ(device.pos(), row.result);
        }
        if (row.warning) {
            ASSERT_EQ(log.records().size(), 1u);
            EXPECT_EQ(log.records()[0].type, QtWarningMsg);
            EXPECT_EQ(log.records()[0].message, QString::fromLatin1(row.warning));
        } else {
            EXPECT_TRUE(log.records().empty());
        }
    }
}

TEST(SceneFileBlocks, KeptBlockHoldsHeaderExtraHeaderAndPayloadAsRead)
{
    // Tag 200, version 0, minVersion 0, three extra header bytes, a 4-byte payload.
    const QByteArray block = QByteArray::fromHex("04000000030000c8") + "xyz" + "\x01\x02\x03\x04";
    // Another header follows the block, so keeping too much would show: the entry must end after 8
    // + 3 + 4 = 15 bytes.
    const QByteArray file = QByteArray(43, ' ') + block + QByteArray::fromHex("00000000000001ff");

    qztest::CategoryLogCapture log("default");
    qint64 stored = 0;
    const QByteArray entry = keepFirstBlock(file, stored);
    EXPECT_EQ(entry, block);
    EXPECT_EQ(stored, block.size());
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records()[0].type, QtWarningMsg);
    EXPECT_EQ(log.records()[0].message,
              QStringLiteral("Unknown block starts at 43: tag=0xc8(200), version=0, "
                             "minVersion=0, extra len=3, payload size=4"));
}

TEST(SceneFileBlocks, KeptBlockWithoutPayload)
{
    const QByteArray block = QByteArray::fromHex("0000000000010306");
    qztest::CategoryLogCapture log("default");
    qint64 stored = 0;
    EXPECT_EQ(keepFirstBlock(QByteArray(43, ' ') + block, stored), block);
    EXPECT_EQ(stored, 8);
    ASSERT_EQ(log.records().size(), 1u);
    // Tag 6 has a name and is logged with it, while tag 200 above is logged as a number.
    EXPECT_EQ(log.records()[0].message,
              QStringLiteral("Unknown block starts at 43: tag=0x6(CrdtTextItem), version=3, "
                             "minVersion=1, extra len=0, payload size=0"));
}

TEST(SceneFileBlocks, WrittenHeaderTakesTheExtraLengthFromTheVector)
{
    // The length byte says 9, the vector holds 2: what is written must describe what follows.
    BlockHeader header(7, 2, 1, 9, 300);
    header.extraHeader() = {0xaa, 0xbb};
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    serialization::DeviceWriter writer(&device);
    // 8 fixed bytes and 2 extra ones. In the data, 2c 01 is the payload length 300 and the fifth
    // byte is 02, not 09.
    EXPECT_EQ(SceneFile::writeBlockHeader(header, writer), 10u);
    EXPECT_EQ(device.data(), QByteArray::fromHex("2c01000002010207aabb"));

    device.seek(0);
    serialization::DeviceReader reader(&device);
    BlockHeader reread;
    EXPECT_EQ(readBlockHeader(reader, reread), 10);
    EXPECT_EQ(reread.tag(), 7);
    EXPECT_EQ(reread.payloadLength(), 300u);
    EXPECT_EQ(reread.extraHeader(), header.extraHeader());
}

TEST(SceneFileBlocks, ShortHeaderWriteThrows)
{
    QBuffer device;
    // A device opened for reading only accepts no bytes, which forces the write to fail.
    device.open(QIODevice::ReadOnly);
    serialization::DeviceWriter writer(&device);
    qztest::CategoryLogCapture log("default");
    try {
        SceneFile::writeBlockHeader(BlockHeader(10, 1, 0, 0, 20), writer);
        // Reached only when nothing was thrown; without it such a run would pass unnoticed.
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::runtime_error &error) {
        EXPECT_EQ(std::string(error.what()), "Fatal error in puts 8 bytes at position 0");
    }
}

TEST(SceneFileBlocks, ReadResultValues)
{
    EXPECT_EQ(SceneFile::ReadResult::read().value(), 1);
    EXPECT_EQ(SceneFile::ReadResult::failed().value(), 0);
    // The value is neither 0 nor 1, so a plain test for non-zero would take a newer version for a
    // successful read.
    EXPECT_EQ(SceneFile::ReadResult::newerVersion().value(), 256);
}

} // namespace
