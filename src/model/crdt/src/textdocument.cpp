/*
 * Translates positions in the visible text into places in a sequence of items (text runs, images,
 * style markers, tombstones) and edits the text there. A position goes through lookup, which is
 * given m_cache and yields an item, an offset and the format state at that place; an insertion
 * happens there, then moves the cache and calls the listeners. Paragraph styles are kept apart in
 * m_paragraphs, keyed by the id of the newline in front of the paragraph, with the null id for the
 * first one. A document can also be filled from another one, whose content then gets new ids.
 */
#include "crdt/textdocument.h"

#include "crdt/textlog.h"

#include "shared/log.h"

#include <algorithm>

namespace crdt {

namespace {

// Has the same shape as the functions Q_LOGGING_CATEGORY defines, so the default category can be
// passed to the log macros like any other.
const QLoggingCategory &textDocDefaultCategory()
{
    return *QLoggingCategory::defaultCategory();
}

} // namespace

// Keeps a pointer to authors, so the map has to outlive the document.
TextDocument::TextDocument(UuidIndexMap &authors) : m_authors(&authors), m_sequence(authors) { }

// When the position lies past the text, item is the list end and visualEnd gives callers the end
// position to clamp to.
TextDocument::Position TextDocument::lookup(int position, int *visualEnd)
{
    return findIteratorWithState(m_sequence.begin(), m_sequence.end(), m_cache, position,
                                 visualEnd);
}

TextDocument::ConstPosition TextDocument::lookup(int position, int *visualEnd) const
{
    return findIterator(m_sequence.begin(), m_sequence.end(), m_cache, position, visualEnd);
}

// position is where item starts in the visible text, not where the edit was made, and state is the
// formatting found there.
void TextDocument::updateCache(iterator item, int position, FormatState state)
{
    // The cache rests at the edit point itself, tombstone, marker or list end as it may be:
    // the next edit is usually close by on either side, and most of the runs around an edit
    // point are tombstones, which a walk to the next live run would pass after every edit
    // only for the next backspace to pass them again.
    m_cache.position = position;
    m_cache.node = item;
    m_cache.state = state;
}

// Tries the cached place first, as an id asked for is often near the last edit. A miss from there
// is not final, so the search is repeated from the start of the sequence.
TextDocument::iterator TextDocument::itemHolding(Id id)
{
    if (id.isNull() || m_sequence.isUnseen(id))
        return m_sequence.end();
    if (m_cache.usable() && m_cache.node != m_sequence.end()) {
        auto found = m_sequence.findFrom(id, m_cache.node);
        if (found != m_sequence.end())
            return found;
    }
    return m_sequence.findFrom(id, m_sequence.begin());
}

TextDocument::const_iterator TextDocument::itemHolding(Id id) const
{
    return const_cast<TextDocument *>(this)->itemHolding(id);
}

// behind must lie inside item, and item must not be the list end. With an item starting at counter
// 10 and behind at counter 12, the offset is 12 - 10 + 1 = 3, so the new value goes in after the
// item's third element.
TextDocument::iterator TextDocument::insertBehind(iterator item, Id behind, Text value, Id id)
{
    // Behind the last element nothing needs splitting: the value goes in front of the next item,
    // or at the list end.
    if (behind == item->lastId())
        return m_sequence.insertLocal(std::move(value), id, std::next(item), 0);
    const auto offset = static_cast<std::uint32_t>(behind.counter() - item->id.counter() + 1);
    return m_sequence.insertLocal(std::move(value), id, item, offset);
}

// Lookups ------------------------------------------------------------------------------------

Id TextDocument::idAt(int position) const
{
    const ConstPosition found = lookup(position);
    if (found.item == m_sequence.end())
        return {};
    // The ids inside one item are consecutive: offset 3 in an item starting at counter 20 is the
    // id with counter 23.
    return found.item->id + static_cast<std::uint64_t>(found.offset);
}

// Walks from the start without the cache, so the cost grows with the distance to target. The
// target itself is not counted; passing the list end gives the full length and the final state.
TextDocument::VisualPosRes TextDocument::findVisualPosition(const_iterator target) const
{
    int n = 0;
    FormatState state;
    const auto ignore = [this](Id id, const TextItem &, bool) { return isIgnoredMarker(id); };
    for (auto it = m_sequence.begin(); it != target && it != m_sequence.end(); ++it) {
        if (it->isDeleted())
            continue;
        if (it->value.isMarker())
            state = applyMarkerFiltered(state, *it, false, ignore);
        else
            n += visualLength(*it);
    }
    return {n, state};
}

std::unordered_map<Id, TextDocument::VisualPosRes>
TextDocument::findVisualPositions(const std::vector<Id> &ids) const
{
    // One walk answers all ids, which is cheaper than a walk for each. Ids that the sequence does
    // not hold are left out of the result.
    std::vector<Id> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // The walk stops once result has as many entries as sorted. A repeated id would keep that from
    // happening and force a walk to the end.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::unordered_map<Id, VisualPosRes> result;
    int n = 0;
    FormatState state;
    const auto ignore = [this](Id id, const TextItem &, bool) { return isIgnoredMarker(id); };
    for (auto it = m_sequence.begin(); it != m_sequence.end() && result.size() < sorted.size();
         ++it) {
        const TextItem &item = *it;
        const std::uint64_t first = item.id.counter();
        const std::uint64_t count = item.length();
        // Picks out the wanted ids this item covers: with first 10 and count 4, counters 11 and 13
        // match and 14 does not. This needs the ids of one author to sort next to each other by
        // counter. The minimum of 1 lets an item of length zero still match its own id.
        for (auto k = std::lower_bound(sorted.begin(), sorted.end(), item.id);
             k != sorted.end() && k->author() == item.id.author()
             && k->counter() - first < std::max<std::uint64_t>(count, 1);
             ++k) {
            const bool content = isLiveContent(item);
            // An id in a tombstone or marker has no width of its own and gets the place where it
            // would stand. With n at 7, the third character of a live run is at 9, but that of a
            // deleted run at 7.
            const int position = content ? n + static_cast<int>(k->counter() - first) : n;
            result[*k] = {position, state};
        }
        // Tombstones are skipped only after the ids were matched, so deleted ids are answered too.
        if (item.isDeleted())
            continue;
        if (item.value.isMarker())
            state = applyMarkerFiltered(state, item, false, ignore);
        else
            n += visualLength(item);
    }
    return result;
}

// An unknown id gives a default result rather than an error; a caller that has to tell the
// difference checks itemHolding first, as initializeFrom does.
TextDocument::VisualPosRes TextDocument::lookupItem(Id id) const
{
    const auto found = findVisualPositions({id});
    const auto it = found.find(id);
    return it == found.end() ? VisualPosRes {} : it->second;
}

int TextDocument::paragraphStart(Id anchor) const
{
    if (anchor.isNull())
        return 0;
    // The anchor is the newline that ends the paragraph before: with the newline at 5, the
    // paragraph starts at 6.
    return lookupItem(anchor).position + 1;
}

int TextDocument::length() const
{
    int n = 0;
    for (const TextItem &item : m_sequence.items())
        n += visualLength(item);
    return n;
}

// Goes by sequence order, not by what is visible, so the answer may be the id of a tombstone or
// marker. The null id means that id is unknown or is the very first.
Id TextDocument::idBefore(Id id) const
{
    const auto it = itemHolding(id);
    if (it == m_sequence.end())
        return {};
    if (id != it->id)
        return id - 1;
    if (it == m_sequence.begin())
        return {};
    return std::prev(it)->lastId();
}

Id TextDocument::idAfter(Id id) const
{
    const auto it = itemHolding(id);
    if (it == m_sequence.end())
        return {};
    if (id != it->lastId())
        return id + 1;
    const auto next = std::next(it);
    return next == m_sequence.end() ? Id() : next->id;
}

FormatInfo TextDocument::formatInfo(int position) const
{
    const ConstPosition found = lookup(position);
    FormatInfo info;
    info.items = &m_sequence.items();
    if (found.item == m_sequence.end()) {
        LOG_WARNING(categoryTextDocument, "format info not found for {}", position);
        // items is already set, so a caller can recognise the failure by comparing current with
        // the end of that list.
        info.current = m_sequence.end();
        return info;
    }
    info.position = position;
    info.offset = found.offset;
    info.state = found.state;
    info.current = found.item;
    info.next();
    return info;
}

// Markers and tombstones have no width, so several places with different states can share one
// position. snapToState is the same step insertText uses, so a true answer means text inserted
// there with this wanted state gets those styles.
bool TextDocument::containsStyleState(int position, const FormatState &wanted) const
{
    const ConstPosition found = lookup(position);
    if (found.state.sameStyles(wanted))
        return true;
    return snapToState(found, wanted, m_sequence.begin(), m_sequence.end())
        .state.sameStyles(wanted);
}

// Walks backwards over live characters to the nearest newline; item must not be the list end, and
// offset is exclusive. The newline is counted as well: in "ab\ncd" from offset 4 it passes "c" and
// then the newline, giving distance 2.
TextDocument::ParagraphAnchor TextDocument::scanAnchor(const_iterator item, int offset) const
{
    int distance = 0;
    for (;;) {
        if (isLiveContent(*item)) {
            const QString &text = item->value.displayText();
            for (int i = offset - 1; i >= 0; --i) {
                ++distance;
                if (item->value.isRun() && text.at(i) == QLatin1Char('\n'))
                    return {item->id + static_cast<std::uint64_t>(i), distance};
            }
        }
        if (item == m_sequence.begin())
            return {Id(), distance};
        --item;
        offset = visualLength(*item);
    }
}

TextDocument::ParagraphAnchor TextDocument::paragraphAt(int position) const
{
    if (m_sequence.empty())
        return {};
    int end = 0;
    ConstPosition found = lookup(position, &end);
    const_iterator item = found.item;
    int offset = found.offset;
    int scanPosition = position;
    if (item == m_sequence.end()) {
        CRDT_DEBUG(categoryTextDocument, "visual position past last character: {}", position);
        // The sequence is not empty here, so stepping back from the end is valid. It stops at the
        // last live item; if there is none, the position belongs to the first paragraph.
        do {
            --item;
        } while (item != m_sequence.begin() && !isLiveContent(*item));
        if (!isLiveContent(*item))
            return {Id(), position};
        offset = visualLength(*item);
        // The scan starts at the end of the text, and the overshoot is added back below. For
        // position 9 in "ab\ncd", the scan gives 3 and the result is 9 - 5 + 3 = 7, which is the
        // distance from the newline at 2.
        scanPosition = end;
    }
    const ParagraphAnchor anchor = scanAnchor(item, offset);
    if (anchor.anchor.isNull())
        return {Id(), position};
    return {anchor.anchor, position - scanPosition + anchor.distance};
}

void TextDocument::notifyImages(int position, int length,
                                const std::function<void(const QUuid &, int)> &visitor) const
{
    const ConstPosition found = lookup(position);
    // Goes back to where the found item starts, so that n is the position of whole items: position
    // 12 at offset 2 gives 10. The test against position then leaves out an item that began before
    // the range.
    int n = position - found.offset;
    const int end = position + length;
    for (auto it = found.item; it != m_sequence.end() && n < end; ++it) {
        if (it->isDeleted())
            continue;
        if (it->value.isImage() && n >= position)
            visitor(it->value.imageUuid(), n);
        n += visualLength(*it);
    }
}

QString TextDocument::plainText() const
{
    QString text;
    for (const TextItem &item : m_sequence.items()) {
        if (isLiveContent(item))
            text += item.value.displayText();
    }
    return text;
}

// Insertion ----------------------------------------------------------------------------------

void TextDocument::insertText(const QString &text, int position, IdRange ids,
                              std::optional<FormatState> wanted)
{
    // Each UTF-16 unit takes one id, so an emoji stored as a surrogate pair needs two. The order
    // of the counters is tested before they are subtracted, as the unsigned difference would wrap.
    // A rejected call changes nothing and calls no listener.
    if (text.isEmpty() || ids.first.counter() == 0 || ids.last.counter() == 0
        || ids.first.author() != ids.last.author() || ids.last.counter() < ids.first.counter()
        || static_cast<std::uint64_t>(text.size())
            != ids.last.counter() - ids.first.counter() + 1) {
        LOG_WARNING(categoryTextDocument, "Bad insert action of {} characters range: {}",
                    text.size(), idRangeToString(ids.first, ids.last));
        return;
    }
    int end = 0;
    Position found = lookup(position, &end);
    // Text past the end is appended, so listeners must be given the real end, not the position
    // asked for.
    if (found.item == m_sequence.end())
        position = std::min(position, end);
    // Snapping may choose another item but leaves position as it is, because it moves among places
    // that share one visible position.
    if (wanted)
        found = snapToState(found, *wanted, m_sequence.begin(), m_sequence.end());
    CRDT_DEBUG(categoryTextDocument, "Adding {} characters at idx {}", text.size(), position);
    if (found.item == m_sequence.end())
        CRDT_DEBUG(categoryTextDocument, "insert text at the end");
    else
        CRDT_DEBUG(categoryTextDocument, "length {} offset: {}", found.item->length(),
                   found.offset);
    const auto inserted = m_sequence.insertLocal(Text(text), ids.first, found.item,
                                                 static_cast<std::uint32_t>(found.offset));
    if (inserted == m_sequence.end())
        return;
    // A run that joined the one in front starts where that run started.
    const int start = position - (static_cast<int>(inserted->value.str.size()) - text.size());
    updateCache(inserted, start, found.state);
    if (textInserted)
        textInserted(position, text, found.state);
}

void TextDocument::insertImage(const QUuid &image, int position, Id id)
{
    int end = 0;
    const Position found = lookup(position, &end);
    if (found.item == m_sequence.end())
        position = std::min(position, end);
    const auto inserted = m_sequence.insertLocal(Text::image(image), id, found.item,
                                                 static_cast<std::uint32_t>(found.offset));
    if (inserted == m_sequence.end())
        return;
    // Unlike text, the image is cached at the position it was inserted at, with no joined run to
    // account for.
    updateCache(inserted, position, found.state);
    CRDT_DEBUG(categoryTextDocument, "Adding inline image {} at idx {}", image.toString(),
               position);
    if (textInserted) {
        textInserted(position, objectReplacementCharacter(), found.state);
        // The placeholder character is reported first, so the listener already has a character at
        // this position when it learns which image belongs there.
        if (imageInserted)
            imageInserted(position, image);
    }
}

// Paragraph styles ---------------------------------------------------------------------------

TextDocument::StyleObject TextDocument::setParagraphStyle(Id anchor, const StyleObject &style,
                                                          Id version, int notify)
{
    CRDT_DEBUG(categoryTextDocument, "setting paragraph style {} for {}", styleCode(style), anchor);
    const StyleObject old = m_paragraphs.styleOf(anchor);
    // An unchanged style is not written again, so the stored entry keeps its version.
    if (old == style) {
        CRDT_DEBUG(categoryTextDocument, "- already set");
        return styleCode(style) == 0 ? StyleObject {} : style;
    }
    StyleObject result;
    if (style == StyleObject {} && styleCode(old) == 0)
        result = old;
    else
        result = m_paragraphs.set(anchor, style, version);
    // Callers that report changes in another way pass a notify other than 1, as initializeFrom
    // does before it calls notifyAll.
    if (paragraphFormatted && notify == 1 && !(result == style))
        paragraphFormatted(paragraphStart(anchor), style);
    return result;
}

std::pair<Id, TextDocument::StyleObject>
TextDocument::setParagraphStyleAt(int position, const StyleObject &style, Id version, int notify)
{
    const Id anchor = m_sequence.empty() ? Id() : paragraphAt(position).anchor;
    return {anchor, setParagraphStyle(anchor, style, version, notify)};
}

void TextDocument::currentParagraphNotify()
{
    // Start and style are read now, not when the paragraph was marked, so edits made in between
    // are included.
    if (m_paragraphPending && paragraphFormatted) {
        paragraphFormatted(paragraphStart(m_pendingParagraph), styleOf(m_pendingParagraph));
    }
    m_paragraphPending = false;
}

// Building and replay ------------------------------------------------------------------------

bool TextDocument::initializeFrom(const TextDocument &other, const std::function<Id(int)> &newIds)
{
    // p is the visible position in this document and starts at 0, so the document is expected to
    // be empty. Only live content is copied; markers are rebuilt with formatRange instead. On a
    // false return the items copied so far remain, and no paragraph styles or notifyAll follow.
    int p = 0;
    FormatState state;
    struct OpenRange
    {
        TextStyle style;
        int start = -1;
    };
    // Italic is closed before bold at the same place, as the ranges were opened.
    OpenRange ranges[] = {{TextStyle::Italic}, {TextStyle::Bold}};
    const IdGenerator oneId = [&newIds] { return newIds(1); };
    // Formats what was copied since the range opened: start 3 with p at 8 covers 5 characters.
    // Resetting start to -1 lets the same style open again later.
    const auto closeRange = [&](OpenRange &range) {
        formatRange(range.start, p - range.start, range.style, oneId, 0);
        range.start = -1;
    };
    for (const TextItem &item : other.m_sequence.items()) {
        if (item.isDeleted())
            continue;
        const bool content = !item.value.isMarker();
        if (content ? item.value.str.isEmpty() : !isStyleMarker(item.value.format)) {
            LOG_WARNING(categoryTextDocument, "Invalid data in item {}", item);
            return false;
        }
        if (!content) {
            state.applyMarker(item.value.format);
            continue;
        }
        // Only italic and bold have a range to rebuild, so content under a link could not be
        // reproduced.
        if (state.link > 0) {
            LOG_WARNING(textDocDefaultCategory, "Link detected in initalizeFrom, aborting");
            return false;
        }
        // This runs before the item is copied, while p is still its start, so the ranges open and
        // close exactly at its edge.
        for (OpenRange &range : ranges) {
            const bool open = state.hasStyle(range.style);
            if (!open && range.start >= 0)
                closeRange(range);
            else if (open && range.start < 0)
                range.start = p;
        }
        const int count = static_cast<int>(item.length());
        m_sequence.insertLocal(item.value, newIds(count), m_sequence.end(), 0);
        p += visualLength(item);
    }
    for (OpenRange &range : ranges) {
        if (range.start >= 0)
            closeRange(range);
    }
    // The copies went straight into m_sequence without updateCache, and the paragraph calls below
    // look up positions through the cache.
    invalidateCache();

    // Every paragraph keeps its whole style, indents included, also the one behind a
    // newline at the very start of the text.
    setParagraphStyleAt(0, other.styleOf(Id()), newIds(1), 0);
    for (const auto &[anchor, entry] : other.m_paragraphs.entries()) {
        if (anchor.isNull())
            continue;
        // A deleted newline was not copied, so there is no paragraph here to carry its style.
        const auto it = other.itemHolding(anchor);
        if (it == other.m_sequence.end() || it->isDeleted())
            continue;
        // Anchors of the other document mean nothing here, as the copies have new ids. The
        // position links the two: a newline at 5 puts the style on the paragraph at 6, whose
        // anchor is the new id of that newline.
        const int o = other.lookupItem(anchor).position;
        if (o >= 0)
            setParagraphStyleAt(o + 1, entry.style, newIds(1), 0);
    }
    notifyAll();
    return true;
}

// Replays the current content to the listeners as if it had just been inserted, joining runs until
// a live image or marker comes between them.
void TextDocument::notifyAll()
{
    if (textInserted || imageInserted) {
        int position = 0;
        int pendingStart = 0;
        QString pending;
        FormatState state;
        // Reads state by reference, so it has to run before a marker changes it; otherwise the
        // pending text would be reported with the formatting that follows it.
        const auto flush = [&] {
            if (!pending.isEmpty() && textInserted)
                textInserted(pendingStart, pending, state);
            pending.clear();
        };
        for (const TextItem &item : m_sequence.items()) {
            if (item.isDeleted())
                continue;
            if (item.value.isRun()) {
                if (pending.isEmpty())
                    pendingStart = position;
                pending += item.value.str;
                position += visualLength(item);
                continue;
            }
            flush();
            if (item.value.isImage()) {
                if (textInserted) {
                    textInserted(position, objectReplacementCharacter(), state);
                    if (imageInserted)
                        imageInserted(position, item.value.imageUuid());
                }
                position += 1;
            } else {
                state.applyMarker(normalizedMarker(item.value.format));
            }
        }
        flush();
    }
    // Styles come after the text, since their positions refer to characters the listener must
    // already have.
    if (paragraphFormatted) {
        for (const auto &[anchor, entry] : m_paragraphs.entries())
            paragraphFormatted(paragraphStart(anchor), entry.style);
    }
}

} // namespace crdt
