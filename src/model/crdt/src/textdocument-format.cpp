/*
 * Styles ranges of visible text by inserting start and end marker items into m_sequence, and
 * checks that those markers pair up. Both formatting methods turn a visual position into an item
 * with lookup(), insert through insertLocal() and then refresh the cache, because an insert can
 * split the item that was found. A pair stores no link between its two markers: one id is computed
 * from the other with startIdOf() and endIdOf(), so newId has to hand out the start id and the end
 * id of a pair back to back. validateMarkers() uses the same rule to find markers without a
 * partner and deletes them.
 */
#include "crdt/textdocument.h"

#include "crdt/textlog.h"

#include "shared/log.h"

#include <set>

namespace crdt {

namespace {

std::string textFormatIdList(const std::set<Id> &ids)
{
    std::string text = "[";
    for (Id id : ids) {
        // True once something follows the bracket, so no separator leads the list and an empty set
        // gives "[]".
        if (text.size() > 1)
            text += ", ";
        text += fmt::format("{}", id);
    }
    return text + "]";
}

} // namespace

// Walks the items from start to end and counts in nested how many pairs of the style cover the
// current text. The result lists the ids of new start markers; callers derive the end ids with
// endIdOf(). It stays empty if start can't be found or the whole range already has the style.
// rangesFormatted is called when notify is 1.
TextDocument::FormatChange TextDocument::formatRange(int start, int length, TextStyle style,
                                                     const IdGenerator &newId, int notify)
{
    LOG_DEBUG(categoryTextDocument, "format range start: {} length: {} style: {} callback: {}",
              start, length, style, notify);
    FormatChange result;
    const Position found = lookup(start);
    if (found.item == m_sequence.end()) {
        LOG_WARNING(categoryTextDocument, "- invalid start pos: {}", start);
        return result;
    }
    const MarkerStyle markers = styleMarkers(style);
    updateCache(found.item, start - found.offset, found.state);

    // Every stretch of the range outside a range of the style gets one new pair; a new pair
    // is closed in front of an existing start of the style rather than enclosing it.
    int nested = found.state.styleCount(style);
    const int end = start + length;
    int p = start;
    // Applies to the first text item alone, since the range may begin inside it; it is 0 from the
    // next item on.
    int offset = found.offset;
    bool open = false;
    int rangeStart = -1;
    iterator it = found.item;
    iterator lastCounted = m_sequence.end();
    std::vector<VisualRange> changed;
    while (it != m_sequence.end() && p < end) {
        if (it->isDeleted()) {
            ++it;
            continue;
        }
        const std::int32_t format = it->value.format;
        if (!it->value.isMarker()) {
            // A pair is opened at the first uncovered text rather than at a marker, so no pair is
            // created around nothing.
            if (nested <= 0 && !open) {
                const Id id = newId();
                const auto marker = m_sequence.insertLocal(Text::marker(markers.start), id, it,
                                                           static_cast<std::uint32_t>(offset));
                if (marker == m_sequence.end())
                    return result;
                result.added.push_back(id);
                LOG_DEBUG(categoryTextDocument, "- marker start inserted: {}", *marker);
                open = true;
                rangeStart = p;
                // The insert splits the item at offset. What remains behind the marker begins
                // exactly at p, so the walk goes on there with offset 0.
                it = std::next(marker);
                // The entry cached above describes the item in front of the new marker; behind it
                // the style counts once more.
                if (p == start)
                    updateCache(it, start, found.state + style);
                offset = 0;
            }
            p += visualLength(*it) - offset;
            offset = 0;
            lastCounted = it;
            ++it;
            continue;
        }
        if (format == markers.start) {
            LOG_DEBUG(categoryTextDocument, "- encountered start (nested increased)");
            if (nested <= 0 && open) {
                const Id id = newId();
                const auto marker = m_sequence.insertLocal(Text::marker(markers.end), id, it, 0);
                LOG_DEBUG(categoryTextDocument, "- marker end inserted: {}", *marker);
                formatRangesAppend(changed, rangeStart, p);
                open = false;
            }
            ++nested;
        } else if (format == markers.end) {
            LOG_DEBUG(categoryTextDocument, "- encountered end (nested decreased)");
            --nested;
        }
        ++it;
    }

    if (!open) {
        LOG_DEBUG(categoryTextDocument, "no open range - do nothing");
    } else if (p > end) {
        // The last item reaches beyond end, so the end marker goes inside it. Formatting 2 to 5 of
        // "abcdefgh" leaves "cdefgh" behind the start marker: p becomes 8, and 6 - (8 - 5) = 3
        // puts the end marker behind "cde".
        const int inside = visualLength(*lastCounted) - (p - end);
        LOG_DEBUG(categoryTextDocument, "-- insert end with offset: {}", inside);
        const Id id = newId();
        const auto marker = m_sequence.insertLocal(Text::marker(markers.end), id, lastCounted,
                                                   static_cast<std::uint32_t>(inside));
        LOG_DEBUG(categoryTextDocument, "- marker end inserted (with offset): {}", *marker);
        formatRangesAppend(changed, rangeStart, end);
    } else {
        // Either the text stopped exactly at end or the sequence ran out first. In both cases the
        // marker goes in front of it, and the range reported stops at p.
        if (p < end)
            LOG_WARNING(categoryTextDocument, "length is outside document by {}", end - p);
        const Id id = newId();
        const auto marker = m_sequence.insertLocal(Text::marker(markers.end), id, it, 0);
        LOG_DEBUG(categoryTextDocument, "- marker end inserted: {}", *marker);
        formatRangesAppend(changed, rangeStart, p);
    }
    if (notify == 1 && !changed.empty() && rangesFormatted)
        rangesFormatted(changed);
    return result;
}

// Inserts one pair whose start marker carries the payload, and returns the start id, or a null id
// if nothing was inserted. Unlike formatRange() it doesn't fill gaps: if the style touches the
// range at all, the call is refused, so payload pairs made here don't nest or overlap.
Id TextDocument::formatRangeWithPayload(int start, int length, TextStyle style,
                                        const QString &payload, const IdGenerator &newId,
                                        int notify)
{
    LOG_DEBUG(categoryTextDocument,
              "format range (payload) start: {} length: {} style: {} payload of {}", start, length,
              style, payload.size());
    const Position found = lookup(start);
    if (found.item == m_sequence.end()) {
        LOG_WARNING(categoryTextDocument, "- invalid start pos: {}", start);
        return {};
    }
    if (payload.isEmpty())
        LOG_WARNING(categoryTextDocument, "calling payload formatting without any payload");
    LOG_DEBUG(categoryTextDocument, "- checking if range contains style...");
    if (found.state.styleCount(style) >= 1) {
        LOG_WARNING(categoryTextDocument, "-- payload style already set for range, abort.");
        return {};
    }
    if (rangeContainsPayloadStyle(found.item, m_sequence.end(), style, start, length,
                                  found.offset)) {
        LOG_WARNING(categoryTextDocument, "-- range contains payload style, abort.");
        return {};
    }
    LOG_DEBUG(categoryTextDocument, "- range OK (do not contain payload style)");
    const MarkerStyle markers = styleMarkers(style);
    const Id startId = newId();
    const auto marker
        = m_sequence.insertLocal(Text::marker(markers.start, payload), startId, found.item,
                                 static_cast<std::uint32_t>(found.offset));
    if (marker == m_sequence.end())
        return {};
    updateCache(std::next(marker), start, found.state + style);
    const int end = start + length;
    // The end is looked up only now, because the first insert may have split the item that holds
    // it. Visual positions are unchanged, as a marker has no visual length.
    const Position endAt = lookup(end);
    m_sequence.insertLocal(Text::marker(markers.end), newId(), endAt.item,
                           static_cast<std::uint32_t>(endAt.offset));
    if (notify == 1 && rangesFormatted)
        rangesFormatted({{start, end}});
    return startId;
}

// Returns true if unpaired markers were found, in which case they are deleted, and false if the
// sequence was left as it was.
bool TextDocument::validateMarkers()
{
    // Pairs are matched by id alone: a start counts as paired only when its end follows.
    std::set<Id> open[3];
    std::set<Id> bad;
    static const char *const endNames[] = {"bold", "italic", "link"};
    for (const TextItem &item : m_sequence.items()) {
        if (!isLiveMarker(item) || !isStyleMarker(item.value.format))
            continue;
        // Both markers of a style share a slot: formats 1 and 2 give 0, 3 and 4 give 1, 5 and 6
        // give 2. The slot also indexes endNames.
        const int slot = (item.value.format - 1) / 2;
        if (isStartMarker(item.value.format)) {
            open[slot].insert(item.id);
            continue;
        }
        // An end that comes before its start finds nothing to erase. It is bad, and its start, met
        // later, stays open and is bad as well.
        const Id start = startIdOf(item.id);
        if (open[slot].erase(start) == 0) {
            bad.insert(item.id);
            LOG_WARNING(categoryTextDocument, "encountered {} end with id {}, missing start id {}",
                        endNames[slot], item.id, start);
        }
    }
    if (bad.empty() && open[0].empty() && open[1].empty() && open[2].empty()) {
        LOG_DEBUG(categoryTextDocument, "No invalid markers found");
        return false;
    }
    LOG_WARNING(categoryTextDocument, "Format markers mismatch:");
    LOG_WARNING(categoryTextDocument, " - ids missing start: {}", textFormatIdList(bad));
    LOG_WARNING(categoryTextDocument, " - bold missing end: {}", textFormatIdList(open[0]));
    LOG_WARNING(categoryTextDocument, " - italic missing end: {}", textFormatIdList(open[1]));
    LOG_WARNING(categoryTextDocument, " - link missing end: {}", textFormatIdList(open[2]));
    // Starts still open have no end behind them, so they join the ends without a start for
    // deletion.
    for (const auto &starts : open)
        bad.insert(starts.begin(), starts.end());
    invalidateCache();
    for (Id id : bad) {
        if (m_sequence.isUnseen(id))
            continue;
        const auto it = m_sequence.findFrom(id, m_sequence.begin());
        if (it != m_sequence.end())
            m_sequence.deleteRange(it, 0, 0);
    }
    return true;
}

} // namespace crdt
