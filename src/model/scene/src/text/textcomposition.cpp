/*
 * Writes composed text and its look into a block's QTextLayout, where setting the format list
 * replaces the one before. For the compose range, setComposeRange clears and marks the old range,
 * stores the new one and lets updateComposeFormat draw it. The edit notifications adjust the
 * stored start and length by arithmetic and then look the new start up, so the document must
 * already hold the edit. A start below 0 means that there is no compose range.
 */
#include "text/textcomposition.h"

#include "text/scenetextitem-log.h"

#include "scene/text/cursorgeometry.h"

#include "shared/log.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

TextComposition::TextComposition(QTextDocument &document, MarkAreaDirty markAreaDirty)
    : m_document(document),
      m_markAreaDirty(std::move(markAreaDirty))
{
}

std::optional<bool> TextComposition::showPreedit(int index, const QString &text,
                                                 const QList<QTextLayout::FormatRange> &formats,
                                                 std::optional<int> cursor,
                                                 const QTextCharFormat &typing)
{
    const QTextBlock block = m_document.findBlock(index);
    if (!block.isValid())
        return std::nullopt;
    // Taken with the old preedit offset, before the new text and offset replace what is on screen.
    const CursorGeometry before(&m_document, index, m_preeditCursorOffset);
    QTextLayout *layout = block.layout();
    const int oldLength = static_cast<int>(layout->preeditAreaText().size());
    const int relative = index - block.position();
    const int length = static_cast<int>(text.size());

    QTextCursor edit(&m_document);
    // The preedit text and its formats change within one edit block, so the document handles them
    // as one change.
    edit.beginEditBlock();
    layout->setPreeditArea(relative, text);
    // Without a cursor from the input method the offset goes to the end of the preedit text.
    m_preeditCursorOffset = cursor ? *cursor : length;

    QList<QTextLayout::FormatRange> ranges;
    // Preedit text in an empty paragraph has no character before it to take its look from.
    if (block.length() == 1 && !text.isEmpty())
        ranges.append({relative, length, block.charFormat()});
    for (QTextLayout::FormatRange range : formats) {
        // The input method counts from the start of its own text, the layout from the start of the
        // block: at relative 4, a range starting at 1 becomes 5.
        range.start += relative;
        ranges.append(range);
    }
    if (!text.isEmpty())
        ranges.append({relative, length, typing});
    if (ranges.isEmpty())
        layout->clearFormats();
    else if (layout->formats() != ranges)
        layout->setFormats(ranges);
    edit.endEditBlock();

    // The longer of both texts sets the area, so that going from 5 characters to 2 also repaints
    // the three that vanished.
    m_markAreaDirty(before.changeArea(index, std::max(oldLength, length)));
    return cursor.has_value();
}

void TextComposition::setComposeRange(int start, int length)
{
    LOG_DEBUG(lcSceneTextItem, "SceneTextItem::setComposeRange {} {}", start, length);
    if (m_composeStart >= 0) {
        const QTextBlock old = m_document.findBlock(m_composeStart);
        // Within the same block the clearing can be left out, because updateComposeFormat replaces
        // or clears that block's formats anyway.
        if (old.isValid() && (start < 0 || m_document.findBlock(start) != old)) {
            QTextCursor edit(&m_document);
            edit.beginEditBlock();
            old.layout()->clearFormats();
            edit.endEditBlock();
        }
        const CursorGeometry geometry(&m_document, m_composeStart, 0);
        // Still uses the old start and length, which are overwritten just below.
        m_markAreaDirty(geometry.changeArea(m_composeStart, m_composeLength));
    }
    m_composeStart = start;
    m_composeLength = length;
    updateComposeFormat();
}

void TextComposition::updateComposeFormat()
{
    if (m_composeStart < 0)
        return;
    const QTextBlock block = m_document.findBlock(m_composeStart);
    if (!block.isValid())
        return;
    QTextCursor edit(&m_document);
    edit.beginEditBlock();
    if (m_composeLength <= 0) {
        block.layout()->clearFormats();
    } else {
        QTextCharFormat underline;
        underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        block.layout()->setFormats(
            {{m_composeStart - block.position(), m_composeLength, underline}});
        const CursorGeometry geometry(&m_document, m_composeStart, 0);
        m_markAreaDirty(geometry.changeArea(m_composeStart, m_composeLength));
    }
    edit.endEditBlock();
}

void TextComposition::textInserted(int position, int length)
{
    if (m_composeStart < 0)
        return;
    if (position < m_composeStart) {
        m_composeStart += length;
        updateComposeFormat();
    } else if (position <= m_composeStart + m_composeLength) {
        // Both edges belong to the range. With start 5 and length 3, inserting 2 characters at 8
        // makes the length 5, while inserting at 9 changes nothing.
        m_composeLength += length;
        updateComposeFormat();
    }
}

void TextComposition::textRemoved(int position, int length)
{
    if (m_composeStart < 0)
        return;
    const int start = m_composeStart;
    const int composed = m_composeLength;
    const int end = position + length;
    if (end < start) {
        m_composeStart -= length;
    } else if (position < start) {
        // The removal reaches over the start. With start 10 and length 5, removing 4 characters at
        // 8 leaves start 8 and length 3. A removal ending exactly at the start also comes here and
        // takes nothing off the length.
        m_composeStart = position;
        m_composeLength -= std::min(end - start, composed);
    } else if (position < start + composed) {
        // Only the part inside the range counts: with start 10 and length 5, removing 10
        // characters at 12 takes off 3 and leaves 2.
        m_composeLength -= std::min(start + composed - position, length);
    }
    if (m_composeStart != start || m_composeLength != composed)
        updateComposeFormat();
}
