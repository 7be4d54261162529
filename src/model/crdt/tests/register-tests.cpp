/*
 * Checks a register that keeps the value with the latest timestamp. Merging compares counters
 * first and author UUIDs on a tie, and a local write stamps the counter after the one already
 * stored.
 */
#include "crdt/lwwregister.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using crdt::Id;
using crdt::LwwRegister;
using crdt::Uuid;

// Index order and UUID order are opposite here, so a tie settled by index would fail the rows with
// equal counters.
class LwwRegisterTest : public ::testing::Test
{
protected:
    // Author 1 has the larger UUID, author 2 the smaller.
    crdt::UuidIndexMap authors = crdt::UuidIndexMap::fromEntries({
        {Uuid::fromString("e4a45ee1-9300-4e2c-bea8-02f1236580c8"), 1},
        {Uuid::fromString("0b5566fc-d546-4486-ab8f-305380c6e362"), 2},
    });
};

TEST_F(LwwRegisterTest, MergeRule)
{
    struct Row
    {
        const char *name;
        LwwRegister<int> own, incoming;
        bool taken;
    };
    const std::vector<Row> rows = {
        {"higher counter wins", {1, Id(1, 4)}, {2, Id(2, 5)}, true},
        {"lower counter loses", {1, Id(2, 5)}, {2, Id(1, 4)}, false},
        {"equal counters, smaller uuid incoming", {1, Id(1, 5)}, {2, Id(2, 5)}, true},
        {"equal counters, larger uuid incoming", {1, Id(2, 5)}, {2, Id(1, 5)}, false},
        {"same write", {1, Id(1, 5)}, {1, Id(1, 5)}, false},
        // Kept as every device merges stored files: the incoming value wins a tie.
        {"same timestamp, other value", {1, Id(1, 5)}, {2, Id(1, 5)}, true},
        {"never written loses to anything", {0, Id()}, {3, Id(1, 1)}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        LwwRegister<int> reg = row.own;
        EXPECT_EQ(reg.merge(row.incoming, authors), row.taken);
        // Value and timestamp move together: a taken merge equals the incoming register in both,
        // and a refused one changes neither.
        EXPECT_EQ(reg, row.taken ? row.incoming : row.own);
    }
}

TEST_F(LwwRegisterTest, SetStampsTheNextCounterOfTheLocalAuthor)
{
    LwwRegister<QString> reg;
    reg.set(QStringLiteral("a"), 2);
    EXPECT_EQ(reg.timestamp, Id(2, 1));
    // The counter goes on from 1 to 2 although the author changes, so the later write wins
    // whatever the UUIDs are.
    reg.set(QStringLiteral("b"), 1);
    EXPECT_EQ(reg.timestamp, Id(1, 2));
    EXPECT_EQ(reg.value, QStringLiteral("b"));

    // No counter follows maxCounter, so the write leaves a null timestamp.
    LwwRegister<int> full {0, Id(1, Id::maxCounter)};
    full.set(1, 1);
    EXPECT_TRUE(full.timestamp.isNull());
}

} // namespace
