// The cursor: its index, the pending lines it may stand on below the text end, its
// visibility, the area repainted when it changes, and the geometry of the line it is on.

#include "scene/text/scenetextitem.h"

#include "text/pendinglines.h"
#include "text/scenetextitem-log.h"

#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

using scene::ParagraphStyle;

void SceneTextItem::updateCursorArea(int index, int pendingNewlines)
{
    const QTextBlock block = m_document.findBlock(index);
    if (!block.isValid())
        return;
    (void)m_document.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    const int relative = index - block.position();
    const QTextLine line = layout->lineForTextPosition(relative);
    QRectF area;
    if (pendingNewlines > 0) {
        const double left = m_document.documentMargin() - 2
            + m_formats.blockFormat(ParagraphStyle::paragraph()).leftMargin();
        const double firstTop = line.isValid()
            ? pendingLineTop(block, line)
            : m_formats.lineHeight(ParagraphStyle::title()) + m_document.documentMargin();
        area = QRectF(left, (pendingNewlines - 1) * pendingLineHeight() - 2 + firstTop, 5,
                      pendingLineHeight() + 4);
    } else {
        if (!line.isValid())
            return;
        const QPointF origin = layout->position();
        area = QRectF(origin.x() - 2 + line.cursorToX(relative), origin.y() + line.y() - 2, 5,
                      line.height() + 4);
    }
    markAreaDirty(area);
}

void SceneTextItem::setCursorIndex(int index, int pendingNewlines)
{
    LOG_DEBUG(lcSceneTextItem, "set cursor index={}", index);
    const int oldIndex = m_cursorIndex;
    const int oldPending = m_pendingNewlines;
    m_cursorIndex = index;
    m_cursorStylePosition = -1;
    m_cursorStyle = scene::CharacterStyle::None;
    m_pendingNewlines = pendingNewlines;
    if (index >= 0)
        ensureCursorLine();
    updateCursorArea(oldIndex, oldPending);
    updateCursorArea(index, pendingNewlines);
    if (pendingNewlines != oldPending)
        Q_EMIT heightChanged();
}

void SceneTextItem::setCursorVisible(bool visible)
{
    if (visible == m_cursorVisible)
        return;
    LOG_DEBUG(lcSceneTextItem, "setting cursor visible {}", visible);
    m_cursorVisible = visible;
    if (visible)
        ensureCursorLine();
    updateCursorArea(m_cursorIndex, m_pendingNewlines);
}

void SceneTextItem::removePendingNewline()
{
    if (m_pendingNewlines <= 0)
        return;
    const int old = m_pendingNewlines--;
    updateCursorArea(m_cursorIndex, old);
    updateCursorArea(m_cursorIndex, m_pendingNewlines);
    Q_EMIT heightChanged();
}

bool SceneTextItem::cursorAtEnd() const
{
    return m_pendingNewlines > 0 || m_cursorIndex == m_document.characterCount() - 1;
}

bool SceneTextItem::cursorOnLastLine() const
{
    if (m_pendingNewlines > 0)
        return true;
    QTextCursor cursor(const_cast<TextLayoutDocument *>(&m_document));
    cursor.setPosition(std::max(0, m_cursorIndex));
    const int before = cursor.position();
    cursor.movePosition(QTextCursor::Down);
    return cursor.position() == before;
}

bool SceneTextItem::canAddPendingLine() const
{
    const std::optional<QRectF> page = sceneBounds();
    if (!page)
        return false;
    const double textBottom = boundingRect().bottom();
    const double pageBottom = page->bottom();
    if (pageBottom <= textBottom)
        return false;
    // The last pending line may reach up to two lines past the page bottom.
    return (m_pendingNewlines + 1) * pendingLineHeight() + textBottom
        < pageBottom + 2 * pendingLineHeight();
}

void SceneTextItem::ensureDocumentLayout(QTextDocument *document)
{
    // The layout works lazily; asking for the last block's rectangle finishes it.
    (void)document->documentLayout()->blockBoundingRect(document->lastBlock());
}

void SceneTextItem::ensureCursorLine()
{
    if (m_document.characterCount() >= 2 || !m_cursorVisible || m_cursorIndex < 0)
        return;
    const QTextBlock block = m_document.findBlock(m_cursorIndex);
    if (!block.isValid())
        return;
    QTextLayout *layout = block.layout();
    if (layout->lineCount() != 0)
        return;
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
}

double SceneTextItem::pendingLineTop(const QTextBlock &block, const QTextLine &line) const
{
    return m_pendingLines->firstLineTop(block, line);
}

SceneTextItem::LineGeometry SceneTextItem::lineGeometry(int position, int mode)
{
    ensureDocumentLayout(&m_document);
    const QTextBlock block = m_document.findBlock(position);
    if (!block.isValid())
        return {pendingLineDescent(), pendingLineAscent(), textOrigin()};
    const QTextLayout *layout = block.layout();
    int relative = position - block.position();
    const bool cursorMode = mode == 1;
    if (cursorMode) {
        relative = std::max(0, relative + preeditCursorOffset());
    } else if (layout->preeditAreaPosition() >= 0 && relative >= layout->preeditAreaPosition()) {
        relative += static_cast<int>(layout->preeditAreaText().size());
    }
    const QTextLine line = layout->lineForTextPosition(relative);

    LineGeometry geometry;
    double x = 0;
    double top = 0;
    if (cursorMode && m_pendingNewlines > 0) {
        geometry.ascent = pendingLineAscent();
        geometry.descent = pendingLineDescent();
        const QTextBlockFormat plain = m_formats.blockFormat(ParagraphStyle::paragraph());
        x = m_document.documentMargin() + plain.leftMargin();
        const double firstTop = line.isValid() ? pendingLineTop(block, line)
                                               : m_formats.lineHeight(ParagraphStyle::title())
                + m_formats.blockFormat(ParagraphStyle::title()).topMargin();
        top = (m_pendingNewlines - 1) * pendingLineHeight() + plain.topMargin() + firstTop;
    } else if (line.isValid()) {
        geometry.ascent = line.ascent();
        geometry.descent = line.descent();
        top = line.y() + layout->position().y();
        x = layout->position().x() + line.cursorToX(relative);
    } else {
        // A block that has no line yet: its place, with the metrics of a plain line.
        geometry.ascent = pendingLineAscent();
        geometry.descent = pendingLineDescent();
        x = layout->position().x();
        top = layout->position().y();
    }
    geometry.point = textOrigin() + QPointF(x, top + geometry.ascent);
    return geometry;
}

QPointF SceneTextItem::cursorPoint(int position, int mode)
{
    return lineGeometry(position, mode).point;
}
