// The selection as the item shows it, and the character style typing will use.

#include "scene/text/scenetextitem.h"
#include "text/scenetextitem-parts.h"

#include "text/scenetextitem-log.h"

#include "shared/log.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

using scene::ParagraphStyle;
namespace CharacterStyle = scene::CharacterStyle;

// Start sits in the low 32 bits and end in the high 32, so 0x0000000500000002 selects 2 to 5. The
// casts to a signed 32-bit type let a half of 0xffffffff come out as -1.
void SceneTextItem::setSelection(qint64 startAndEnd)
{
    const auto start = static_cast<std::int32_t>(startAndEnd & 0xffffffff);
    const auto end = static_cast<std::int32_t>((startAndEnd >> 32) & 0xffffffff);
    setSelection(start, end);
}

void SceneTextItem::setSelection(int start, int end)
{
    m_parts->selection.set(start, end);
}

void SceneTextItem::clearSelection()
{
    m_parts->selection.clear();
}

std::optional<std::pair<int, int>> SceneTextItem::selection() const
{
    return m_parts->selection.range();
}

// Edits of the mirror arrive here through MirrorHost::moveOverEdit.
void SceneTextItem::adjustCursorAndSelection(int index, int delta)
{
    m_parts->shownCursor.moveOverEdit(index, delta);
}

void SceneTextItem::setCursorStyle(CharacterStyle::Types styles)
{
    // The style is stored with the cursor's index, and characterStyleAt looks it up by position.
    LOG_DEBUG(lcSceneTextItem, "setting cursor state: {}", characterStyleText(styles));
    m_parts->typingStyle.set(m_parts->cursor.index(), styles);
}

void SceneTextItem::toggleCursorStyle(CharacterStyle::Type style)
{
    // The toggle starts from characterStyleAt, so a typing style already set at the cursor counts
    // before the text's own format.
    setCursorStyle(TypingStyle::toggled(characterStyleAt(m_parts->cursor.index()), style));
}

CharacterStyle::Types SceneTextItem::characterStyleAt(int position) const
{
    if (const std::optional<CharacterStyle::Types> typing = m_parts->typingStyle.at(position))
        return *typing;
    return m_parts->blocks.formatStylesAt(position);
}
