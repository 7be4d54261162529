// The input method's text being composed, as the item shows it: the preedit text takes the
// look typing at its place would have.

#include "scene/text/scenetextitem.h"
#include "text/scenetextitem-parts.h"

#include "text/scenetextitem-log.h"

#include "shared/formatters.h"
#include "shared/log.h"

#include <QTextBlock>

#include <optional>

using scene::ParagraphStyle;
namespace CharacterStyle = scene::CharacterStyle;

// Works out the bold and italic look that applies at index and passes it to the composition along
// with the input method's own formats.
void SceneTextItem::insertPreeditText(int index, const QString &text,
                                      const QList<QTextLayout::FormatRange> &formats,
                                      std::optional<int> cursor)
{
    LOG_DEBUG(lcSceneTextItem, "insertPreeditText: index={}, length={}", index, text.size());
    QTextCharFormat typing;
    const QTextBlock block = m_document.findBlock(index);
    // Without a block or any text, the typing format stays empty and sets neither weight nor
    // slant.
    if (block.isValid() && !text.isEmpty()) {
        const CharacterStyle::Types styles = characterStyleAt(index);
        const ParagraphStyle style = paragraphStyleOfBlock(block);
        // Both weights depend on the paragraph style, so bold in a title need not equal bold in a
        // paragraph.
        typing.setFontWeight(styles.testFlag(CharacterStyle::Bold) ? boldWeightFor(style)
                                                                   : fontWeightForStyle(style));
        typing.setFontItalic(styles.testFlag(CharacterStyle::Italic));
    }
    // The cursor's visibility changes only when showPreedit returns a value. An empty result
    // leaves it as it was, which differs from a returned false.
    if (const std::optional<bool> shown
        = m_parts->composition.showPreedit(index, text, formats, cursor, typing)) {
        m_parts->cursor.setVisible(*shown);
    }
}

// The composition holds the range; this item keeps no copy, and the getters below read it from
// there.
void SceneTextItem::setComposeRange(int start, int length)
{
    m_parts->composition.setComposeRange(start, length);
}

int SceneTextItem::preeditCursorOffset() const
{
    return m_parts->composition.preeditCursorOffset();
}

int SceneTextItem::composeStart() const
{
    return m_parts->composition.composeStart();
}

int SceneTextItem::composeLength() const
{
    return m_parts->composition.composeLength();
}
