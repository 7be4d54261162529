// Questions about the text by position and by block, answered from the layout document or,
// for character formats, from the replicated text.

#include "scene/text/scenetextitem.h"

#include "text/scenetextitem-log.h"
#include "text/textcursor.h"
#include "text/textselection.h"

#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>

using scene::ParagraphStyle;

ParagraphStyle SceneTextItem::paragraphStyleAt(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid()) {
        LOG_WARNING(lcSceneTextItem, "queried for style in non-existent block at index: {}",
                    position);
        return ParagraphStyle::paragraph();
    }
    return paragraphStyleOf(m_formats, block);
}

ParagraphStyle SceneTextItem::paragraphStyleOfBlock(const QTextBlock &block) const
{
    if (!block.isValid()) {
        LOG_WARNING(lcSceneTextItem, "queried for style in non-existent block");
        return ParagraphStyle::paragraph();
    }
    return paragraphStyleOf(m_formats, block);
}

double SceneTextItem::blockMargins(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid())
        return 0;
    const QTextBlockFormat format = block.blockFormat();
    return format.topMargin() + format.bottomMargin();
}

bool SceneTextItem::isBlockStart(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    return block.isValid() && block.position() == position;
}

bool SceneTextItem::isEmptyBlock(int position) const
{
    // A block of its separator alone.
    const QTextBlock block = m_document.findBlock(position);
    return block.isValid() && block.position() == position && block.length() == 1;
}

QString SceneTextItem::blockText(int position) const
{
    return m_document.findBlock(position).text();
}

int SceneTextItem::blockPositionByNumber(int number) const
{
    const QTextBlock block = m_document.findBlockByNumber(number);
    return block.isValid() ? block.position() : -1;
}

int SceneTextItem::fontPixelSize(const ParagraphStyle &style) const
{
    // Headings have fonts of their own; lists and image paragraphs use the plain one.
    const ParagraphStyle fontStyle = style.isText() ? style : ParagraphStyle::paragraph();
    return m_formats.charFormat(fontStyle).font().pixelSize();
}

QString SceneTextItem::linkAt(int position) const
{
    QTextCursor cursor(const_cast<TextLayoutDocument *>(&m_document));
    cursor.setPosition(position);
    return cursor.charFormat().anchorHref();
}

QString SceneTextItem::textAt(int position, int length) const
{
    QTextCursor cursor(const_cast<TextLayoutDocument *>(&m_document));
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QString SceneTextItem::wordBefore(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid())
        return {};
    const QString before = block.text().left(position - block.position());
    return before.mid(before.lastIndexOf(QLatin1Char(' ')) + 1);
}

bool SceneTextItem::hasPreeditAt(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    return block.isValid() && block.layout()->preeditAreaPosition() >= 0;
}

bool SceneTextItem::hasVisibleContent() const
{
    if (m_cursor->isVisible() || m_selection->isActive())
        return true;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        if (block.length() > 1)
            return true;
    }
    return false;
}

double SceneTextItem::lastTextBottom() const
{
    for (QTextBlock block = m_document.lastBlock(); block.isValid(); block = block.previous()) {
        if (block.length() > 1)
            return m_document.documentLayout()->blockBoundingRect(block).bottom();
    }
    return 0;
}

scene::CharacterStyle::Types SceneTextItem::stylesAt(int position) const
{
    using namespace scene::CharacterStyle;
    const crdt::FormatState state = m_text.formatInfo(position).state;
    Types styles = None;
    if (state.bold > 0)
        styles |= Bold;
    if (state.italic > 0)
        styles |= Italic;
    if (state.link > 0)
        styles |= Link;
    return styles;
}

bool SceneTextItem::hasFormatAt(int position, int flags) const
{
    crdt::FormatState wanted;
    wanted.bold = (flags & scene::CharacterStyle::Bold) ? 1 : 0;
    wanted.italic = (flags & scene::CharacterStyle::Italic) ? 1 : 0;
    return m_text.containsStyleState(position, wanted);
}
