#pragma once

// The author table of one document: author UUID to the 16-bit index that the document's ids
// carry, and back. Index 0 stands for "no author" and is never handed out. Indices are
// never reused or renumbered while a table lives; a table only grows.

#include "crdt/id.h"
#include "crdt/uuid.h"

#include "pestd/expected.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace crdt {

// Other table's index to this table's index, as merge returns it.
using IndexRemap = std::unordered_map<std::uint16_t, std::uint16_t>;

class UuidIndexMap
{
public:
    // The stored form: (UUID, index) pairs.
    using Entry = std::pair<Uuid, std::uint16_t>;

    // Empty: the first author entered gets index 1.
    UuidIndexMap() = default;

    // The 20 fixed authors at indices 1 to 20: the table assumed for stored content that
    // carries none of its own.
    static UuidIndexMap withFixedAuthors();
    // Entries are taken as they stand, a later one overwriting an earlier one with the same
    // UUID or index; the highest index becomes the largest index listed.
    static UuidIndexMap fromEntries(const std::vector<Entry> &entries);

    // In no particular order.
    std::vector<Entry> entries() const;

    // The author's index, entering a new author under the highest index plus one. The nil
    // UUID gives 0 and enters nothing. A table whose highest index is already 65535 refuses
    // new authors: it logs a warning and gives 0 rather than wrapping to the null author.
    std::uint16_t indexOf(const Uuid &uuid);
    std::uint16_t indexOf(const QUuid &uuid) { return indexOf(Uuid::fromQUuid(uuid)); }
    // The nil UUID for index 0 and for indices the table does not hold.
    Uuid uuidAt(std::uint16_t index) const;
    bool uuidLess(std::uint16_t a, std::uint16_t b) const { return uuidAt(a) < uuidAt(b); }

    std::size_t size() const { return m_indexByUuid.size(); }
    std::uint16_t highestIndex() const { return m_highestIndex; }

    // Enters every author of other (in ascending order of other's indices, so that equal
    // merges number new authors equally everywhere) and returns how other's indices
    // translate into this table's. When this table has no room for all of other's new
    // authors it enters none and fails: content whose author has no index cannot be taken
    // in without its ids turning into another author's.
    pestd::expected<IndexRemap, std::string> merge(const UuidIndexMap &other);

    bool operator==(const UuidIndexMap &) const = default;

private:
    std::unordered_map<Uuid, std::uint16_t> m_indexByUuid;
    std::unordered_map<std::uint16_t, Uuid> m_uuidByIndex;
    std::uint16_t m_highestIndex = 0;
};

// By counter; equal counters by the authors' UUIDs, ascending.
bool idLess(Id a, Id b, const UuidIndexMap &authors);
// By counter; equal counters by the authors' UUIDs, descending. A register keeps its value
// when this puts the incoming timestamp before its own.
bool idLessAuthorDescending(Id a, Id b, const UuidIndexMap &authors);
// Ids of one author index by counter; ids of different indices by their authors' UUIDs,
// whatever their counters.
bool idLessByAuthor(Id a, Id b, const UuidIndexMap &authors);
// The same counter and the same author UUID, each index read in its own table.
bool idEqualAcrossMaps(Id a, const UuidIndexMap &authorsOfA, Id b, const UuidIndexMap &authorsOfB);

} // namespace crdt
