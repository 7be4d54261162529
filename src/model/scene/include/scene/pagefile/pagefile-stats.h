#pragma once

// The statistics block of a page file.

#include "scene/model/pagestats.h"
#include "scene/pagefile/pagefile-register.h"
#include "scene/serialization/tagged-encoding.h"

#include <cstdint>
#include <vector>

namespace scenefile::fieldnames {
inline constexpr const char *pageStats[]
    = {"skip", "loads", "merges", "textChars", "textLines", "keyboardCount"};
} // namespace scenefile::fieldnames

// The record of the statistics block, for every writer kind (the JSON mirror included).
// Writing stores loads + 1, wrapping at 32 bits; reading takes the counters as stored.
template<>
struct serialization::Codec<PageStats>
{
    static constexpr FieldNames fieldNames = scenefile::fieldnames::pageStats;

    template<typename W>
    static void write(W &writer, const PageStats &stats)
    {
        writer.putField(1, static_cast<std::uint32_t>(stats.loads + 1u))
            .putField(2, stats.merges)
            .putField(3, stats.textChars)
            .putField(4, stats.textLines)
            .putField(5, stats.keyboardCount);
        writer.putBytes(stats.rawTail);
    }

    // Absent counters keep their values; the raw tail becomes what follows the counters.
    template<typename R>
    static void read(R &reader, PageStats &stats, std::uint32_t limit)
    {
        reader.getField(1, stats.loads, limit)
            .getField(2, stats.merges, limit)
            .getField(3, stats.textChars, limit)
            .getField(4, stats.textLines, limit)
            .getField(5, stats.keyboardCount, limit);
        scenefile::readRawTail(reader, stats.rawTail, limit);
    }
};

namespace scenefile {

inline constexpr std::uint8_t pageStatsBlockVersion = 1;
inline constexpr std::uint8_t pageStatsBlockMinVersion = 0;

// The statistics block read into the scene's statistics. Statistics that already count a
// load mean the file is merged into a loaded page: the block only counts as a merge and is
// not decoded. An empty payload holds no field.
template<typename R>
void readPageStatsPayload(R &reader, PageStats &stats, std::uint32_t payloadLength)
{
    if (stats.loads != 0) {
        ++stats.merges;
        return;
    }
    if (payloadLength == 0) {
        stats.rawTail.clear();
        return;
    }
    serialization::Codec<PageStats>::read(reader, stats, payloadLength);
}

template<typename W>
void writePageStatsPayload(W &writer, const PageStats &stats)
{
    serialization::Codec<PageStats>::write(writer, stats);
}

} // namespace scenefile
