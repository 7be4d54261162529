#pragma once

// Value types for testing sequences: runs of characters that join and cut like text, and
// whole items that never do.

#include "crdt/item.h"
#include "crdt/sequence.h"
#include "crdt/uuidindexmap.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace crdttest {

struct Chars
{
    std::string text;
    bool operator==(const Chars &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Chars &chars)
{
    return out << '"' << chars.text << '"';
}

} // namespace crdttest

// Before any use of a sequence of Chars: the sequence's layout depends on its traits.
template<>
struct crdt::ItemValueTraits<crdttest::Chars>
{
    static constexpr bool runs = true;
    static std::uint64_t length(const crdttest::Chars &v) { return v.text.size(); }
    static bool joinable(const crdttest::Chars &a, const crdttest::Chars &b)
    {
        return !a.text.empty() && !b.text.empty();
    }
    static void append(crdttest::Chars &a, const crdttest::Chars &b) { a.text += b.text; }
    static std::optional<crdttest::Chars> part(const crdttest::Chars &v, std::uint32_t offset,
                                               std::uint32_t count)
    {
        return crdttest::Chars {v.text.substr(offset, count)};
    }
    static void truncate(crdttest::Chars &v, std::uint32_t count) { v.text.resize(count); }
    static ValueCheck check(const crdttest::Chars &v)
    {
        return v.text.empty() ? ValueCheck::Empty : ValueCheck::Valid;
    }
};

namespace crdttest {

// The live content of a sequence of runs, in order.
inline std::string visibleText(const crdt::Sequence<Chars> &sequence)
{
    std::string text;
    for (const auto &item : sequence.items()) {
        if (!item.isDeleted())
            text += item.value.text;
    }
    return text;
}

// The run holding visible position and the offset in it; end when position is the end.
template<typename T>
std::pair<typename crdt::Sequence<T>::iterator, std::uint32_t> locate(crdt::Sequence<T> &sequence,
                                                                      std::size_t position)
{
    std::size_t passed = 0;
    for (auto it = sequence.begin(); it != sequence.end(); ++it) {
        if (it->isDeleted())
            continue;
        const std::size_t length = it->length();
        if (position < passed + length)
            return {it, static_cast<std::uint32_t>(position - passed)};
        passed += length;
    }
    return {sequence.end(), 0};
}

// A device's copy of a run sequence with its own author table, edited by visible position.
class TextReplica
{
public:
    // authorsInTableOrder are entered into this replica's table in the given order, so that
    // different replicas can number the same authors differently.
    TextReplica(const crdt::Uuid &self, const std::vector<crdt::Uuid> &authorsInTableOrder = {})
    {
        for (const crdt::Uuid &uuid : authorsInTableOrder)
            authors.indexOf(uuid);
        author = authors.indexOf(self);
    }
    TextReplica(const TextReplica &) = delete;

    crdt::UuidIndexMap authors;
    crdt::Sequence<Chars> sequence {authors};
    std::uint16_t author = 0;

    std::pair<crdt::Sequence<Chars>::iterator, std::uint32_t> at(std::size_t position)
    {
        return locate(sequence, position);
    }

    // Counters above everything seen keep new items younger than their origins.
    crdt::Sequence<Chars>::iterator insert(std::size_t position, const std::string &text)
    {
        const auto [it, offset] = at(position);
        const crdt::Id id(author, sequence.clock() + 1);
        return sequence.insertLocal(Chars {text}, id, it, offset);
    }

    std::uint32_t remove(std::size_t position, std::uint32_t count)
    {
        const auto [it, offset] = at(position);
        return sequence.deleteNodes(it, offset, count).count;
    }

    std::string text() const { return visibleText(sequence); }
};

} // namespace crdttest
