#include "crdt/format-lookup.h"

namespace crdt {

FormatState applyMarkerFiltered(FormatState state, const TextItem &item, bool reverse,
                                const MarkerIgnore &ignore)
{
    if (item.deletedLength != 0)
        return state;
    if (ignore && ignore(item.id, item, reverse)) {
        LOG_DEBUG(categoryTextDocument, "Ignore marker: {}", item);
        return state;
    }
    const std::int32_t format = item.value.format;
    if (format == 0 || format == -1) {
        LOG_WARNING(categoryTextDocument, "Format marker with style None passed to function: {}",
                    item);
    } else if (isStyleMarker(format)) {
        if (reverse)
            state.revertMarker(format);
        else
            state.applyMarker(format);
    } else {
        detail::logUnknownMarker(item);
    }
    return state;
}

namespace detail {

void logUnknownMarker(const TextItem &item)
{
    LOG_DEBUG(categoryTextDocument, "Format marker with uknown style passed to function: {}", item);
}

void logCacheMiss()
{
    LOG_WARNING(categoryTextDocument, "find iterator, cache miss");
}

void logPayloadStart()
{
    LOG_DEBUG(categoryTextDocument,
              "- encountered start marker; range already contains this payload style.");
}

void logPayloadEnd()
{
    LOG_WARNING(categoryTextDocument,
                "- encountered end marker; we either started in a range, or found dangling.");
}

} // namespace detail

} // namespace crdt
