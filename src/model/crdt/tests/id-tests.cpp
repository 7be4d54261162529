/*
 * Checks the two kinds of identifier and how they are compared. The first tests cover UUIDs as
 * text, in order and as QUuid; the next cover ids, a 16-bit author index with a 48-bit counter, as
 * text and in arithmetic. The last ones compare ids through author tables whose numbering is
 * chosen to disagree with the order of the UUIDs, or with another table, so that a comparison by
 * bare index would fail.
 */
#include "crdt/id.h"
#include "crdt/uuid.h"
#include "crdt/uuidindexmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using crdt::Id;
using crdt::Uuid;

constexpr const char *firstFixedAuthor = "03d838ed-7925-4b6a-bf45-6ba222c966bd";

TEST(UuidTest, TextForms)
{
    struct Row
    {
        const char *name;
        const char *text;
        const char *expected; // nullptr: the nil UUID
    };
    // An opening brace fails as the first digit, while a closing one comes after the sixteenth
    // byte and is never read. Without the first dash the parser meets "7" where it needs "-".
    // Upper case is accepted but written back in lower case.
    const std::vector<Row> rows = {
        {"lower case", firstFixedAuthor, firstFixedAuthor},
        {"upper case", "03D838ED-7925-4B6A-BF45-6BA222C966BD", firstFixedAuthor},
        {"trailing text ignored", "03d838ed-7925-4b6a-bf45-6ba222c966bd}xyz", firstFixedAuthor},
        {"braces", "{03d838ed-7925-4b6a-bf45-6ba222c966bd}", nullptr},
        {"missing dash", "03d838ed7925-4b6a-bf45-6ba222c966bd", nullptr},
        {"too short", "03d838ed-7925-4b6a-bf45-6ba222c966", nullptr},
        {"not hexadecimal", "03d838ed-7925-4b6a-bf45-6ba222c966g0", nullptr},
        // Like a scanf "%02x" field, a byte may be one digit when a non-digit follows.
        {"one-digit last byte", "03d838ed-7925-4b6a-bf45-6ba222c966b-",
         "03d838ed-7925-4b6a-bf45-6ba222c9660b"},
        {"empty", "", nullptr},
        {"null", nullptr, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Uuid uuid = Uuid::fromString(row.text);
        if (row.expected == nullptr) {
            EXPECT_TRUE(uuid.isNull());
        } else {
            EXPECT_FALSE(uuid.isNull());
            EXPECT_EQ(uuid.toString().toStdString(), row.expected);
        }
    }
    EXPECT_EQ(Uuid().toString().toStdString(), "00000000-0000-0000-0000-000000000000");
}

TEST(UuidTest, OrderIsTheOrderOfTheTexts)
{
    const Uuid a = Uuid::fromString("0b5566fc-d546-4486-ab8f-305380c6e362");
    const Uuid b = Uuid::fromString("a4c7ad7d-5d71-4d0c-a07c-6256ac3fe108");
    // The first bytes, 0x0b and 0xa4, decide. Compared as signed chars, 0xa4 would be -92 and sort
    // first, so this holds only for unsigned bytes.
    EXPECT_LT(a, b);
    EXPECT_GT(b, a);
    EXPECT_FALSE(b < a);
    EXPECT_LT(Uuid(), a);
    // A byte above 0x7f must still sort above the smaller ones.
    const Uuid high = Uuid::fromString("ff000000-0000-0000-0000-000000000000");
    EXPECT_LT(b, high);
}

TEST(UuidTest, QUuidRoundTrip)
{
    const Uuid uuid = Uuid::fromString(firstFixedAuthor);
    // Comparing with Qt's own reading of the text catches a wrong byte order, which the round trip
    // below would miss if both directions had it.
    EXPECT_EQ(uuid.toQUuid(), QUuid(QString::fromLatin1(firstFixedAuthor)));
    EXPECT_EQ(Uuid::fromQUuid(uuid.toQUuid()), uuid);
}

TEST(IdTest, TextForms)
{
    EXPECT_EQ(Id(3, 17).toString().toStdString(), "3:17");
    EXPECT_EQ(Id().toString().toStdString(), "0:0");
    EXPECT_EQ(crdt::idRangeToString(Id(3, 17), Id(3, 20)).toStdString(), "3:17-3:20");

    struct Row
    {
        const char *text;
        Id expected;
    };
    // 281474976710655 is 2^48 - 1, the largest counter; one more makes the whole id null instead
    // of being cut down. A missing counter reads as 0, but a missing author number voids the id.
    // The separator need not be a colon.
    const std::vector<Row> rows = {
        {"3:17", Id(3, 17)},
        {"3:281474976710655", Id(3, Id::maxCounter)},
        {"3:281474976710656", Id()},
        {"65535:1", Id(65535, 1)},
        {"7/9", Id(7, 9)},
        {"x:5", Id()},
        {"4:", Id(4, 0)},
        {"", Id()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Id::fromString(std::string(row.text)), row.expected);
    }
}

TEST(IdTest, ArithmeticStaysInsideFortyEightBits)
{
    const Id last(3, Id::maxCounter);
    EXPECT_EQ(last.author(), 3);
    EXPECT_EQ(last.counter(), Id::maxCounter);
    // Stepping past either end of the counter range gives the null id and does not wrap.
    // Downwards, 3:5 - 5 is still 3:0 with its author, and one step more is null.
    EXPECT_TRUE((last + 1).isNull());
    EXPECT_EQ(Id(3, 5) + 2, Id(3, 7));
    EXPECT_EQ(Id(3, 5) - 5, Id(3, 0));
    EXPECT_TRUE((Id(3, 5) - 6).isNull());
    EXPECT_TRUE(Id(3, Id::maxCounter + 1).isNull());
}

// Supplies an author table in which the order of the indices contradicts the order of the UUIDs
// and one UUID has two indices.
class IdOrderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Index 1 has the larger UUID, so an order by index would give the wrong answers.
        authors = crdt::UuidIndexMap::fromEntries({
            {Uuid::fromString("e6027f0d-bc3a-4306-b2f7-47d6a0087bb5"), 1},
            {Uuid::fromString("03d838ed-7925-4b6a-bf45-6ba222c966bd"), 2},
            {Uuid::fromString("03d838ed-7925-4b6a-bf45-6ba222c966bd"), 3},
        });
    }
    crdt::UuidIndexMap authors;
};

