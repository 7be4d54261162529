// The input method's two ways of showing text being composed: preedit text drawn in a
// block's layout without entering the document, and a compose range of document text shown
// underlined.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"

#include "shared/formatters.h"
#include "shared/log.h"

#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

using scene::ParagraphStyle;
namespace CharacterStyle = scene::CharacterStyle;

void SceneTextItem::insertPreeditText(int index, const QString &text,
                                      const QList<QTextLayout::FormatRange> &formats,
                                      std::optional<int> cursor)
{
    LOG_DEBUG(lcSceneTextItem, "insertPreeditText: index={}, length={}", index, text.size());
    const QTextBlock block = m_document.findBlock(index);
    if (!block.isValid())
        return;
    const CursorGeometry before(&m_document, index, m_preeditCursorOffset);
    QTextLayout *layout = block.layout();
    const int oldLength = static_cast<int>(layout->preeditAreaText().size());
    const int relative = index - block.position();
    const int length = static_cast<int>(text.size());

    QTextCursor edit(&m_document);
    edit.beginEditBlock();
    layout->setPreeditArea(relative, text);
    if (cursor) {
        m_preeditCursorOffset = *cursor;
        m_cursorVisible = true;
    } else {
        m_preeditCursorOffset = length;
        m_cursorVisible = false;
    }

    QList<QTextLayout::FormatRange> ranges;
    // Preedit text in an empty paragraph has no character before it to take its look from.
    if (block.length() == 1 && !text.isEmpty())
        ranges.append({relative, length, block.charFormat()});
    for (QTextLayout::FormatRange range : formats) {
        range.start += relative;
        ranges.append(range);
    }
    if (!text.isEmpty()) {
        const CharacterStyle::Types styles = characterStyleAt(index);
        const ParagraphStyle style = paragraphStyleOfBlock(block);
        QTextCharFormat typing;
        typing.setFontWeight(styles.testFlag(CharacterStyle::Bold) ? boldWeightFor(style)
                                                                   : fontWeightForStyle(style));
        typing.setFontItalic(styles.testFlag(CharacterStyle::Italic));
        ranges.append({relative, length, typing});
    }
    if (ranges.isEmpty())
        layout->clearFormats();
    else if (layout->formats() != ranges)
        layout->setFormats(ranges);
    edit.endEditBlock();

    markAreaDirty(before.changeArea(index, std::max(oldLength, length)));
}

void SceneTextItem::setComposeRange(int start, int length)
{
    LOG_DEBUG(lcSceneTextItem, "SceneTextItem::setComposeRange {} {}", start, length);
    if (m_composeStart >= 0) {
        const QTextBlock old = m_document.findBlock(m_composeStart);
        if (old.isValid() && (start < 0 || m_document.findBlock(start) != old)) {
            QTextCursor edit(&m_document);
            edit.beginEditBlock();
            old.layout()->clearFormats();
            edit.endEditBlock();
        }
        const CursorGeometry geometry(&m_document, m_composeStart, 0);
        markAreaDirty(geometry.changeArea(m_composeStart, m_composeLength));
    }
    m_composeStart = start;
    m_composeLength = length;
    updateComposeFormat();
}

void SceneTextItem::updateComposeFormat()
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
        markAreaDirty(geometry.changeArea(m_composeStart, m_composeLength));
    }
    edit.endEditBlock();
}
