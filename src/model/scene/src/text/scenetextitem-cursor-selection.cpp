// The selection as the item shows it, and the character style typing will use.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"
#include "text/textcursor.h"
#include "text/textselection.h"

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
    m_selection->set(start, end);
}

void SceneTextItem::clearSelection()
{
    m_selection->clear();
}

std::optional<std::pair<int, int>> SceneTextItem::selection() const
{
    return m_selection->range();
}

void SceneTextItem::adjustCursorAndSelection(int index, int delta)
{
    if (m_selection->isActive()) {
        m_selection->adjust(index, delta);
        return;
    }
    if (index < m_cursor->index()) {
        updateCursorArea(m_cursor->index(), m_cursor->pendingLines());
        m_cursor->shift(index, delta);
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
    m_cursorStylePosition = m_cursor->index();
    m_cursorStyle = styles;
}

void SceneTextItem::toggleCursorStyle(CharacterStyle::Type style)
{
    CharacterStyle::Types current = characterStyleAt(m_cursor->index());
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
