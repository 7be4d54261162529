/*
 * Pins the stored form of one example UUID, as two 64-bit chunks, as JSON and as bytes in the
 * tagged stream, and reads both the chunks and the bytes back.
 */
#include "serialization/codec-test-support.h"

#include "serialization/uuid-codec.h"

#include <gtest/gtest.h>

using namespace codectest;

namespace {

const QUuid uuidCodecExample("00112233-4455-6677-8899-aabbccddeeff");

TEST(UuidCodec, StoredReversedInTwoChunks)
{
    const auto chunks = serialization::uuidChunks(uuidCodecExample);
    // The last eight UUID bytes come first. In the JSON, the high half of this chunk, 0x8899AABB,
    // shows as 2291772091.
    EXPECT_EQ(chunks[0], 0x8899AABBCCDDEEFFull);
    EXPECT_EQ(chunks[1], 0x0011223344556677ull);
    EXPECT_EQ(serialization::uuidFromChunks(chunks[0], chunks[1]), uuidCodecExample);
    EXPECT_EQ(jsonText(serialization::uuidJson(uuidCodecExample)),
              "{\"1\":{\"h\":2291772091,\"l\":3437096703},"
              "\"2\":{\"h\":1122867,\"l\":1146447479}}");
}

TEST(UuidCodec, ReadBackThroughTheTaggedStreams)
{
    const QByteArray data
        = taggedtest::writeMemory([](auto &w) { serialization::putUuid(w, uuidCodecExample); });
    // Both chunks little-endian in turn, which amounts to all sixteen bytes reversed.
    EXPECT_EQ(hex(data), "FF EE DD CC BB AA 99 88 77 66 55 44 33 22 11 00");
    QUuid read;
    const ReadOutcome outcome
        = readMemory(data, [&](auto &r) { read = serialization::getUuid(r, data.size()); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(read, uuidCodecExample);
}

} // namespace
