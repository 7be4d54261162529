/*
 * Checks how two migration records are compared, merged and stored. merge() works out a Decision,
 * four flags on whether to integrate or reset the text and the tree, without touching the local
 * record; integrate() returns the same decision and also takes over the other record when that one
 * wins. Author indexes have a meaning only through the UuidIndexMap a record points to, so the
 * fixture owns one table shared by its records. The last tests cover the binary and JSON forms,
 * including a record that lacks its later fields.
 */
#include "serialization/codec-test-support.h"

#include "scene/model/migrationinfo.h"
#include "scene/serialization/migrationinfo-codec.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace codectest;
using Decision = MigrationInfo::Decision;

// Beside the class's own namespace, where the test's printer finds it.
static std::ostream &operator<<(std::ostream &out, const Decision &d)
{
    return out << "{text " << d.integrateText << ", tree " << d.integrateTree << ", reset text "
               << d.resetText << ", reset tree " << d.resetTree << "}";
}

namespace {

// The defaults stand for a record that was not set: null id, device 0, no legacy flag.
struct Record
{
    crdt::Id id;
    std::uint8_t device = 0;
    std::uint8_t legacy = 0;
};

class MigrationInfoTest : public ::testing::Test
{
protected:
    MigrationInfoTest()
    {
        // Index 1 has the smaller UUID.
        smaller = authors.indexOf(crdt::Uuid::fromString("11111111-0000-0000-0000-000000000000"));
        larger = authors.indexOf(crdt::Uuid::fromString("22222222-0000-0000-0000-000000000000"));
    }

    MigrationInfo make(const Record &record) const
    {
        // The record keeps a pointer to the fixture's table, so it must not outlive the fixture.
        MigrationInfo info(&authors);
        info.migrationId = record.id;
        info.device = record.device;
        info.migratedLegacy = record.legacy;
        return info;
    }

