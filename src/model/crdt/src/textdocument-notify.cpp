/*
 * Translates low-level changes of m_sequence into the owner's callbacks about text, images,
 * paragraphs and formats. A removal arrives in two steps: onItemRemoving() reads what is about to
 * go and leaves notes in members, and onItemsRemoved() reports them once the items are gone and
 * resets them. Format changes are only collected in m_changedFormatStarts here, for
 * flushFormatChanges() to report together. setupCallbacks() and clearCallbacks() bracket the
 * changes to be reported.
 */
#include "crdt/textdocument.h"

#include "crdt/textlog.h"

#include "shared/log.h"

namespace crdt {

void TextDocument::setupCallbacks()
{
    if (textRemoved || paragraphFormatted)
        m_sequence.removed
            = [this](iterator item, std::uint32_t length) { onItemsRemoved(item, length); };
    if (textInserted || rangesFormatted)
        m_sequence.inserted = [this](iterator item, std::uint32_t offset, std::uint32_t length) {
            onItemInserted(item, offset, length);
        };
    // Installed whatever the owner listens to, because it also keeps m_paragraphs up to date by
    // dropping the styles of removed newlines.
    m_sequence.removing = [this](iterator item, std::uint32_t offset, std::uint32_t count) {
        onItemRemoving(item, offset, count);
    };
}

void TextDocument::clearCallbacks()
{
    m_ignoredMarkers.clear();
    m_sequence.inserted = nullptr;
    m_sequence.removing = nullptr;
    m_sequence.removed = nullptr;
}

void TextDocument::onItemInserted(iterator item, std::uint32_t offset, std::uint32_t length)
{
    const Text &value = item->value;
    const bool content = !value.isMarker();
    if (content ? value.str.isEmpty() : !isStyleMarker(value.format)) {
        LOG_DEBUG(categoryTextDocument, "insert callback with invalid item {}", *item);
        return;
    }
    if (content) {
        if (!textInserted)
            return;
        // The position found is that of the whole item, so offset is added. For "hello" at 3 with
        // offset 2 and length 3, the owner gets "llo" at 5.
        const VisualPosRes at = findVisualPosition(item);
        // The character goes first: the owner styles an image through its character.
        textInserted(at.position + static_cast<int>(offset),
                     value.displayText().mid(offset, length), at.state);
        if (value.isImage() && imageInserted)
            imageInserted(at.position, value.imageUuid());
        return;
    }
    if (!rangesFormatted)
        return;
    LOG_DEBUG(categoryTextDocument, "format inserted: {}", *item);
    // A start marker stays out of every state walk until its end marker is in place.
    if (isStartMarker(value.format)) {
        m_changedFormatStarts.insert(item->id);
        m_ignoredMarkers.insert(item->id);
    } else {
        m_ignoredMarkers.erase(startIdOf(item->id));
    }
}

void TextDocument::onItemRemoving(iterator item, std::uint32_t offset, std::uint32_t count)
{
    if (item->value.isImage())
        m_pendingImage = item->value.imageUuid();
    else if (item->value.isMarker())
        markFormatRemoved(*item);
    else
        dropParagraphStyles(*item, offset, count);
}

void TextDocument::onItemsRemoved(iterator item, std::uint32_t length)
{
    if (!m_pendingImage.isNull() && imageRemoved) {
        imageRemoved(m_pendingImage);
        m_pendingImage = QUuid();
    }
    // Set by markFormatRemoved() in the step before, and cleared here so that the next text
    // removal is reported again.
    if (m_formatChanged) {
        // A marker has no visual length: nothing left the visible text.
        LOG_DEBUG(categoryTextDocument, "format marker removed");
        m_formatChanged = false;
    } else if (textRemoved) {
        textRemoved(findVisualPosition(item).position, static_cast<int>(length));
    }
    if (paragraphFormatted && m_paragraphPending) {
        paragraphFormatted(paragraphStart(m_pendingParagraph), styleOf(m_pendingParagraph));
        m_paragraphPending = false;
    }
}

void TextDocument::markFormatRemoved(const TextItem &item)
{
    LOG_DEBUG(categoryTextDocument, "format to be removed: {}", item);
    m_formatChanged = true;
    if (isStartMarker(item.value.format)) {
        m_changedFormatStarts.insert(item.id);
        m_ignoredMarkers.erase(item.id);
    }
}

// Forgets the style stored under a newline and notes which paragraph to report. The first styled
// newline of a removal sets the note; later ones are still dropped from m_paragraphs but leave it
// alone.
void TextDocument::dropParagraphStyle(Id newline)
{
    const StyleObject style = m_paragraphs.take(newline);
    LOG_DEBUG(categoryTextDocument, "removed style {} from {}", styleCode(style), newline);
    if (!paragraphFormatted || m_paragraphPending)
        return;
    const auto it = itemHolding(newline);
    if (it == m_sequence.end())
        return;
    // Ids run on within an item, so the difference of the counters is the index in it: newline 43
    // in an item starting at 40 is at index 3.
    m_pendingParagraph
        = scanAnchor(it, static_cast<int>(newline.counter() - it->id.counter())).anchor;
    m_paragraphPending = true;
}

void TextDocument::dropParagraphStyles(const TextItem &item, std::uint32_t index,
                                       std::uint32_t count)
{
    const QString &text = item.value.str;
    // Clips the run to the text. With "ab\ncd", index 1 and count 10, the loop covers 1 to 4 and
    // finds the newline at 2, whose id is item.id + 2.
    const auto end
        = std::min<std::uint32_t>(index + count, static_cast<std::uint32_t>(text.size()));
    for (std::uint32_t i = index; i < end; ++i) {
        if (text.at(i) == QLatin1Char('\n'))
            dropParagraphStyle(item.id + i);
    }
}

} // namespace crdt
