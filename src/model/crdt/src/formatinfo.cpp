#include "crdt/formatinfo.h"

#include "crdt/textlog.h"

#include "shared/log.h"

#include <algorithm>

namespace crdt {

bool FormatInfo::linksConsistent() const
{
    return static_cast<std::int64_t>(links.size()) == state.link;
}

bool FormatInfo::parseLinks(TextItems::const_iterator from, TextItems::const_iterator to)
{
    const int wanted = state.link;
    if (wanted > 0)
        LOG_DEBUG(categoryFormatInfo, "parsing {} links", wanted);
    else
        LOG_WARNING(categoryFormatInfo, "throwing away {} links", links.size());
    links.clear();
    std::vector<Id> seenEnds;
    auto it = from;
    while (it != to && static_cast<int>(links.size()) < wanted) {
        --it;
        const TextItem &item = *it;
        if (item.deletedLength != 0)
            continue;
        const auto format = static_cast<FormatMarker>(item.value.format);
        if (format == FormatMarker::LinkEnd) {
            LOG_DEBUG(categoryFormatInfo, "- link end encountered: {}", item.id);
            seenEnds.push_back(startIdOf(item.id));
        } else if (format == FormatMarker::LinkStart) {
            LOG_DEBUG(categoryFormatInfo, "- link start encountered: {}", item.id);
            if (std::find(seenEnds.begin(), seenEnds.end(), item.id) != seenEnds.end()) {
                LOG_DEBUG(categoryFormatInfo, "-- seen end marker - skip");
                continue;
            }
            LOG_DEBUG(categoryFormatInfo, "-- add link of {} characters", item.value.str.size());
            links.push_back({item.id, item.value.str});
        }
    }
    return static_cast<int>(links.size()) == wanted;
}

void FormatInfo::updateLinks(const TextItem &item)
{
    if (item.deletedLength != 0)
        return;
    const auto format = static_cast<FormatMarker>(item.value.format);
    if (format == FormatMarker::LinkStart) {
        LOG_DEBUG(categoryFormatInfo, "encountered link start: {} of {}", item.id,
                  item.value.str.size());
        links.insert(links.begin(), {item.id, item.value.str});
    } else if (format == FormatMarker::LinkEnd) {
        const Id start = startIdOf(item.id);
        const auto match = std::find_if(links.begin(), links.end(),
                                        [start](const Link &link) { return link.start == start; });
        if (match != links.end()) {
            LOG_DEBUG(categoryFormatInfo, "encountered link end match: {}", item.id);
            links.erase(match);
        }
    }
}

bool FormatInfo::changesLinkState(const TextItem &item) const
{
    if (item.deletedLength != 0)
        return false;
    const auto format = static_cast<FormatMarker>(item.value.format);
    if (format == FormatMarker::LinkStart) {
        LOG_DEBUG(categoryFormatInfo, "new start always change link state");
        return true;
    }
    if (format == FormatMarker::LinkEnd && !links.empty()
        && links.front().start == startIdOf(item.id)) {
        LOG_DEBUG(categoryFormatInfo, "ending the front most link will change the link state");
        return true;
    }
    return false;
}

bool FormatInfo::next()
{
    if (position < 0 || items == nullptr || current == items->end()) {
        LOG_DEBUG(categoryFormatInfo, "info is either invalid or has reached end, exit.");
        position = -1;
        return false;
    }
    if (!linksConsistent() && !parseLinks(current, items->begin()))
        LOG_WARNING(categoryFormatInfo, "links parsed incorrectly.");

    int sum = 0;
    FormatState saved;
    auto it = current;
    for (; it != items->end(); ++it) {
        const TextItem &item = *it;
        if (item.deletedLength != 0)
            continue;
        const std::int32_t format = item.value.format;
        if (format == 0 || format == -1) {
            if (sum == 0)
                saved = state;
            sum += visualLength(item) - offset;
            offset = 0;
            continue;
        }
        const std::int32_t marker = normalizedMarker(format);
        state.applyMarker(marker);
        LOG_DEBUG(categoryFormatInfo, "- len,marker: {} {} {} {}", sum, marker, state, item.id);
        if (sum == 0) {
            updateLinks(item);
            continue;
        }
        // Only a marker that changes what a reader sees ends the run: a style switching
        // on or off, or a different link becoming the one that applies.
        if (!state.sameStyles(saved) || changesLinkState(item)) {
            state.revertMarker(marker);
            break;
        }
        updateLinks(item);
    }
    current = it;
    position += length;
    length = sum;
    if (!linksConsistent())
        LOG_CRITICAL(categoryFormatInfo, "link count mismatch! state: {} vs parsed: {}", state.link,
                     links.size());
    return position >= 0;
}

} // namespace crdt
