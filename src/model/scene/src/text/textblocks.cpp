/*
 * Answers each question afresh by finding the QTextBlock that holds a position or by setting a
 * temporary QTextCursor there, so no result is kept that an edit could make stale. Paragraph
 * questions go through the block and the shared formats; character questions read the cursor's
 * format and compare it with the bold weight of the paragraph around it. Block lookups outside the
 * text fall back to a plain value such as no position, zero margins or the plain paragraph.
 */
#include "text/textblocks.h"

#include "text/scenetextitem-log.h"

#include "scene/text/textformats.h"

#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using scene::ParagraphStyle;
namespace CharacterStyle = scene::CharacterStyle;

namespace {

// An invalid block becomes an empty optional. The callers can therefore chain next() or previous()
// onto a failed lookup, because an invalid block's neighbours are invalid as well.
std::optional<int> blockStart(const QTextBlock &block)
{
    if (!block.isValid())
        return std::nullopt;
    return block.position();
}

} // namespace

TextBlocks::TextBlocks(QTextDocument &document, const TextFormats &formats)
    : m_document(document), m_formats(formats)
{ }

ParagraphStyle TextBlocks::paragraphStyleAt(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid()) {
        LOG_WARNING(lcSceneTextItem, "queried for style in non-existent block at index: {}",
                    position);
        return ParagraphStyle::paragraph();
    }
    return paragraphStyleOf(m_formats, block);
}

ParagraphStyle TextBlocks::paragraphStyleOfBlock(const QTextBlock &block) const
{
    if (!block.isValid()) {
        LOG_WARNING(lcSceneTextItem, "queried for style in non-existent block");
        return ParagraphStyle::paragraph();
    }
    return paragraphStyleOf(m_formats, block);
}

double TextBlocks::blockMargins(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid())
        return 0;
    const QTextBlockFormat format = block.blockFormat();
    return format.topMargin() + format.bottomMargin();
}

bool TextBlocks::isBlockStart(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    return block.isValid() && block.position() == position;
}

bool TextBlocks::isEmptyBlock(int position) const
{
    // A block of its separator alone.
    const QTextBlock block = m_document.findBlock(position);
    // Qt counts the paragraph separator in a block's length, so 1 means that there is no text.
    return block.isValid() && block.position() == position && block.length() == 1;
}

std::optional<int> TextBlocks::blockPosition(int position) const
{
    return blockStart(m_document.findBlock(position));
}

std::optional<int> TextBlocks::nextBlockPosition(int position) const
{
    return blockStart(m_document.findBlock(position).next());
}

std::optional<int> TextBlocks::previousBlockPosition(int position) const
{
    return blockStart(m_document.findBlock(position).previous());
}

std::vector<int> TextBlocks::blockPositions(int position, int length) const
{
    std::vector<int> starts;
    const int end = position + length;
    // The block holding the end position is included even when the range only reaches its start.
    // With "ab" at 0 and "cd" at 3, a length of 3 from 0 gives 0 and 3, and a length of 2 gives 0
    // alone. An end beyond the text stops the loop at the last block.
    for (QTextBlock block = m_document.findBlock(position); block.isValid(); block = block.next()) {
        starts.push_back(block.position());
        if (block.contains(end))
            break;
    }
    return starts;
}

QString TextBlocks::blockText(int position) const
{
    return m_document.findBlock(position).text();
}

int TextBlocks::fontPixelSize(const ParagraphStyle &style) const
{
    // Headings have fonts of their own; lists and image paragraphs use the plain one.
    const ParagraphStyle fontStyle = style.isText() ? style : ParagraphStyle::paragraph();
    return m_formats.charFormat(fontStyle).font().pixelSize();
}

double TextBlocks::paragraphHeight(const ParagraphStyle &style) const
{
    const QTextBlockFormat format = m_formats.blockFormat(style);
    // The block format's line height counts as an addition to the style's own line height, not as
    // a replacement: 40 with an addition of 10 and margins of 5 and 5 makes 60.
    return m_formats.lineHeight(style) + format.lineHeight() + format.topMargin()
        + format.bottomMargin();
}

QString TextBlocks::linkAt(int position) const
{
    QTextCursor cursor(&m_document);
    cursor.setPosition(position);
    // A QTextCursor reports the format of the character before it, or of the one after it at the
    // start of a non-empty block. Without a link the string is empty.
    return cursor.charFormat().anchorHref();
}

QString TextBlocks::textAt(int position, int length) const
{
    QTextCursor cursor(&m_document);
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    // QTextCursor marks paragraph breaks in a selection with U+2029, which plain text consumers
    // would not treat as a line end.
    return cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

QString TextBlocks::wordBefore(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid())
        return {};
    // Cuts in block coordinates. For "see the ca" with the position at its end, the last space is
    // at 7 and the rest from 8 is "ca". Without a space lastIndexOf gives -1, so the cut starts at
    // 0 and takes everything; directly after a space the result is empty.
    const QString before = block.text().left(position - block.position());
    return before.mid(before.lastIndexOf(QLatin1Char(' ')) + 1);
}

bool TextBlocks::hasPreeditAt(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    // The layout reports -1 when it holds no preedit text. The answer is for the whole block, not
    // for the exact position.
    return block.isValid() && block.layout()->preeditAreaPosition() >= 0;
}

int TextBlocks::boldWeightAt(int position) const
{
    const QTextBlock block = m_document.findBlock(position);
    return block.isValid() ? boldWeightFor(paragraphStyleOf(m_formats, block)) : QFont::Bold;
}

TextBlocks::Styles TextBlocks::formatStylesAt(int position) const
{
    QTextCursor cursor(&m_document);
    cursor.setPosition(position);
    // Which weight counts as bold depends on the paragraph style, so the format alone can't tell.
    return characterStyleFromFormat(cursor.charFormat(), boldWeightAt(position));
}

std::pair<TextBlocks::Styles, TextBlocks::Styles> TextBlocks::stylesInRange(int position,
                                                                            int length) const
{
    if (length <= 0) {
        LOG_WARNING(lcSceneTextItem, "bad range: {} {} {}", position, length, position + length);
        return {CharacterStyle::None, CharacterStyle::None};
    }
    QTextCursor cursor(&m_document);
    cursor.setPosition(position);
    // One set starts full and loses what a character lacks, the other starts empty and gains what
    // a character has. A bold character followed by a bold italic one gives bold for fully, and
    // bold with italic for partially.
    Styles fully = CharacterStyle::Bold | CharacterStyle::Italic | CharacterStyle::Link;
    Styles partially = CharacterStyle::None;
    bool seen = false;
    while (cursor.position() < position + length) {
        if (cursor.atEnd()) {
            LOG_WARNING(lcSceneTextItem, "- reached end before length: {} {}",
                        cursor.position() - position, length);
            break;
        }
        // The step comes before the reading because the cursor's format is that of the character
        // it has just passed.
        cursor.movePosition(QTextCursor::NextCharacter);
        // The step passed a paragraph separator, which has no style of its own.
        if (cursor.atBlockStart())
            continue;
        const Styles styles
            = characterStyleFromFormat(cursor.charFormat(), boldWeightAt(cursor.position()));
        fully &= styles;
        partially |= styles;
        seen = true;
    }
    LOG_DEBUG(lcSceneTextItem, "styles seen for range; partially: {} fully: {}",
              characterStyleText(partially), characterStyleText(fully));
    // A range of separators alone never narrows the full set, which would otherwise claim every
    // style for it.
    return {seen ? fully : CharacterStyle::None, partially};
}
