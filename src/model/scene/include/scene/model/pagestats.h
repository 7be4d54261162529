#pragma once

// The page statistics that travel with a page file: how often it was stored and merged, and
// what its typed text held at the last store.

#include <cstdint>
#include <vector>

struct PageStats
{
    // Every stored form carries this plus one: the count includes the store being made.
    std::uint32_t loads = 0;
    // Statistics blocks met while the scene already had statistics.
    std::uint32_t merges = 0;
    std::uint32_t textChars = 0;
    std::uint32_t textLines = 0;
    std::uint32_t keyboardCount = 0;
    // Fields of a newer writer, written back after the five counters.
    std::vector<std::uint8_t> rawTail;

    friend bool operator==(const PageStats &, const PageStats &) = default;
};
