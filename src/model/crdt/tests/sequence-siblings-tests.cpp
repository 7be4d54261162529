// Runs without origins are placed through an index of the siblings instead of a scan of the
// whole list when several come in a row. The index must put every run where the scan does:
// a copy whose list is cut before each run (which makes the index stale, so that the scan
// places the run) must end up with the same elements, in stored order as a page is read and
// as a whole copy merged.

#include "crdt-test-values.h"

#include "crdt/sequence.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <random>
#include <string>
#include <vector>

namespace {

using crdt::Id;
using crdt::Uuid;
using crdttest::Chars;

template<typename T>
using Items = std::vector<crdt::Item<T>>;

Chars valueOfLength(std::uint32_t n, Chars *)
{
    return Chars {std::string(n, 'x')};
}

int valueOfLength(std::uint32_t, int *)
{
    return 7;
}

template<typename T>
std::vector<std::string> elementsOf(const crdt::Sequence<T> &sequence)
{
    std::vector<std::string> out;
    for (const auto &item : sequence.items()) {
        for (std::uint64_t k = 0; k < item.length(); ++k)
            out.push_back(fmt::format("{}:{}{}", sequence.authors().uuidAt(item.id.author()),
                                      item.id.counter() + k, item.isDeleted() ? "~" : ""));
    }
    return out;
}

// Mostly runs without origins, among runs hanging off earlier ones, runs with only a right
// origin (held, or lost: never delivered), and tombstones; in id order, as stored.
template<typename T>
Items<T> storedRuns(std::mt19937 &random, const std::vector<std::uint16_t> &authors)
{
    Items<T> items;
    std::vector<Id> elements; // every element delivered so far
    std::vector<Id> lost;
    // A long tombstone first, which the scanned copy cuts a piece off before every run.
    crdt::Item<T> first;
    first.id = Id(authors.front(), 1);
    first.deletedLength = 200;
    items.push_back(first);
    std::uint64_t clock = first.deletedLength;
    const auto pick = [&random](const std::vector<Id> &from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    const int count = std::uniform_int_distribution<int>(10, 80)(random);
    for (int n = 0; n < count; ++n) {
        const std::uint16_t author = authors[random() % authors.size()];
        const std::uint32_t length = crdt::ItemValueTraits<T>::runs ? 1 + random() % 3 : 1;
        const Id id(author, clock + 1);
        clock += length;
        const int kind = std::uniform_int_distribution<int>(0, 19)(random);
        if (kind == 0) {
            lost.push_back(id); // made somewhere, never arrives
            continue;
        }
        crdt::Item<T> item;
        item.id = id;
        if (!elements.empty() && kind <= 3)
            item.left = pick(elements);
        if (!elements.empty() && (kind == 4 || kind == 5 || kind == 3))
            item.right = pick(elements);
        if (!lost.empty() && kind == 6)
            item.right = pick(lost);
        if (kind == 7)
            item.deletedLength = length;
        else
            item.value = valueOfLength(length, static_cast<T *>(nullptr));
        for (std::uint32_t k = 0; k < length; ++k)
            elements.push_back(id + k);
        items.push_back(std::move(item));
    }
    return items;
}

// Cuts the first run that can be cut, which changes nothing about where elements stand but
// leaves the sibling index stale.
template<typename T>
void cutSomeRun(crdt::Sequence<T> &sequence)
{
    for (auto it = sequence.begin(); it != sequence.end(); ++it) {
        if (it->length() >= 2) {
            sequence.split(it, it->id + 1);
            return;
        }
    }
}

template<typename T>
void checkAgainstTheScan(unsigned seed)
{
    std::mt19937 random(seed);
    crdt::UuidIndexMap authors;
    std::vector<std::uint16_t> indices;
    // Table order and UUID order disagree, as they may on any device.
    for (const char *uuid :
         {"f0000000-0000-4000-8000-000000000003", "f0000000-0000-4000-8000-000000000001",
          "f0000000-0000-4000-8000-000000000002"})
        indices.push_back(authors.indexOf(Uuid::fromString(uuid)));
    const Items<T> items = storedRuns<T>(random, indices);

    crdt::Sequence<T> scanned(authors);
    for (const auto &item : items) {
        cutSomeRun(scanned);
        scanned.integrateWithHint(item);
    }
    crdt::Sequence<T> indexed(authors);
    for (const auto &item : items)
        indexed.integrateWithHint(item);
    const auto expected = elementsOf(scanned);
    ASSERT_EQ(elementsOf(indexed), expected) << "seed " << seed;

    crdt::Sequence<T> merged(authors);
    merged.merge(indexed);
    ASSERT_EQ(elementsOf(merged), expected) << "seed " << seed;
}

TEST(SequenceSiblingsTest, RunsWithoutOriginsGoWhereTheScanPutsThem)
{
    for (unsigned seed = 1; seed <= 500; ++seed) {
        checkAgainstTheScan<Chars>(seed);
        if (HasFatalFailure())
            return;
    }
}

TEST(SequenceSiblingsTest, WholeItemsWithoutOriginsGoWhereTheScanPutsThem)
{
    for (unsigned seed = 1; seed <= 500; ++seed) {
        checkAgainstTheScan<int>(seed);
        if (HasFatalFailure())
            return;
    }
}

// Authors taking turns in id order end up each in one stretch, in UUID order: the index
// places most of them in front of the other author's runs, not at the end.
TEST(SequenceSiblingsTest, SiblingsWithoutOriginsStandByAuthorThenCounter)
{
    crdt::UuidIndexMap authors;
    const std::uint16_t late
        = authors.indexOf(Uuid::fromString("f0000000-0000-4000-8000-00000000000b"));
    const std::uint16_t early
        = authors.indexOf(Uuid::fromString("f0000000-0000-4000-8000-00000000000a"));
    crdt::Sequence<Chars> sequence(authors);
    std::string expectedEarly;
    std::string expectedLate;
    for (int i = 0; i < 30; ++i) {
        crdt::Item<Chars> item;
        const bool isEarly = i % 2 == 0;
        item.id = Id(isEarly ? early : late, std::uint64_t(1 + i));
        item.value = Chars {std::string(1, char('a' + i % 26))};
        (isEarly ? expectedEarly : expectedLate) += item.value.text;
        sequence.integrateWithHint(item);
    }
    EXPECT_EQ(crdttest::visibleText(sequence), expectedEarly + expectedLate);
}

} // namespace
