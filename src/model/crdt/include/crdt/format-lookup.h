#pragma once

// Position lookups over the items of a text document: the item and offset that hold a
// visual position together with the open styles in front of it, moving an insertion point
// across adjacent markers, and the payload-style test of a range.

#include "crdt/textitem.h"
#include "crdt/textlog.h"
#include "crdt/textstyle.h"

#include "shared/log.h"

#include <functional>

namespace crdt {

// An item, an offset into it and the state in front of the item.
template<typename Iter>
struct TextPosition
{
    Iter item;
    int offset = 0;
    FormatState state;
};

// The last looked-up place. Usable only while position and all counts are at least 0.
template<typename Iter>
struct BasicPositionCache
{
    int position = -1;
    Iter node {};
    FormatState state;

    bool usable() const { return position >= 0 && state.isNonNegative(); }
    void invalidate()
    {
        position = -1;
        node = Iter {};
        state = {};
    }
};

using PositionCache = BasicPositionCache<TextItems::iterator>;

// Whether a marker should be left out of a state walk (id, item, walking backwards).
using MarkerIgnore = std::function<bool(Id, const TextItem &, bool)>;

FormatState applyMarkerFiltered(FormatState state, const TextItem &item, bool reverse,
                                const MarkerIgnore &ignore);

namespace detail {
void logUnknownMarker(const TextItem &item);
void logCacheMiss();
} // namespace detail

// The item that holds visual position p, the offset into it and the state in front of it.
// A position at or past the end gives the list end with the state after every marker, and
// the document's visual length in *visualEnd when asked for.
template<typename Iter, typename CacheIter>
TextPosition<Iter> findIteratorWithState(Iter first, Iter end,
                                         const BasicPositionCache<CacheIter> &cache, int p,
                                         int *visualEnd = nullptr)
{
    if (p < 0)
        return {end, 0, {}};
    Iter it = first;
    int n = 0;
    FormatState state;
    if (cache.usable() && cache.position > p) {
        // Walking back from the cached item: the state in front of each content item
        // follows from reverting the markers between it and the cache.
        Iter back = Iter(cache.node);
        n = cache.position;
        state = cache.state;
        while (back != first) {
            --back;
            const TextItem &item = *back;
            if (item.deletedLength != 0)
                continue;
            const std::int32_t format = item.value.format;
            if (format == 0)
                n -= static_cast<int>(item.value.str.size());
            else if (format == -1)
                n -= 1;
            else if (isStyleMarker(format))
                state.revertMarker(format);
            else
                detail::logUnknownMarker(item);
            if (p >= n)
                return {back, p - n, state};
        }
        detail::logCacheMiss();
        n = 0;
        state = {};
    } else if (cache.usable()) {
        it = Iter(cache.node);
        n = cache.position;
        state = cache.state;
    }
    for (; it != end; ++it) {
        const TextItem &item = *it;
        if (item.deletedLength != 0)
            continue;
        const std::int32_t format = item.value.format;
        if (isStyleMarker(format)) {
            state.applyMarker(format);
            continue;
        }
        if (format != 0 && format != -1) {
            detail::logUnknownMarker(item);
            continue;
        }
        const int length = visualLength(item);
        if (p < n + length)
            return {it, p - n, state};
        n += length;
    }
    if (visualEnd)
        *visualEnd = n;
    return {end, 0, state};
}

// The same lookup under the name the codecs and the position lookups of the document use.
template<typename Iter, typename CacheIter>
TextPosition<Iter> findIterator(Iter first, Iter end, const BasicPositionCache<CacheIter> &cache,
                                int p, int *visualEnd = nullptr)
{
    return findIteratorWithState(first, end, cache, p, visualEnd);
}

// Moves a place at an item boundary across adjacent markers until the active styles equal
// wanted: forward first (only from a marker or tombstone), then backward.
template<typename Iter>
TextPosition<Iter> snapToState(const TextPosition<Iter> &position, const FormatState &wanted,
                               Iter first, Iter end)
{
    if (position.state.sameStyles(wanted) || position.offset != 0)
        return position;
    if (position.item != end
        && (position.item->deletedLength != 0 || isMarker(position.item->value.format))) {
        FormatState state = position.state;
        Iter it = position.item;
        for (; it != end; ++it) {
            if (it->deletedLength != 0)
                continue;
            if (!isMarker(it->value.format))
                break;
            if (state.sameStyles(wanted))
                return {it, 0, state};
            state = applyMarkerFiltered(state, *it, false, {});
        }
        if (state.sameStyles(wanted))
            return {it, 0, state};
    }
    FormatState state = position.state;
    Iter it = position.item;
    while (it != first) {
        --it;
        if (it->deletedLength != 0)
            continue;
        if (!isMarker(it->value.format))
            break;
        state = applyMarkerFiltered(state, *it, true, {});
        if (state.sameStyles(wanted))
            return {it, 0, state};
    }
    return position;
}

namespace detail {
void logPayloadStart();
void logPayloadEnd();
} // namespace detail

// Whether a start or end marker of the style lies inside [a, a + b), walking from the item
// that holds a at offset c. Markers in front of that item are not looked at.
template<typename Iter>
bool rangeContainsPayloadStyle(Iter it, Iter end, TextStyle style, int a, int b, int c)
{
    const MarkerStyle markers = styleMarkers(style);
    int f = a;
    for (; f < a + b && it != end; ++it) {
        if (it->deletedLength != 0)
            continue;
        const std::int32_t format = it->value.format;
        if (format == 0 || format == -1) {
            f += visualLength(*it) - c;
            c = 0;
        } else if (format == markers.start) {
            detail::logPayloadStart();
            return true;
        } else if (format == markers.end) {
            detail::logPayloadEnd();
            return true;
        }
    }
    return false;
}

} // namespace crdt