TEST_F(IdOrderTest, EqualCountersGoByUuid)
{
    struct Row
    {
        const char *name;
        Id a, b;
        bool less, lessDescending, lessByAuthor;
    };
    // Author 2 has the smaller UUID; index 3 names the same UUID as index 2.
    const std::vector<Row> rows = {
        {"smaller counter first", Id(1, 4), Id(2, 5), true, true, false},
        {"equal counters, smaller uuid first", Id(2, 5), Id(1, 5), true, false, true},
        {"equal counters, larger uuid", Id(1, 5), Id(2, 5), false, true, false},
        {"same author, by counter", Id(1, 4), Id(1, 9), true, true, true},
        {"by author beats counters", Id(2, 90), Id(1, 3), false, false, true},
        {"equal uuids, different indices", Id(2, 5), Id(3, 5), false, false, false},
        {"equal uuids, reversed", Id(3, 5), Id(2, 5), false, false, false},
        {"equal ids", Id(1, 5), Id(1, 5), false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(crdt::idLess(row.a, row.b, authors), row.less);
        EXPECT_EQ(crdt::idLessAuthorDescending(row.a, row.b, authors), row.lessDescending);
        EXPECT_EQ(crdt::idLessByAuthor(row.a, row.b, authors), row.lessByAuthor);
    }
}

TEST(IdEqualAcrossMapsTest, ComparesAuthorsByUuid)
{
    const Uuid x = Uuid::fromString("237c507b-4dda-4ed1-9b3d-8a67edff7017");
    const Uuid y = Uuid::fromString("4d63ac2b-b8e5-4911-8f3d-2d2b4e18171c");
    // The tables number x as 1 and 7, and y as 2 and 1. So 1:5 in the first is 7:5 in the second,
    // while the identical-looking 1:5 there belongs to y.
    const auto one = crdt::UuidIndexMap::fromEntries({{x, 1}, {y, 2}});
    const auto other = crdt::UuidIndexMap::fromEntries({{y, 1}, {x, 7}});
    EXPECT_TRUE(crdt::idEqualAcrossMaps(Id(1, 5), one, Id(7, 5), other));
    EXPECT_FALSE(crdt::idEqualAcrossMaps(Id(1, 5), one, Id(1, 5), other));
    EXPECT_FALSE(crdt::idEqualAcrossMaps(Id(1, 5), one, Id(7, 6), other));
}

} // namespace
