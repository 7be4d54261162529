// The characters of the page text with their places on the page: for snapping highlighter
// strokes to text, for the highlights bound to text and for search.

#include "text/scenetextitem-iterators.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

TextGlyphIterator::TextGlyphIterator(const QTextDocument *document, int start, int length,
                                     QPointF offset)
    : m_document(document), m_offset(offset), m_start(start), m_length(length)
{
    if (start < 0)
        return;
    const QTextBlock block = document->findBlock(start);
    load(block, start - block.position());
}

void TextGlyphIterator::load(const QTextBlock &block, int relative)
{
    m_block = block;
    m_line = QTextLine();
    if (!block.isValid())
        return;
    m_text = block.text();
    m_topLeft = m_document->documentLayout()->blockBoundingRect(block).topLeft() + m_offset;
    const QTextLayout *layout = block.layout();
    m_line = relative > 0 ? layout->lineForTextPosition(relative)
                          : (layout->lineCount() > 0 ? layout->lineAt(0) : QTextLine());
}

bool TextGlyphIterator::hasNext() const
{
    return m_block.isValid() && (m_length < 0 || m_count < m_length);
}

std::optional<Glyph> TextGlyphIterator::next()
{
    const int p = m_start + m_count - m_block.position();
    const int blockEnd = m_block.length() - 1;
    std::optional<Glyph> glyph;
    if (m_line.isValid()) {
        const double baseline = m_topLeft.y() + m_line.y() + m_line.ascent();
        if (p < blockEnd) {
            const QChar character = m_text.at(p);
            const double leading = m_line.cursorToX(p);
            const double trailing = m_line.cursorToX(p, QTextLine::Trailing);
            // Spaces and unprinted characters cover nothing a highlight should reach.
            const double height = character.isPrint() && !character.isSpace() ? m_line.height() : 0;
            glyph = Glyph {
                QPointF(m_topLeft.x() + leading, baseline),
                QRectF(leading, m_line.y(), trailing - leading, height).translated(m_topLeft),
                character};
        } else {
            // cursorToX counts from the layout's left, the line's offset (its indent)
            // included; the natural width does not.
            const double end = m_topLeft.x() + m_line.x() + m_line.naturalTextWidth();
            glyph = Glyph {QPointF(end, baseline), QRectF(end, m_topLeft.y() + m_line.y(), 0, 0),
                           QChar(u'\n')};
        }
    }
    ++m_count;
    if (p + 1 < m_block.length()) {
        const QTextLayout *layout = m_block.layout();
        if (m_line.isValid() && p + 1 >= m_line.textStart() + m_line.textLength()
            && m_line.lineNumber() + 1 < layout->lineCount())
            m_line = layout->lineAt(m_line.lineNumber() + 1);
    } else {
        load(m_block.next(), 0);
    }
    return glyph;
}
