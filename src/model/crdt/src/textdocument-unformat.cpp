/*
 * Takes styles off visible ranges by deleting marker pairs, and brings deleted pairs back for
 * undo. removeFormat() deletes the pairs that touch a range, first walking back to the enclosing
 * starts and then forward to the ends, and styles again what lay outside the range; the payload
 * variant deletes overlapping pairs whole. The other methods work by marker id instead of by
 * position: removeFormatMarker() deletes one pair, reinsertFormatRangeWithPayload() restores one,
 * and applyFormatChange() does both for lists of pairs. Deleted markers stay in the sequence as
 * deleted items, which is what makes restoring at the old place possible.
 */
#include "crdt/textdocument.h"

#include "crdt/debug-dump.h"
#include "crdt/textlog.h"

#include "shared/log.h"

#include <algorithm>
#include <map>

namespace crdt {

namespace {

// Walks back from `from` over the live items in front of it, from `begin` on, while
// keepGoing() holds, keeping position at the visual position of the item met. Every marker
// goes to visit(it, enclosing): enclosing is set for a start marker of the style whose end
// the walk has not met, so its pair encloses where the walk began; a pair that closes before
// that place has its end met first. visit may delete the marker it is given.
template<typename Iterator, typename KeepGoing, typename Visit>
void walkBackOverMarkers(Iterator begin, Iterator from, int &position, const MarkerStyle &markers,
                         KeepGoing keepGoing, Visit visit)
{
    std::unordered_set<Id> closedBefore;
    Iterator it = from;
    while (keepGoing() && it != begin) {
        // Stepping back first means that the item at from is not visited; callers handle it in
        // their forward walk.
        --it;
        if (it->isDeleted())
            continue;
        if (!it->value.isMarker()) {
            position -= visualLength(*it);
            continue;
        }
        const std::int32_t format = it->value.format;
        if (format == markers.end)
            closedBefore.insert(startIdOf(it->id));
        // For S1 S2 text E2 and then from, the walk meets E2 and notes the id of S2. S2 is then
        // not enclosing, while S1 is.
        visit(it, format == markers.start && closedBefore.count(it->id) == 0);
    }
}

} // namespace

// The order of the steps matters. removeEnclosingStarts() fills u.deletedStarts, which
// removeStylesInRange() needs to recognise the ends to delete, and both must be done before
// reformatOutside() inserts new pairs. The result holds the start ids removed and added, which is
// the form applyFormatChange() takes to reverse the change.
TextDocument::FormatChange TextDocument::removeFormat(int start, int length, TextStyle style,
                                                      const IdGenerator &newId)
{
    LOG_DEBUG(categoryTextDocument, "remove format start: {} length: {} style: {}", start, length,
              style);
    const Position found = lookup(start);
    if (found.item == m_sequence.end()) {
        LOG_WARNING(categoryTextDocument, "- invalid start pos: {}", start);
        return {};
    }
    const int nested = found.state.styleCount(style);
    LOG_DEBUG(categoryTextDocument, " begin: {} offset: {} nested: {}", *found.item, found.offset,
              nested);

    // Outside the range a character must keep the style. At every marker of the style the
    // count splits into pairs that stay and pairs being deleted (the enclosing ones); a
    // character styled only by deleted pairs is re-formatted with a new pair afterwards:
    //
    //   S1 ...... S2 .. [ range ] .. E2 ..... E1     S1, S2 deleted, E1, E2 deleted
    //   <-- reformat --> [       ] <-- reformat -->
    Unformat u;
    if (nested > 0)
        removeEnclosingStarts(found, start, style, u);
    removeStylesInRange(found, start, length, style, nested, u);

    // With the pairs gone, the count of the style at this item is 0. The cache has to say so
    // before formatRange() looks up positions again, or it would take the text as still styled and
    // insert nothing.
    FormatState cached = found.state;
    cached.setStyleCount(style, 0);
    updateCache(found.item, start - found.offset, cached);

    reformatOutside(u.reformat, style, newId, u.result);
    // Only the parts inside the range are reported; the text styled again outside looks the same
    // as before.
    if (!u.changed.empty() && rangesFormatted)
        rangesFormatted(u.changed);
    return u.result;
}

// Deletes the start markers of the style in front of start whose pairs enclose it; the ranges
// in front that only they styled are noted to be styled again.
void TextDocument::removeEnclosingStarts(const Position &found, int start, TextStyle style,
                                         Unformat &u)
{
    const MarkerStyle markers = styleMarkers(style);
    // Number of enclosing pairs not yet deleted. Their starts all lie further in front, so they
    // all cover the text the walk is passing.
    int remaining = found.state.styleCount(style);
    FormatState state = found.state;
    int position = start - found.offset;
    // Right end of the stretch to be styled again, or -1 while there is none. It begins at start,
    // because the text just in front of the range loses the enclosing pairs too; at start 0 there
    // is no such text.
    int pendingEnd = start >= 1 ? start : -1;
    const auto visit = [&](iterator it, bool enclosing) {
        const std::int32_t format = it->value.format;
        if (format != markers.start && format != markers.end) {
            state = applyMarkerFiltered(state, *it, true, {});
            return;
        }
        // Undoing the marker gives the state of the text in front of it, which is the text the
        // walk comes to next.
        state.revertMarker(format);
        if (format == markers.end) {
            LOG_DEBUG(categoryTextDocument, "range don't need to be cut off {}", *it);
        } else if (!enclosing) {
            LOG_DEBUG(categoryTextDocument, "- id protected: {}", it->id);
        } else {
            LOG_DEBUG(categoryTextDocument,
                      " (infront) deleting marker{} with id {} at visual pos {}", *it, it->id,
                      position);
            u.deletedStarts.insert(it->id);
            u.result.removed.push_back(it->id);
            m_sequence.deleteRange(it, 0, 0);
            --remaining;
        }
        const int count = state.styleCount(style);
        // A count above remaining means that a pair which stays covers the text in front. Take S1
        // at 0, a closed pair from 2 to 4 and a range starting at 8. At the end marker the count
        // is 2 against 1, which notes 4-8; at the start marker it is 1 against 1, which opens a
        // stretch ending at 2; at S1 it is 0, which notes 0-2.
        if (count <= 0 || count > remaining) {
            if (pendingEnd >= 0) {
                LOG_DEBUG(categoryTextDocument, " (infront) to format: {}-{}count: {} <= {}",
                          position, pendingEnd, count, remaining);
                // The walk goes backwards, so prepending keeps the list in ascending order.
                formatRangesPrepend(u.reformat, position, pendingEnd);
                pendingEnd = -1;
            }
        } else if (pendingEnd < 0) {
            pendingEnd = position;
        }
    };
    walkBackOverMarkers(
        m_sequence.begin(), found.item, position, markers, [&] { return remaining > 0; }, visit);
    // The walk reached the first item of the sequence with a stretch still open.
    if (pendingEnd >= 0 && position < pendingEnd) {
        LOG_DEBUG(categoryTextDocument, " adding to format range: {}-{}", position, pendingEnd);
        formatRangesPrepend(u.reformat, position, pendingEnd);
    }
}

// Deletes the markers of the style inside the range, and the ends of the pairs whose starts
// went; the ranges after it that only they styled are noted to be styled again.
void TextDocument::removeStylesInRange(const Position &found, int start, int length,
                                       TextStyle style, int nested, Unformat &u)
{
    const MarkerStyle markers = styleMarkers(style);
    const int end = start + length;
    FormatState state = found.state;
    int position = start - found.offset;
    // Start of the current stretch inside the range that loses the style, or -1. Text styled at
    // start loses it from there on.
    int changedStart = nested > 0 ? start : -1;
    int reformatStart = -1;
    // Deleted pairs whose end marker has not been met yet. The walk goes on beyond the range until
    // it is 0, since ends left behind would have no start.
    std::size_t waiting = u.deletedStarts.size();
    // The state still counts the deleted pairs, because their markers are applied before being
    // deleted. Subtracting waiting leaves the pairs that stay.
    const auto keptCount = [&] { return state.styleCount(style) - static_cast<int>(waiting); };
    iterator it = found.item;
    while (position < end || waiting > 0) {
        if (it == m_sequence.end()) {
            LOG_DEBUG(categoryTextDocument,
                      "end reached before visualStop (length exceeds document): {}", end);
            break;
        }
        if (it->isDeleted()) {
            ++it;
            continue;
        }
        if (!it->value.isMarker()) {
            const int before = position;
            position += visualLength(*it);
            // The text item that reaches end is where styling again may have to begin. With pairs
            // at 0-20 and 5-15 and a range of 8-12, the item 5-15 passes 12 with count 2 and
            // waiting 2, so the stretch starts at 12.
            if (before < end && position >= end && state.styleCount(style) > 0 && keptCount() <= 0)
                reformatStart = end;
            ++it;
            continue;
        }
        const std::int32_t format = it->value.format;
        if (format != markers.start && format != markers.end) {
            state = applyMarkerFiltered(state, *it, false, {});
            ++it;
            continue;
        }
        state.applyMarker(format);
        // A marker exactly at end is already outside, so a pair that starts there is kept.
        const bool inside = position < end;
        if (format == markers.start && inside) {
            LOG_DEBUG(categoryTextDocument, " deleting marker{} with id {} at visual pos {}", *it,
                      it->id, position);
            u.deletedStarts.insert(it->id);
            ++waiting;
            u.result.removed.push_back(it->id);
            // The start has been counted in state and in waiting alike, so keptCount() doesn't
            // change.
            m_sequence.deleteRange(it, 0, 0);
        } else if (format == markers.end && u.deletedStarts.count(startIdOf(it->id)) != 0) {
            // Dropping the id leaves only the starts whose ends are still to come.
            u.deletedStarts.erase(startIdOf(it->id));
            --waiting;
            m_sequence.deleteRange(it, 0, 0);
        } else if (format == markers.end) {
            LOG_DEBUG(categoryTextDocument, " skipping marker{} with id {} at visual pos {}", *it,
                      it->id, position);
        }
        const int count = state.styleCount(style);
        if (inside) {
            // Closes a stretch where the style stops and opens one where it starts. A pair at 9-11
            // in a range of 8-12 notes 9-11 as changed.
            if (count < 1 && changedStart >= 0) {
                formatRangesAppend(u.changed, changedStart, position);
                changedStart = -1;
            } else if (count >= 1 && changedStart < 0) {
                changedStart = position;
            }
        } else if (count <= 0 || keptCount() > 0) {
            if (reformatStart >= 0) {
                LOG_DEBUG(categoryTextDocument, " to format: {}-{}", reformatStart, position);
                formatRangesAppend(u.reformat, reformatStart, position);
                reformatStart = -1;
            }
        } else if (reformatStart < 0) {
            LOG_DEBUG(categoryTextDocument, " to format: {} at pos", position);
            reformatStart = position;
        }
        ++it;
    }
    // Still open only if the sequence ran out before all the ends were met.
    if (reformatStart >= 0) {
        LOG_DEBUG(categoryTextDocument, " adding to format range (last): {}-{}", reformatStart,
                  position);
        formatRangesAppend(u.reformat, reformatStart, position);
    }
    // The walk usually stops beyond end, so the stretch is cut there; if the document is shorter
    // than the range, it is cut at the last position reached.
    if (changedStart >= 0)
        formatRangesAppend(u.changed, changedStart,
                           std::min(end, std::max(position, changedStart)));
}

// Styles again what kept the style outside the range only through the deleted pairs.
void TextDocument::reformatOutside(const std::vector<VisualRange> &reformat, TextStyle style,
                                   const IdGenerator &newId, FormatChange &result)
{
    // The ranges were computed before any insert, yet stay valid, because new markers don't move
    // visual positions.
    for (const VisualRange &range : reformat) {
        LOG_DEBUG(categoryTextDocument, "- reformat range: {}-{}", range.start, range.end);
        if (range.start < range.end) {
            // Passing 0 for notify keeps formatRange() from reporting ranges whose look doesn't
            // change.
            FormatChange added = formatRange(range.start, range.end - range.start, style, newId, 0);
            result.added.insert(result.added.end(), added.added.begin(), added.added.end());
            result.removed.insert(result.removed.end(), added.removed.begin(), added.removed.end());
        } else {
            LOG_DEBUG(categoryTextDocument, "invalid reformat range: {}-{}", range.start,
                      range.end);
        }
    }
}

// Returns the start id and payload of each deleted pair, which reinsertFormatRangeWithPayload()
// takes to restore it, and the span they covered. For a link at 3-10 and a range of 5-7, the
// backward walk deletes the start at 3, the forward walk goes past 7 to delete the end at 10, and
// changed is 3-10. Without any link in the range, changed is -1 to -1 and nothing is reported.
TextDocument::PayloadRemoval TextDocument::removeFormatWithPayload(int start, int length,
                                                                   TextStyle style)
{
    const Position found = lookup(start);
    LOG_DEBUG(categoryTextDocument,
              "remove format (payload) start: {} length: {} style: {} offset: {} {}", start, length,
              style, found.offset, found.state);
    PayloadRemoval result;
    if (found.item == m_sequence.end()) {
        LOG_WARNING(categoryTextDocument, "- invalid start pos: {}", start);
        return result;
    }
    if (found.item->isDeleted()) {
        LOG_WARNING(categoryTextDocument,
                    "begin is deleted - can/should only happen if the document is empty");
        return result;
    }
    // Links are never cut: every pair that overlaps the range goes whole.
    const MarkerStyle markers = styleMarkers(style);
    // Ends of the pairs whose starts have been deleted. The forward walk can't stop at the end of
    // the range until this is empty.
    std::vector<Id> endsToFind;
    int first = -1;
    int last = -1;
    {
        FormatState state = found.state;
        int position = start - found.offset;
        const auto visit = [&](iterator it, bool enclosing) {
            const std::int32_t format = it->value.format;
            state.revertMarker(format);
            if (format == markers.end) {
                LOG_DEBUG(categoryTextDocument,
                          "- end marker encountered (add counterpart start to ignore): {}", *it);
            } else if (format == markers.start) {
                LOG_DEBUG(categoryTextDocument, "- start marker encountered, payload of {}",
                          it->value.str.size());
                if (!enclosing) {
                    LOG_DEBUG(categoryTextDocument, "-- matching end marker (don't delete)");
                } else {
                    LOG_DEBUG(categoryTextDocument, "-- matching end marker not seen (delete)");
                    result.removed.push_back({it->id, it->value.str});
                    endsToFind.push_back(endIdOf(it->id));
                    m_sequence.deleteRange(it, 0, 0);
                    // The walk goes backwards, so the last value written is the leftmost start.
                    first = position;
                }
            }
        };
        walkBackOverMarkers(
            m_sequence.begin(), found.item, position, markers,
            [&] { return state.hasStyle(style); }, visit);
    }
    {
        const int end = start + length;
        int position = start - found.offset;
        for (iterator it = found.item;
             it != m_sequence.end() && (position < end || !endsToFind.empty()); ++it) {
            if (it->isDeleted())
                continue;
            if (!it->value.isMarker()) {
                position += visualLength(*it);
                continue;
            }
            const std::int32_t format = it->value.format;
            // A link that starts exactly at end doesn't overlap the range and stays.
            if (format == markers.start && position < end) {
                LOG_DEBUG(categoryTextDocument, "- start marker encountered (delete): {}", *it);
                result.removed.push_back({it->id, it->value.str});
                endsToFind.push_back(endIdOf(it->id));
                m_sequence.deleteRange(it, 0, 0);
                // A start deleted in front of the range lies further left and takes precedence.
                if (first < 0)
                    first = position;
            } else if (format == markers.end) {
                LOG_DEBUG(categoryTextDocument, "- end marker encountered: {}", *it);
                // An end that isn't listed belongs to a pair that stays, for example one whose
                // start lies at or behind end.
                const auto match = std::find(endsToFind.begin(), endsToFind.end(), it->id);
                if (match != endsToFind.end()) {
                    endsToFind.erase(match);
                    LOG_DEBUG(categoryTextDocument, "-- found in removal list (delete)");
                    m_sequence.deleteRange(it, 0, 0);
                    last = position;
                } else {
                    LOG_DEBUG(categoryTextDocument, "-- not found in removal list (skip)");
                }
            }
        }
    }
    FormatState cached = found.state;
    cached.setStyleCount(style, 0);
    updateCache(found.item, start - found.offset, cached);
    result.changed = {first, last};
    if (first >= 0 && rangesFormatted)
        rangesFormatted({result.changed});
    return result;
}

// Deletes the pair that begins with the given marker id. The id must belong to a live start
// marker, otherwise nothing is changed and the result is false.
bool TextDocument::removeFormatMarker(Id start)
{
    const auto it = itemHolding(start);
    if (it == m_sequence.end()) {
        LOG_WARNING(categoryTextDocument, "cannot remove - id not found: {}", start);
        return false;
    }
    if (it->isDeleted()) {
        LOG_WARNING(categoryTextDocument, "cannot remove - id already deleted: {}", start);
        return false;
    }
    if (!it->value.isMarker()) {
        LOG_WARNING(categoryTextDocument, "cannot remove - id is not format: {}", *it);
        return false;
    }
    if (isEndMarker(it->value.format)) {
        LOG_WARNING(categoryTextDocument, "cannot remove - id belongs to end marker type: {}",
                    start);
        return false;
    }
    // Taken while the start marker is still live; it also serves as the base for the position of
    // the end.
    const int startPosition = findVisualPosition(it).position;
    const std::int32_t endValue = markerStyle(normalizedMarker(it->value.format)).end;
    m_sequence.deleteRange(it, 0, 0);
    const Id endId = endIdOf(start);
    int endPosition = startPosition;
    // The search begins behind the start marker, adding up visual lengths on the way to get the
    // position of the end.
    auto end = std::next(it);
    for (; end != m_sequence.end() && !end->contains(endId); ++end)
        endPosition += visualLength(*end);
    invalidateCache();
    if (end == m_sequence.end()) {
        LOG_CRITICAL(categoryTextDocument, "end marker not found: {}", endId);
        return false;
    }
    if (end->isDeleted()) {
        LOG_CRITICAL(categoryTextDocument, "end marker is already deleted: {}", endId);
        return false;
    }
    // An image has no marker format to compare, so it is mapped to 0.
    const std::int32_t value = end->value.isImage() ? 0 : normalizedMarker(end->value.format);
    if (value != endValue) {
        LOG_CRITICAL(categoryTextDocument, "end marker style differs from start marker: {}", *end);
        return false;
    }
    m_sequence.deleteRange(end, 0, 0);
    if (rangesFormatted)
        rangesFormatted({{startPosition, endPosition}});
    return true;
}

// Inserts a new pair directly behind the deleted markers of an old one, the start under
// newIds.first and the end under newIds.last. The old start must be present and deleted. Returns
// true once both markers are in place, even if the range between them is empty.
bool TextDocument::reinsertFormatRangeWithPayload(Id oldStart, TextStyle style,
                                                  const QString &payload, IdRange newIds)
{
    LOG_DEBUG(categoryTextDocument, "reinsert format range (payload) at {} {} {}", oldStart, style,
              payload);
    const auto inNewRange = [&newIds](Id id) {
        return id.author() == newIds.first.author() && id.counter() >= newIds.first.counter()
            && id.counter() <= newIds.last.counter();
    };
    const Id oldEnd = endIdOf(oldStart);
    // The new ids must not collide with the old ones, and both old ids are tested: an old pair 49
    // and 50 is refused for new ids 50 to 51, although 49 lies outside them.
    if (inNewRange(oldStart) || inNewRange(oldEnd)) {
        LOG_CRITICAL(categoryTextDocument,
                     "id range consist of either origin start or end marker - abort");
        return false;
    }
    const auto it = itemHolding(oldStart);
    if (it == m_sequence.end()) {
        LOG_WARNING(categoryTextDocument, "- id not found: {}", oldStart);
        return false;
    }
    if (!it->isDeleted()) {
        LOG_WARNING(categoryTextDocument, "- can only reinsert deleted range/id: {}", oldStart);
        return false;
    }
    const MarkerStyle markers = styleMarkers(style);
    const VisualPosRes at = findVisualPosition(it);
    const auto startMarker
        = insertBehind(it, oldStart, Text::marker(markers.start, payload), newIds.first);
    // Done before the result is checked and before any later return, since cached states don't
    // count the new marker.
    invalidateCache();
    if (startMarker == m_sequence.end())
        return false;
    LOG_DEBUG(categoryTextDocument, "- reinserted start marker at {} {}", at.position,
              *startMarker);

    int endPosition = at.position;
    auto end = std::next(startMarker);
    for (; end != m_sequence.end() && !end->contains(oldEnd); ++end)
        endPosition += visualLength(*end);
    if (end == m_sequence.end()) {
        LOG_CRITICAL(categoryTextDocument, "end not found: {}", oldEnd);
        // Without the old end there is no place for the new one, so the new start is taken back
        // instead of being left unpaired.
        m_sequence.deleteRange(startMarker, 0, 0);
        return false;
    }
    // The old start is deleted, so a live old end would have no partner beside the new pair.
    if (!end->isDeleted()) {
        LOG_CRITICAL(categoryTextDocument, "end is not deleted (delete it..): {}", oldEnd);
        m_sequence.deleteRange(end, 0, 0);
    }
    const auto endMarker = insertBehind(end, oldEnd, Text::marker(markers.end), newIds.last);
    if (endMarker == m_sequence.end())
        return false;
    LOG_DEBUG(categoryTextDocument, "- reinserted end marker at {} {}", endPosition, *endMarker);
    // The new end should stand directly behind the old one. If the item in front doesn't finish
    // with that id, the sequence is dumped for debugging; the first test keeps std::prev() off the
    // first item.
    if (endMarker == m_sequence.begin() || std::prev(endMarker)->lastId() != oldEnd)
        scene::debug::dumpSequence(m_sequence.items());
    if (rangesFormatted)
        rangesFormatted({{at.position, endPosition}});
    if (at.position == endPosition)
        LOG_WARNING(categoryTextDocument, "- reinserted empty range at pos: {}", at.position);
    return true;
}

// Undoes or redoes a format change in one walk over the sequence: the pairs whose start ids are in
// remove are deleted, and those in restore get new markers. The restored callback is given the old
// and the new start id, so the caller can replace ids it has kept. New markers get no payload
// here; reinsertFormatRangeWithPayload() is the method that sets one.
void TextDocument::applyFormatChange(std::vector<Id> remove, std::vector<Id> restore,
                                     TextStyle style, const IdGenerator &newId,
                                     const std::function<void(Id, Id)> &restored)
{
    if (remove.empty() && restore.empty())
        return;
    // Sorted because the walk finds ids with binary searches; this is also why the lists are taken
    // by value.
    std::sort(remove.begin(), remove.end());
    std::sort(restore.begin(), restore.end());
    std::vector<Id> restoreEnds;
    for (Id id : restore)
        restoreEnds.push_back(endIdOf(id));
    invalidateCache();
    // The changes below reach m_changedFormatStarts through these hooks, so they have to be
    // installed before the walk.
    setupCallbacks();

    const MarkerStyle markers = styleMarkers(style);
    const auto listed = [](const std::vector<Id> &ids, Id id) {
        return !id.isNull() && std::binary_search(ids.begin(), ids.end(), id);
    };
    // Restored pairs come back under fresh ids right behind their deleted markers, so they
    // keep their place in the order on every replica.
    std::map<Id, Id> newEndFor;
    for (auto it = m_sequence.begin(); it != m_sequence.end(); ++it) {
        if (isLiveMarker(*it)) {
            const std::int32_t format = it->value.format;
            if ((isStartMarker(format) && listed(remove, it->id))
                || (isEndMarker(format) && listed(remove, startIdOf(it->id)))) {
                LOG_DEBUG(categoryTextDocument, "- undo format: found item to delete{} marker",
                          *it);
                m_sequence.deleteRange(it, 0, 0);
            }
            continue;
        }
        if (!it->isDeleted())
            continue;
        Id oldStart;
        Id oldEnd;
        // lower_bound finds the first listed id not below the item's first id, and contains()
        // tells whether it lies in this item. One deleted item can hold a run of ids, so comparing
        // with the item's own id would miss some.
        for (auto k = std::lower_bound(restore.begin(), restore.end(), it->id);
             k != restore.end() && it->contains(*k); ++k) {
            oldStart = *k;
            break;
        }
        for (auto k = std::lower_bound(restoreEnds.begin(), restoreEnds.end(), it->id);
             k != restoreEnds.end() && it->contains(*k); ++k) {
            oldEnd = *k;
            break;
        }
        if (oldStart.isNull() && oldEnd.isNull())
            continue;
        // If the run holds both an old start and an old end, the lower counter goes first. With
        // start 7 and end 8 in one run, the new start goes behind 7, and the walk then meets the
        // rest of the run with 8 in it.
        const bool isStart
            = !oldStart.isNull() && (oldEnd.isNull() || oldStart.counter() < oldEnd.counter());
        const Id oldId = isStart ? oldStart : oldEnd;
        Id id;
        if (isStart) {
            id = newId();
        } else {
            const auto noted = newEndFor.find(oldEnd);
            // An end is restored only if its start was restored earlier in the walk; otherwise the
            // id is null and the marker is skipped.
            id = noted == newEndFor.end() ? Id() : noted->second;
        }
        const std::int32_t value = isStart ? markers.start : markers.end;
        if (id.isNull()) {
            LOG_WARNING(categoryTextDocument, "Unable to insert marker {} for id {}", value, oldId);
            continue;
        }
        const auto inserted = insertBehind(it, oldId, Text::marker(value), id);
        if (inserted == m_sequence.end())
            continue;
        if (isStart) {
            if (restored)
                restored(oldId, id);
            // The end id is drawn right after the start id, so that endIdOf() of the new start
            // leads to the new end. It is kept under the old end id until the walk gets there.
            newEndFor[endIdOf(oldId)] = newId();
        }
        // Goes on behind the new marker, so that it isn't examined itself.
        it = inserted;
    }
    // Runs after the walk, when both markers of each pair have been handled and the positions are
    // final.
    flushFormatChanges();
    clearCallbacks();
}

// Reports the pairs collected in m_changedFormatStarts, inserted and removed ones alike, in a
// single rangesFormatted call.
void TextDocument::flushFormatChanges()
{
    if (rangesFormatted && !m_changedFormatStarts.empty()) {
        std::vector<Id> ids;
        for (Id start : m_changedFormatStarts) {
            ids.push_back(start);
            ids.push_back(endIdOf(start));
        }
        // One lookup for all the ids; a pair with either marker not found is left out.
        const auto positions = findVisualPositions(ids);
        std::vector<VisualRange> pairs;
        for (Id start : m_changedFormatStarts) {
            const auto s = positions.find(start);
            const auto e = positions.find(endIdOf(start));
            if (s != positions.end() && e != positions.end())
                pairs.push_back({s->second.position, e->second.position});
        }
        // The ids come in no order of position, so the pairs are sorted by start before being
        // appended.
        std::sort(pairs.begin(), pairs.end(),
                  [](const VisualRange &a, const VisualRange &b) { return a.start < b.start; });
        std::vector<VisualRange> ranges;
        for (const VisualRange &pair : pairs)
            formatRangesAppend(ranges, pair.start, pair.end);
        if (!ranges.empty())
            rangesFormatted(ranges);
    }
    // Cleared even without a listener, because markFormatRemoved() adds ids regardless and they
    // would turn up in a later report.
    m_changedFormatStarts.clear();
}

} // namespace crdt