    // Both UUIDs are registered in the constructor, so smaller and larger are indexes into this
    // table, not UUIDs.
    crdt::UuidIndexMap authors;
    std::uint16_t smaller = 0;
    std::uint16_t larger = 0;
};

TEST_F(MigrationInfoTest, DecisionsAndAdoption)
{
    // The flags are in the order the printer uses: integrate text, integrate tree, reset text,
    // reset tree.
    const Decision merge = {true, true, false, false};
    const Decision keepOwnTree = {true, false, false, false};
    const Decision takeOtherTree = {true, true, false, true};
    const Decision ignoreOther = Decision::all(false);
    const Decision replaceLocal = Decision::all(true);
    struct Row
    {
        const char *name;
        Record local;
        Record other;
        Decision decision;
        bool adopts;
    };
    const crdt::Id a1(smaller, 1);
    const crdt::Id b1(larger, 1);
    // An id's counter is its generation. When both are 1 the texts merge; the trees merge too
    // unless a side is legacy, in which case one tree is kept: device 1 beats device 0, then the
    // smaller UUID wins. With a later generation the higher counter takes everything, and equal
    // counters again fall to the smaller UUID. So b1 on device 1 beats a1 on device 0 in the first
    // row despite its larger UUID.
    const std::vector<Row> rows = {
        {"legacy copies, tablet copy into desktop", {a1, 0, 1}, {b1, 1, 1}, takeOtherTree, true},
        {"legacy copies, desktop copy into tablet", {b1, 1, 1}, {a1, 0, 1}, keepOwnTree, false},
        {"legacy desktop copies, other's UUID larger", {a1, 0, 1}, {b1, 0, 1}, keepOwnTree, false},
        {"legacy desktop copies, other's UUID smaller",
         {b1, 0, 1},
         {a1, 0, 1},
         takeOtherTree,
         true},
        {"one side legacy", {b1, 0, 0}, {a1, 0, 1}, takeOtherTree, true},
        {"no legacy, other wins", {b1, 0, 0}, {a1, 0, 0}, merge, true},
        {"no legacy, local wins", {a1, 0, 0}, {b1, 0, 0}, merge, false},
        {"local generation later", {crdt::Id(larger, 2), 0, 0}, {a1, 1, 1}, ignoreOther, false},
        {"other generation later", {a1, 1, 1}, {crdt::Id(larger, 3), 0, 0}, replaceLocal, true},
        {"same generation, local wins",
         {crdt::Id(smaller, 2)},
         {crdt::Id(larger, 2)},
         ignoreOther,
         false},
        {"same generation, other wins",
         {crdt::Id(larger, 2)},
         {crdt::Id(smaller, 2)},
         replaceLocal,
         true},
        {"identical ids", {a1, 0, 1}, {a1, 1, 1}, merge, true},
        {"local not set", {}, {b1, 0, 1}, merge, true},
        {"other not set", {a1, 0, 1}, {crdt::Id(), 1, 1}, merge, false},
        {"neither set", {}, {crdt::Id(), 1, 0}, merge, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MigrationInfo local = make(row.local);
        MigrationInfo other = make(row.other);
        // The local record has no trailing bytes, so these show whether the other record was
        // adopted whole.
        other.trailingBytes = {0x45, 0x01};
        const MigrationInfo before = local;

        EXPECT_EQ(local.merge(other), row.decision);
        EXPECT_TRUE(local == before);

        EXPECT_EQ(local.integrate(other), row.decision);
        const MigrationInfo &expected = row.adopts ? other : before;
        // Compared field by field, because == passes over migratedLegacy.
        EXPECT_EQ(local.migrationId, expected.migrationId);
        EXPECT_EQ(local.device, expected.device);
        EXPECT_EQ(local.migratedLegacy, expected.migratedLegacy);
        EXPECT_EQ(local.trailingBytes, expected.trailingBytes);
    }
}

TEST_F(MigrationInfoTest, EmptyOtherRecordIsReported)
{
    const MigrationInfo local = make({crdt::Id(smaller, 1)});
    qztest::CategoryLogCapture log("qz.scene.migration");
    // The decision is ignored here; what counts is that a null id on the other side gives exactly
    // one warning.
    local.merge(make({}));
    ASSERT_EQ(log.records().size(), 1u);
    EXPECT_EQ(log.records().front().type, QtWarningMsg);
    EXPECT_EQ(log.records().front().message, "Other migration id empty");
}

TEST_F(MigrationInfoTest, InitializeSetsTheRecordOnce)
{
    MigrationInfo info(&authors);
    // Author index 0 stands for no author, so the record stays unset and can still be initialized
    // later.
    info.initialize(0, 1, 0);
    EXPECT_TRUE(info.migrationId.isNull());

    // The third argument works in reverse: 0 sets migratedLegacy to 1, and 1 sets it to 0.
    info.initialize(larger, 1, 0);
    EXPECT_EQ(info.migrationId, crdt::Id(larger, 1));
    EXPECT_EQ(info.device, 1);
    EXPECT_EQ(info.migratedLegacy, 1);

    // A record that already has an id ignores further calls, whatever their arguments.
    info.initialize(smaller, 0, 1);
    EXPECT_EQ(info.migrationId, crdt::Id(larger, 1));
    EXPECT_EQ(info.device, 1);
    EXPECT_EQ(info.migratedLegacy, 1);

    MigrationInfo fresh(&authors);
    fresh.initialize(smaller, 0, 1);
    EXPECT_EQ(fresh.migratedLegacy, 0);
}

TEST_F(MigrationInfoTest, EqualityComparesAuthorsThroughEachTable)
{
    crdt::UuidIndexMap otherAuthors;
    // Two other authors come first, so the shared author gets an index different from the one in
    // the fixture's table. With equal indexes the test could not tell a comparison of UUIDs from
    // one of raw numbers.
    otherAuthors.indexOf(crdt::Uuid::fromString("33333333-0000-0000-0000-000000000000"));
    otherAuthors.indexOf(crdt::Uuid::fromString("44444444-0000-0000-0000-000000000000"));
    // The same author under another index.
    const std::uint16_t moved = otherAuthors.indexOf(authors.uuidAt(larger));
    ASSERT_NE(moved, larger);
    MigrationInfo here = make({crdt::Id(larger, 4), 1, 1});
    MigrationInfo there(&otherAuthors);
    there.migrationId = crdt::Id(moved, 4);
    there.device = 1;
    // This differs from the other record on purpose: the legacy flag does not count for equality,
    // while trailing bytes and the id's counter do.
    there.migratedLegacy = 0;
    EXPECT_TRUE(here == there);
    there.trailingBytes = {1};
    EXPECT_FALSE(here == there);
    there.trailingBytes.clear();
    there.migrationId = crdt::Id(moved, 5);
    EXPECT_FALSE(here == there);
}

TEST_F(MigrationInfoTest, StoredRecordRoundTrip)
{
    MigrationInfo info = make({crdt::Id(3, 1), 1, 0});
    info.trailingBytes = {0x41, 0x07};
    const QByteArray data
        = writeAllSinks([&](auto &w) { serialization::writeMigrationInfo(w, info); });
    // The id 3:1 is 1F 03 01, the device 21 01 and the legacy flag 31 00; the trailing bytes
    // follow unchanged.
    EXPECT_EQ(hex(data), "1F 03 01 21 01 31 00 41 07");

    MigrationInfo read(&authors);
    const ReadOutcome outcome = readMemory(
        data, [&](auto &r) { serialization::readMigrationInfo(r, read, data.size()); });
    EXPECT_EQ(outcome.failure, "");
    EXPECT_TRUE(read == info);
    EXPECT_EQ(read.migratedLegacy, 0);

    const QJsonObject json
        = writeJson([&](auto &w) { serialization::writeMigrationInfo(w, info); });
    // The legacy flag appears under the key "3", and the trailing bytes are left out of the JSON
    // form.
    EXPECT_EQ(jsonText(json), R"({"3":0,"device":1,"migrationId":"3:1"})");
}

TEST_F(MigrationInfoTest, RecordWithoutLegacyFieldCountsAsConverted)
{
    // Only the id is present. A missing device reads as 0, but a missing legacy flag reads as 1,
    // so the two must not share a default.
    const QByteArray data = bytes({0x1F, 0x02, 0x01});
    MigrationInfo read(&authors);
    readMemory(data, [&](auto &r) { serialization::readMigrationInfo(r, read, data.size()); });
    EXPECT_EQ(read.migrationId, crdt::Id(2, 1));
    EXPECT_EQ(read.device, 0);
    EXPECT_EQ(read.migratedLegacy, 1);
    EXPECT_TRUE(read.trailingBytes.empty());
}

} // namespace
