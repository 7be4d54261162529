#include "crdt/textdocument.h"

#include "crdt/textlog.h"

#include "shared/log.h"

namespace crdt {

TextDocument::RemovedText TextDocument::removeText(int position, int length)
{
    CRDT_DEBUG(categoryTextDocument, "remove text, pos: {} len: {}", position, length);
    RemovedText removed;
    if (length < 1) {
        LOG_WARNING(categoryTextDocument, "- calling remove text with invalid length: {}", length);
        return removed;
    }
    const Position found = lookup(position);
    if (found.item == m_sequence.end()) {
        LOG_WARNING(categoryTextDocument, "- position not found");
        return removed;
    }
    CRDT_DEBUG(categoryTextDocument, "- it: {}", *found.item);

    std::vector<QUuid> images;
    // Two pointers, which std::function holds without allocating: this runs for every
    // deletion.
    struct Sink
    {
        RemovedText &removed;
        std::vector<QUuid> &images;
    } sink {removed, images};
    m_sequence.removing = [this, &sink](iterator item, std::uint32_t offset, std::uint32_t count) {
        RemovedText &removed = sink.removed;
        const Id first = item->id + offset;
        const Id last = first + (count - 1);
        if (item->value.isImage()) {
            removed.text += objectReplacementCharacter();
            removed.imageRanges.insert(static_cast<int>(removed.ranges.size()));
            removed.ranges.push_back({first, first});
            sink.images.push_back(item->value.imageUuid());
            return;
        }
        // Ids that stood next to each other in the list stay one range, so that undo puts
        // them back in few pieces.
        const bool extends = !removed.ranges.empty()
            && removed.imageRanges.count(static_cast<int>(removed.ranges.size()) - 1) == 0
            && offset == 0 && !removed.ranges.back().last.isNull()
            && removed.ranges.back().last + 1 == first && item != m_sequence.begin()
            && std::prev(item)->lastId() == removed.ranges.back().last;
        if (extends)
            removed.ranges.back().last = last;
        else
            removed.ranges.push_back({first, last});
        const QStringView piece = QStringView(item->value.str).mid(offset, count);
        for (int i = 0; i < piece.size(); ++i) {
            if (piece.at(i) != QLatin1Char('\n'))
                continue;
            const Id newline = first + static_cast<std::uint64_t>(i);
            StyleObject style = m_paragraphs.take(newline);
            if (styleCode(style) != 0)
                removed.paragraphs.push_back({newline, std::move(style)});
        }
        // The first piece is usually the only one: taken whole, it makes a string of its
        // own size (or shares the run's, which the deletion is about to drop).
        if (!removed.text.isEmpty())
            removed.text += piece;
        else if (piece.size() == item->value.str.size())
            removed.text = item->value.str;
        else
            removed.text = piece.toString();
    };
    FormatState state = found.state;
    // Markers inside the range stay: only characters and images go.
    const auto skipMarkers = [&state](const TextItem &item) {
        if (!item.value.isMarker())
            return false;
        state = applyMarkerFiltered(state, item, false, {});
        return true;
    };
    const auto result = m_sequence.deleteNodes(found.item, static_cast<std::uint32_t>(found.offset),
                                               static_cast<std::uint32_t>(length), skipMarkers);
    updateCache(result.next, position, state);
    m_sequence.removing = nullptr;
    if (imageRemoved) {
        for (const QUuid &image : images)
            imageRemoved(image);
    }
    if (textRemoved)
        textRemoved(position, length);
    return removed;
}

void TextDocument::reinsertText(const QString &text, Id origin, IdRange newIds)
{
    if (text.isEmpty() || newIds.first.counter() == 0 || newIds.last.counter() == 0
        || newIds.first.author() != newIds.last.author()
        || newIds.last.counter() < newIds.first.counter()
        || static_cast<std::uint64_t>(text.size())
            != newIds.last.counter() - newIds.first.counter() + 1) {
        LOG_WARNING(categoryTextDocument, "Bad re-insert action of {} characters range: {}",
                    text.size(), idRangeToString(newIds.first, newIds.last));
        return;
    }
    auto it = itemHolding(origin);
    if (it == m_sequence.end()) {
        LOG_WARNING(categoryTextDocument, "- id not found: {}", origin);
        return;
    }
    const VisualPosRes at = findVisualPosition(it);
    CRDT_DEBUG(categoryTextDocument, "reinserting {} characters {} at origin: {} {}", text.size(),
               idRangeToString(newIds.first, newIds.last), origin, at.position);
    invalidateCache();

    // Each piece goes right behind the deleted characters it replaces, so that it takes
    // their place in the order on every replica.
    const auto size = static_cast<std::uint64_t>(text.size());
    std::uint64_t k = 0;
    Id nextId = newIds.first;
    while (k < size) {
        const Id old = origin + k;
        auto holder = m_sequence.findFrom(old, it);
        if (holder == m_sequence.end())
            holder = m_sequence.findFrom(old, m_sequence.begin());
        if (holder == m_sequence.end()) {
            LOG_WARNING(categoryTextDocument, "- id not found: {}", old);
            return;
        }
        it = holder;
        const std::uint64_t o = old.counter() - it->id.counter();
        const std::uint64_t room = it->length() - o;
        const std::uint64_t remaining = size - k;
        const std::uint64_t count = std::min(room, remaining);
        const QString part = text.mid(static_cast<int>(k), static_cast<int>(count));
        const Id behind = old + (count - 1);
        iterator inserted = m_sequence.end();
        if (count < room) {
            CRDT_DEBUG(categoryTextDocument, "- reinserted part: {} after id (offset): {}", part,
                       behind);
            inserted = m_sequence.insertLocal(Text(part), nextId, it,
                                              static_cast<std::uint32_t>(o + count));
        } else {
            CRDT_DEBUG(categoryTextDocument, "- reinserted part: {} after id: {}", part, behind);
            inserted = m_sequence.insertLocal(Text(part), nextId, std::next(it), 0);
        }
        if (inserted == m_sequence.end())
            return;
        if (textInserted) {
            const VisualPosRes here = k == 0 ? at : findVisualPosition(inserted);
            textInserted(at.position + static_cast<int>(k), part, here.state);
        }
        k += count;
        nextId = nextId + count;
        it = inserted;
    }
}

void TextDocument::reinsertImage(Id origin, Id newId)
{
    const auto it = itemHolding(origin);
    if (it == m_sequence.end() || !it->value.isImage()) {
        LOG_WARNING(categoryTextDocument, "- id not found: {}", origin);
        return;
    }
    const QUuid image = it->value.imageUuid();
    const auto inserted = insertBehind(it, origin, Text::image(image), newId);
    if (inserted == m_sequence.end())
        return;
    const VisualPosRes at = findVisualPosition(inserted);
    updateCache(inserted, at.position, at.state);
    CRDT_DEBUG(categoryTextDocument, "Adding inline image {} at idx {}", image.toString(),
               at.position);
    if (textInserted) {
        textInserted(at.position, objectReplacementCharacter(), at.state);
        if (imageInserted)
            imageInserted(at.position, image);
    }
}

void TextDocument::removeIdRange(IdRange range)
{
    if (range.first.counter() == 0 || range.last.counter() == 0)
        return;
    setupCallbacks();
    const auto it = itemHolding(range.first);
    invalidateCache();
    if (it != m_sequence.end())
        m_sequence.deleteItems(it, range.first, range.last);
    flushFormatChanges();
    clearCallbacks();
}

void TextDocument::merge(TextDocument &other)
{
    CRDT_DEBUG(categoryTextDocument, "merging textdocument");
    invalidateCache();
    setupCallbacks();
    std::vector<Id> changed = m_paragraphs.merge(other.m_paragraphs, *m_authors);
    // A style whose newline is already deleted here has no paragraph to go to.
    std::erase_if(changed, [this](Id anchor) {
        if (anchor.isNull())
            return false;
        const auto it = itemHolding(anchor);
        if (it == m_sequence.end() || !it->isDeleted())
            return false;
        m_paragraphs.take(anchor);
        return true;
    });
    m_sequence.merge(other.m_sequence);
    if (paragraphFormatted) {
        for (Id anchor : changed)
            paragraphFormatted(paragraphStart(anchor), styleOf(anchor));
    }
    flushFormatChanges();
    clearCallbacks();
}

} // namespace crdt
