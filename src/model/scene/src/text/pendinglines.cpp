#include "text/pendinglines.h"

#include "scene/text/paragraphstyle.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <algorithm>

using scene::ParagraphStyle;

PendingLines::PendingLines(const TextFormats &formats)
{
    const ParagraphStyle plain = ParagraphStyle::paragraph();
    const QTextBlockFormat blockFormat = formats.blockFormat(plain);
    m_layout.setFont(formats.charFormat(plain).font());
    m_layout.beginLayout();
    QTextLine line = m_layout.createLine();
    // As the document's own layout lays out every line: a font with a line gap would
    // otherwise put each pending line below the first higher than typed text would stand.
    line.setLeadingIncluded(true);
    m_layout.endLayout();
    // A pending line is followed by the next one's top margin, or its own bottom margin
    // when that is larger, never by both.
    m_lineHeight = blockFormat.lineHeight(line.height(), 1.0)
        + std::max(blockFormat.topMargin(), blockFormat.bottomMargin());
    m_ascent = line.ascent();
    m_descent = line.descent();
    m_plainTopMargin = blockFormat.topMargin();
}

double PendingLines::firstLineTop(const QTextBlock &block, const QTextLine &line) const
{
    const QTextBlockFormat format = block.blockFormat();
    // Below the line comes the larger of the block's bottom margin and a plain paragraph's
    // top margin, which a pending line would have once typed on.
    return block.layout()->position().y() + line.y() + format.lineHeight(line.height(), 1.0)
        + std::max(m_plainTopMargin, format.bottomMargin()) - m_plainTopMargin;
}

void PendingLines::drawCursor(QPainter *painter, const QPointF &top) const
{
    m_layout.drawCursor(painter, top, 0, 2);
}
