/*
 * Checks the record of a page file's conversion, read and written as a short run of tagged fields:
 * an id, a device and a legacy flag. Reading starts from a fresh MigrationInfo, so fields absent
 * from the payload keep their initial values, and unknown fields are carried along as raw bytes.
 * The last test joins this to the author table, because the author in the id is a file index that
 * has to be translated by the reader.
 */
#include "scene/pagefile/pagefile-authors.h"
#include "scene/pagefile/pagefile-conversion.h"

#include "serialization/tagged-test-support.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>

using taggedtest::bytes;
using taggedtest::hex;
using taggedtest::writeMemory;

namespace {

struct PageFileConversion : ::testing::Test
{
    // Shared by the helpers and the tests. Records are built with its address, so it is a member
    // that outlives a record returned from read().
    crdt::UuidIndexMap authors = crdt::UuidIndexMap::withFixedAuthors();

    MigrationInfo read(const QByteArray &payload)
    {
        // No conversion is installed on this reader, so the author index in an id comes out as
        // stored.
        serialization::MemoryReader reader(payload.constData(),
                                           static_cast<std::uint32_t>(payload.size()));
        MigrationInfo info(&authors);
        scenefile::readConversionPayload(reader, info, static_cast<std::uint32_t>(payload.size()));
        return info;
    }
    QByteArray write(const MigrationInfo &info)
    {
        return writeMemory([&](serialization::MemoryWriter &writer) {
            scenefile::writeConversionPayload(writer, info);
        });
    }
};

TEST_F(PageFileConversion, OnlyTheIdLeavesTheRecordMarkedAsConverted)
{
    const MigrationInfo info = read(bytes({0x1F, 0x03, 0x01}));
    EXPECT_EQ(info.migrationId, crdt::Id(3, 1));
    // The payload ends after the id. Device 0 and legacy flag 1 are therefore the values of a
    // fresh record, not values that were read.
    EXPECT_EQ(info.device, 0);
    EXPECT_EQ(info.migratedLegacy, 1);
    EXPECT_TRUE(info.trailingBytes.empty());
}

TEST_F(PageFileConversion, EveryFieldIsWrittenAlsoWhenUnset)
{
    MigrationInfo info(&authors);
    // Set explicitly because a fresh record starts with 1 here.
    info.migratedLegacy = 0;
    // A null id is written as two zero bytes instead of being left out, so the record has the same
    // three fields in the same order either way. In the second case the author 21 appears as 15 in
    // hex.
    EXPECT_EQ(hex(write(info)), "1F 00 00 21 00 31 00");
    info.migrationId = crdt::Id(21, 1);
    info.device = 1;
    EXPECT_EQ(hex(write(info)), "1F 15 01 21 01 31 00");
}

TEST_F(PageFileConversion, UnknownFieldComesBackAfterTheKnownOnes)
{
    const QByteArray payload = bytes({0x1F, 0x02, 0x01, 0x21, 0x01, 0x31, 0x00, 0x41, 0x07});
    const MigrationInfo info = read(payload);
    // The tag 0x41 is kept with its value 0x07, which is what lets the writer append the field
    // without understanding it.
    EXPECT_EQ(info.trailingBytes, (std::vector<std::uint8_t> {0x41, 0x07}));
    EXPECT_EQ(write(info), payload);
}

TEST_F(PageFileConversion, EmptyPayloadKeepsTheFreshRecord)
{
    // Bytes behind the payload must not be taken for fields.
    const QByteArray behind = bytes({0x1F, 0x02, 0x05, 0x21, 0x01});
    // The reader can see all five bytes, so only the length of 0 passed below keeps them from
    // being read as id (2, 5) and device 1.
    serialization::MemoryReader reader(behind.constData(),
                                       static_cast<std::uint32_t>(behind.size()));
    MigrationInfo info(&authors);
    scenefile::readConversionPayload(reader, info, 0);
    EXPECT_TRUE(info.migrationId.isNull());
    EXPECT_EQ(info.device, 0);
    EXPECT_EQ(info.migratedLegacy, 1);
}

TEST_F(PageFileConversion, MigrationIdUsesTheSceneAuthors)
{
    const crdt::Uuid converter = crdt::Uuid::fromString("f0000000-0000-4000-8000-00000000000a");
    // A table with a single entry, giving the converter the file index 9. The conversion payload
    // below uses that 9 as the author of its id.
    QByteArray table = bytes({1, 0x0C, 19, 0, 0, 0, 16});
    table.append(reinterpret_cast<const char *>(converter.bytes().data()), 16);
    table += bytes({9, 0});
    const QByteArray conversion = bytes({0x1F, 0x09, 0x02, 0x21, 0x00, 0x31, 0x00});

    // One buffer refilled per block, as the block loop reads them: the conversion installed
    // while reading the table applies to the payloads after it.
    serialization::BufferReader buffer(16);
    // Makes room, copies the payload in and returns its length, which the read functions need as
    // their limit. Each call overwrites the previous payload, so that one must be fully read
    // first.
    auto load = [&](const QByteArray &payload) {
        std::memcpy(buffer.prepare(static_cast<std::uint32_t>(payload.size())), payload.constData(),
                    static_cast<std::size_t>(payload.size()));
        return static_cast<std::uint32_t>(payload.size());
    };
    const std::uint32_t tableLength = load(table);
    const auto entries = scenefile::readAuthorTablePayload(buffer, tableLength);
    ASSERT_TRUE(scenefile::installAuthorConversion(buffer, authors,
                                                   crdt::UuidIndexMap::fromEntries(entries)));

    MigrationInfo info(&authors);
    // load() is an argument, so it has refilled the buffer before the function starts to read from
    // it.
    scenefile::readConversionPayload(buffer, info, load(conversion));
    // File index 9 became 21, the first index after the fixed authors, and the counter 2 is
    // untouched.
    EXPECT_EQ(info.migrationId, crdt::Id(21, 2));
    EXPECT_EQ(authors.uuidAt(21), converter);
}

} // namespace
