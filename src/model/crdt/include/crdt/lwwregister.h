#pragma once

// A value that the latest write replaces: the higher timestamp counter wins, and between
// equal counters the author with the smaller UUID.

#include "crdt/id.h"
#include "crdt/uuidindexmap.h"

#include <cstdint>
#include <utility>

namespace crdt {

template<typename T>
struct LwwRegister
{
    T value {};
    // The null id for a value never written.
    Id timestamp;

    // Two writes under one timestamp with different values take the incoming one: every
    // device merges stored files by this rule, so it stays even though it is not symmetric.
    bool merge(const LwwRegister &incoming, const UuidIndexMap &authors)
    {
        if ((incoming.timestamp == timestamp && incoming.value == value)
            || idLessAuthorDescending(incoming.timestamp, timestamp, authors))
            return false;
        value = incoming.value;
        timestamp = incoming.timestamp;
        return true;
    }

    // Past the largest counter the timestamp becomes the null id.
    void set(T newValue, std::uint16_t localAuthor)
    {
        value = std::move(newValue);
        timestamp = Id(localAuthor, timestamp.counter() + 1);
    }

    bool operator==(const LwwRegister &) const = default;
};

} // namespace crdt
