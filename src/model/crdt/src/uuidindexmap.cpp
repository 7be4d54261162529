/*
 * Numbers authors: maps their UUIDs to 16-bit indices and back, with 0 for the null UUID, and
 * compares ids through such a table. A new author gets one past the highest index in use. Merging
 * enters the authors of another table and returns how its indices translate into this one's. The
 * comparisons break ties between authors by UUID, as two tables may number the same author
 * differently.
 */
#include "crdt/uuidindexmap.h"

#include "crdt/logging.h"

#include "shared/log.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_set>

namespace crdt {

namespace {

// A constant of the stored formats: ids stored without a table of their own name these
// authors by their position here (index 1 first). In ascending UUID order.
constexpr std::array<const char *, 20> fixedAuthorTexts = {
    "03d838ed-7925-4b6a-bf45-6ba222c966bd", "0b5566fc-d546-4486-ab8f-305380c6e362",
    "237c507b-4dda-4ed1-9b3d-8a67edff7017", "4d63ac2b-b8e5-4911-8f3d-2d2b4e18171c",
    "5292d52a-85f6-4540-92a7-9b5f9d66d224", "6890290d-0038-47e8-8f93-5569e8e15d1d",
    "6d4e69c1-c82c-4d12-8897-5f94999f3593", "6dff705b-bb8d-4dd7-ae35-d8c2cd374b8a",
    "72ca7f9d-832c-4854-8b5b-1291bbcd2724", "7542aed1-05af-4e31-94c1-c4a96a9b9769",
    "7b9dd5a6-4d20-44ba-8a69-2b2af1494830", "7ef62d4c-cc20-4afe-b95d-019fcc1b8145",
    "7f1a2b65-fcf7-4fd6-b34c-33c3bbf4bfc9", "a4c7ad7d-5d71-4d0c-a07c-6256ac3fe108",
    "b42dd15e-e3c6-4b32-9ef7-a1faf4c47604", "c8c26b6b-749f-4721-b6ef-ac8cf5bc5a8c",
    "c9af840f-39b2-48ea-b2e2-d7c02b66575f", "d263f57c-e137-4acc-a5eb-409a2dac9a83",
    "e4a45ee1-9300-4e2c-bea8-02f1236580c8", "e6027f0d-bc3a-4306-b2f7-47d6a0087bb5",
};

} // namespace

// Returns a copy, so a caller can enter more authors without touching the shared table.
UuidIndexMap UuidIndexMap::withFixedAuthors()
{
    // Built once; a function-local static is initialised safely from any thread.
    static const UuidIndexMap fixed = [] {
        UuidIndexMap table;
        // indexOf hands out 1, 2, 3 and so on, so the first text gets index 1 and the last one 20.
        // Another order of the array would change which author a stored index means.
        for (const char *text : fixedAuthorTexts)
            table.indexOf(Uuid::fromString(text));
        return table;
    }();
    return fixed;
}

// A UUID may come with several indices. With {x, 2} and {x, 3}, uuidAt finds x under both, while
// indexOf(x) returns the later 3.
UuidIndexMap UuidIndexMap::fromEntries(const std::vector<Entry> &entries)
{
    UuidIndexMap table;
    for (const auto &[uuid, index] : entries) {
        table.m_indexByUuid[uuid] = index;
        table.m_uuidByIndex[index] = uuid;
        table.m_highestIndex = std::max(table.m_highestIndex, index);
    }
    return table;
}

std::vector<UuidIndexMap::Entry> UuidIndexMap::entries() const
{
    return {m_indexByUuid.begin(), m_indexByUuid.end()};
}

// Returns 0 both for the null UUID and when the table is full. Gaps in the numbering are not
// filled: with indices 1 and 7 in use, the next author gets 8.
std::uint16_t UuidIndexMap::indexOf(const Uuid &uuid)
{
    if (uuid.isNull())
        return 0;
    if (const auto it = m_indexByUuid.find(uuid); it != m_indexByUuid.end())
        return it->second;
    // One past 65535 would be index 0, the null author: ids of the new author would then
    // read as nobody's, so the author is refused instead.
    if (m_highestIndex == std::numeric_limits<std::uint16_t>::max()) {
        LOG_WARNING(categoryItem, "Author table full, refusing author {}", uuid);
        return 0;
    }
    const auto index = static_cast<std::uint16_t>(m_highestIndex + 1);
    m_highestIndex = index;
    m_indexByUuid.emplace(uuid, index);
    m_uuidByIndex[index] = uuid;
    return index;
}

Uuid UuidIndexMap::uuidAt(std::uint16_t index) const
{
    if (index == 0)
        return {};
    const auto it = m_uuidByIndex.find(index);
    // An unknown index reads as the null UUID, just like index 0.
    return it == m_uuidByIndex.end() ? Uuid() : it->second;
}

pestd::expected<IndexRemap, std::string> UuidIndexMap::merge(const UuidIndexMap &other)
{
    std::vector<std::uint16_t> indices;
    indices.reserve(other.m_uuidByIndex.size());
    for (const auto &entry : other.m_uuidByIndex)
        indices.push_back(entry.first);
    // New authors are numbered in the order of this list, so sorting makes the result independent
    // of the order in which the container is walked.
    std::sort(indices.begin(), indices.end());
    // Checked before anything is entered, so that a refused merge leaves the table as it was.
    std::unordered_set<Uuid> fresh;
    for (std::uint16_t index : indices) {
        const Uuid uuid = other.uuidAt(index);
        // As a set, this counts an author once even if the other table holds it under two indices;
        // indexOf enters it once, too.
        if (!uuid.isNull() && !m_indexByUuid.contains(uuid))
            fresh.insert(uuid);
    }
    const std::size_t newAuthors = fresh.size();
    // Room is counted from the highest index and not from the number of entries, because gaps stay
    // unused: a highest index of 65530 leaves room for 5.
    const std::size_t room = std::numeric_limits<std::uint16_t>::max() - m_highestIndex;
    if (newAuthors > room) {
        LOG_WARNING(categoryItem, "Author table has room for {} more authors, refusing {}", room,
                    newAuthors);
        return pestd::make_unexpected(
            fmt::format("author table has room for {} more authors, not {}", room, newAuthors));
    }
    IndexRemap remap;
    remap.reserve(indices.size());
    for (std::uint16_t index : indices)
        remap[index] = indexOf(other.uuidAt(index));
    return remap;
}

// Orders by counter first; equal counters go by the authors' UUIDs, so the result does not hang on
// how this table numbers them.
bool idLess(Id a, Id b, const UuidIndexMap &authors)
{
    if (a.counter() != b.counter())
        return a.counter() < b.counter();
    return authors.uuidLess(a.author(), b.author());
}

bool idLessAuthorDescending(Id a, Id b, const UuidIndexMap &authors)
{
    if (a.counter() != b.counter())
        return a.counter() < b.counter();
    // Swapping the arguments, rather than negating the result, keeps the order strict: equal
    // authors give false both ways.
    return authors.uuidLess(b.author(), a.author());
}

bool idLessByAuthor(Id a, Id b, const UuidIndexMap &authors)
{
    if (a.author() == b.author())
        return a.counter() < b.counter();
    return authors.uuidLess(a.author(), b.author());
}

bool idEqualAcrossMaps(Id a, const UuidIndexMap &authorsOfA, Id b, const UuidIndexMap &authorsOfB)
{
    return a.counter() == b.counter()
        && authorsOfA.uuidAt(a.author()) == authorsOfB.uuidAt(b.author());
}

} // namespace crdt
