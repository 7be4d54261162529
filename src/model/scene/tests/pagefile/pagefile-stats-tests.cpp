/*
 * Checks how page statistics are written, read and merged, by sending payloads through two small
 * helpers. writeStats turns a PageStats into bytes, and readStats decodes bytes into a PageStats
 * the caller supplies, so what that object already holds decides the outcome: with loads at 0 the
 * payload is decoded, while statistics already loaded only gain one merge. A write stores loads
 * plus one and leaves the object alone, which is why expected values shift by one per round trip.
 */
#include "scene/pagefile/pagefile-stats.h"
#include "scene/serialization/json-sink.h"
#include "scene/serialization/tagged-reader.h"
#include "scene/serialization/tagged-writer.h"

#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>

using taggedtest::bytes;
using taggedtest::hex;
using taggedtest::writeMemory;

namespace {

QByteArray writeStats(const PageStats &stats)
{
    return writeMemory([&](serialization::MemoryWriter &writer) {
        scenefile::writePageStatsPayload(writer, stats);
    });
}

void readStats(const QByteArray &payload, PageStats &stats)
{
    serialization::MemoryReader reader(payload.constData(),
                                       static_cast<std::uint32_t>(payload.size()));
    scenefile::readPageStatsPayload(reader, stats, static_cast<std::uint32_t>(payload.size()));
}

TEST(PageStatsBlock, WritesAllFiveCountersWithOneMoreLoad)
{
    PageStats stats;
    stats.loads = 5;
    stats.merges = 2;
    stats.textChars = 300;
    stats.textLines = 4;
    stats.keyboardCount = 1;
    // A counter takes a tag byte and four little-endian bytes. Tag 14 is field 1 with type 4, 34
    // is field 3, and 300 is 0x12C, hence 2C 01 00 00.
    EXPECT_EQ(hex(writeStats(stats)),
              "14 06 00 00 00 24 02 00 00 00 34 2C 01 00 00 44 04 00 00 00 54 01 00 00 00");
    // The store itself does not count in memory.
    EXPECT_EQ(stats.loads, 5u);
    EXPECT_EQ(hex(writeStats(PageStats {})),
              "14 01 00 00 00 24 00 00 00 00 34 00 00 00 00 44 00 00 00 00 54 00 00 00 00");
}

TEST(PageStatsBlock, LoadsWrapAtThirtyTwoBits)
{
    PageStats stats;
    stats.loads = 4294967295u;
    PageStats reread;
    // 4294967295 + 1 does not fit 32 bits and is stored as 0, the value that also means "not
    // loaded yet" to a later read.
    readStats(writeStats(stats), reread);
    EXPECT_EQ(reread.loads, 0u);
}

TEST(PageStatsBlock, EachStoreAndLoadCountsOneLoad)
{
    PageStats first;
    readStats(writeStats(PageStats {}), first);
    EXPECT_EQ(first.loads, 1u);
    EXPECT_EQ(first.merges, 0u);

    PageStats second;
    readStats(writeStats(first), second);
    EXPECT_EQ(second.loads, 2u);
}

TEST(PageStatsBlock, LoadedStatisticsCountTheBlockAsAMerge)
{
    PageStats stats;
    stats.loads = 3;
    stats.textChars = 9;
    stats.rawTail = {0x61, 0x01};
    // Copied before the read, so the comparison also shows that textChars and rawTail stay
    // untouched.
    PageStats expected = stats;
    expected.merges = 1;
    // Not decoded at all: even a malformed payload only counts.
    readStats(bytes({0x14, 0x07, 0x00, 0x00, 0x00, 0x2C, 0xff, 0xff, 0xff, 0xff}), stats);
    EXPECT_EQ(stats, expected);
}

TEST(PageStatsBlock, AbsentLoadsLeaveTheStatisticsUnloaded)
{
    PageStats stats;
    readStats(bytes({0x24, 0x07, 0x00, 0x00, 0x00}), stats);
    EXPECT_EQ(stats.loads, 0u);
    EXPECT_EQ(stats.merges, 7u);
    // So a second statistics block of the same read is decoded rather than counted.
    readStats(writeStats(PageStats {}), stats);
    EXPECT_EQ(stats.loads, 1u);
    EXPECT_EQ(stats.merges, 0u);
}

TEST(PageStatsBlock, FieldsOfANewerWriterComeBackAfterTheCounters)
{
    // Fields 1, 2, then an unknown field 9, then field 3: decoding stops at field 9.
    const QByteArray payload
        = bytes({0x14, 1, 0, 0, 0, 0x24, 2, 0, 0, 0, 0x94, 0x01, 9, 9, 9, 9, 0x34, 3, 0, 0, 0});
    PageStats stats;
    readStats(payload, stats);
    EXPECT_EQ(stats.loads, 1u);
    EXPECT_EQ(stats.merges, 2u);
    EXPECT_EQ(stats.textChars, 0u);
    // The two decoded fields take 5 bytes each, so the tail starts at offset 10 with the two-byte
    // tag of field 9 (9 * 16 + 4 = 148, stored as 94 01) and takes field 3 along.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(stats.rawTail.data()),
                         qsizetype(stats.rawTail.size())),
              payload.mid(10));
    EXPECT_TRUE(writeStats(stats).endsWith(payload.mid(10)));

    // A sixth field of a newer version is kept the same way.
    const QByteArray sixth = writeStats(PageStats {}) + bytes({0x64, 6, 0, 0, 0});
    PageStats newer;
    readStats(sixth, newer);
    EXPECT_EQ(newer.rawTail, (std::vector<std::uint8_t> {0x64, 6, 0, 0, 0}));
    // The read left loads at 1. Set back to 0, the next write stores 1 again and the bytes can
    // match.
    newer.loads = 0;
    EXPECT_EQ(writeStats(newer), sixth);
}

TEST(PageStatsBlock, EmptyPayloadHoldsNoField)
{
    // Bytes behind the payload's end must not be taken for fields.
    const QByteArray buffer = writeStats(PageStats {});
    serialization::MemoryReader reader(buffer.constData(),
                                       static_cast<std::uint32_t>(buffer.size()));
    PageStats stats;
    // A leftover tail shows that a read of length 0 still clears the record.
    stats.rawTail = {1};
    scenefile::readPageStatsPayload(reader, stats, 0);
    EXPECT_EQ(stats, PageStats {});
}

TEST(PageStatsBlock, JsonFormCarriesTheStoredCounters)
{
    PageStats stats;
    stats.loads = 1;
    stats.keyboardCount = 4294967295u;
    serialization::JsonWriter writer;
    const QJsonObject object = writer.nestedObject(stats);
    EXPECT_EQ(object.value(QStringLiteral("loads")).toInt(), 2);
    EXPECT_EQ(object.value(QStringLiteral("merges")).toInt(), 0);
    // The counter goes into JSON as a signed 32-bit number, so its highest value comes out as -1.
    EXPECT_EQ(object.value(QStringLiteral("keyboardCount")).toInt(), -1);
    EXPECT_EQ(object.size(), 5);
}

} // namespace
