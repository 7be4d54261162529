// The selection and how edits move it, and the character style typing will use.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include "shared/log.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

using scene::ParagraphStyle;
namespace CharacterStyle = scene::CharacterStyle;

void SceneTextItem::setSelection(qint64 startAndEnd)
{
    const auto start = static_cast<std::int32_t>(startAndEnd & 0xffffffff);
    const auto end = static_cast<std::int32_t>((startAndEnd >> 32) & 0xffffffff);
    setSelection(start, end);
}

void SceneTextItem::setSelection(int start, int end)
{
    const int a2 = std::min(start, end);
    const int b2 = std::max(start, end);
    if (m_selection) {
        const int a1 = std::min(m_selection->first, m_selection->second);
        const int b1 = std::max(m_selection->first, m_selection->second);
        if (a1 == a2 && b1 == b2)
            return;
        // Only what changed is repainted.
        if (a1 == a2) {
            markRangeDirty(std::min(b1, b2), std::max(b1, b2));
        } else if (b1 == b2) {
            markRangeDirty(std::min(a1, a2), std::max(a1, a2));
        } else if ((a1 < b2) != (a2 < b1)) {
            markRangeDirty(a1, b1);
            markRangeDirty(a2, b2);
        } else {
            markRangeDirty(std::min(a1, a2), std::max(b1, b2));
        }
    } else {
        markRangeDirty(a2, b2);
    }
    m_selection = std::make_pair(start, end);
}

void SceneTextItem::clearSelection()
{
    LOG_DEBUG(lcSceneTextItem, "clear selection");
    if (!m_selection)
        return;
    markRangeDirty(m_selection->first, m_selection->second);
    m_selection.reset();
}

void SceneTextItem::adjustCursorAndSelection(int index, int delta)
{
    if (m_selection) {
        adjustSelection(index, delta);
        return;
    }
    if (index < m_cursorIndex) {
        updateCursorArea(m_cursorIndex, m_pendingNewlines);
        m_cursorIndex += delta;
    }
}

void SceneTextItem::adjustSelection(int index, int delta)
{
    if (!m_selection)
        return;
    auto &[first, second] = *m_selection;
    LOG_DEBUG(lcSceneTextItem, "adjust selection [{} - {}] with index: {} adjust: {}", first,
              second, index, delta);
    int &left = first < second ? first : second;
    int &right = first < second ? second : first;
    if (index > right)
        return;
    markRangeDirty(first, second);
    if (index < left) {
        // A removal that reaches into the selection takes its left end back to where the
        // removal starts, not further.
        const int moved = delta < 0 ? std::max(index, left + delta) : left + delta;
        LOG_DEBUG(lcSceneTextItem, "- update left: {} -> {}", left, moved);
        left = moved;
    }
    // Text inserted at the right end joins the selection; a removal starting there pulls
    // the right end back by its length.
    LOG_DEBUG(lcSceneTextItem, "- update right: {} -> {}", right, right + delta);
    right += delta;
    LOG_DEBUG(lcSceneTextItem, "adjusted: [{} - {}]", left, right);
    if (left >= right) {
        LOG_DEBUG(lcSceneTextItem, "- clearing empty/invalid selection [{} - {}]", left, right);
        m_selection.reset();
    }
}

int SceneTextItem::boldWeightAt(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    return block.isValid() ? boldWeightFor(paragraphStyleOf(m_formats, block)) : QFont::Bold;
}

void SceneTextItem::setCursorStyle(CharacterStyle::Types styles)
{
    LOG_DEBUG(lcSceneTextItem, "setting cursor state: {}", characterStyleText(styles));
    m_cursorStylePosition = m_cursorIndex;
    m_cursorStyle = styles;
}

void SceneTextItem::toggleCursorStyle(CharacterStyle::Type style)
{
    CharacterStyle::Types current = characterStyleAt(m_cursorIndex);
    const CharacterStyle::Types toggled(style);
    if ((toggled != CharacterStyle::None && (current & toggled) == toggled)
        || (toggled == CharacterStyle::None && current == CharacterStyle::None)) {
        current &= ~toggled;
    } else {
        current |= toggled;
    }
    setCursorStyle(current);
}

CharacterStyle::Types SceneTextItem::characterStyleAt(int position) const
{
    if (position == m_cursorStylePosition)
        return m_cursorStyle;
    QTextCursor cursor(const_cast<TextLayoutDocument *>(&m_document));
    cursor.setPosition(position);
    return characterStyleFromFormat(cursor.charFormat(), boldWeightAt(position));
}

std::pair<CharacterStyle::Types, CharacterStyle::Types>
SceneTextItem::stylesInRange(int position, int length) const
{
    if (length <= 0) {
        LOG_WARNING(lcSceneTextItem, "bad range: {} {} {}", position, length, position + length);
        return {CharacterStyle::None, CharacterStyle::None};
    }
    QTextCursor cursor(const_cast<TextLayoutDocument *>(&m_document));
    cursor.setPosition(position);
    CharacterStyle::Types fully
        = CharacterStyle::Bold | CharacterStyle::Italic | CharacterStyle::Link;
    CharacterStyle::Types partially = CharacterStyle::None;
    bool seen = false;
    while (cursor.position() < position + length) {
        if (cursor.atEnd()) {
            LOG_WARNING(lcSceneTextItem, "- reached end before length: {} {}",
                        cursor.position() - position, length);
            break;
        }
        cursor.movePosition(QTextCursor::NextCharacter);
        // The step passed a paragraph separator, which has no style of its own.
        if (cursor.atBlockStart())
            continue;
        const CharacterStyle::Types styles
            = characterStyleFromFormat(cursor.charFormat(), boldWeightAt(cursor.position()));
        fully &= styles;
        partially |= styles;
        seen = true;
    }
    LOG_DEBUG(lcSceneTextItem, "styles seen for range; partially: {} fully: {}",
              characterStyleText(partially), characterStyleText(fully));
    return {seen ? fully : CharacterStyle::None, partially};
}
