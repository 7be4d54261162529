// The cursor as the item shows it: the area repainted when it changes or moves, whether the
// page has room for another pending line, and the geometry of the line it is on.

#include "scene/text/scenetextitem.h"

#include "text/pendinglines.h"
#include "text/scenetextitem-log.h"
#include "text/textcursor.h"
#include "text/typingstyle.h"

#include "shared/enum-format.h"
#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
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

int SceneTextItem::cursorIndex() const
{
    return m_cursor->index();
}

int SceneTextItem::pendingNewlines() const
{
    return m_cursor->pendingLines();
}

bool SceneTextItem::isCursorVisible() const
{
    return m_cursor->isVisible();
}

void SceneTextItem::setCursorIndex(int index, int pendingNewlines)
{
    LOG_DEBUG(lcSceneTextItem, "set cursor index={}", index);
    const int oldIndex = m_cursor->index();
    const int oldPending = m_cursor->pendingLines();
    m_cursor->place(index, pendingNewlines);
    m_typingStyle->clear();
    if (index >= 0)
        ensureCursorLine();
    updateCursorArea(oldIndex, oldPending);
    updateCursorArea(index, pendingNewlines);
    if (pendingNewlines != oldPending)
        Q_EMIT heightChanged();
}

void SceneTextItem::setCursorVisible(bool visible)
{
    if (visible == m_cursor->isVisible())
        return;
    LOG_DEBUG(lcSceneTextItem, "setting cursor visible {}", visible);
    m_cursor->setVisible(visible);
    if (visible)
        ensureCursorLine();
    updateCursorArea(m_cursor->index(), m_cursor->pendingLines());
}

void SceneTextItem::moveCursor(MoveOperation op, AllowOverscroll overscroll)
{
    LOG_DEBUG(lcSceneTextItem, "moveCursor: operation={:s}, m_cursorIndex={}", op,
              m_cursor->index());
    if (m_cursor->index() < 0)
        return;
    const CursorGeometry before(&m_document, m_cursor->index(), preeditCursorOffset());
    const QTextBlock cursorBlock = m_document.findBlock(m_cursor->index());
    if (cursorBlock.isValid() && !cursorBlock.layout()->formats().isEmpty()) {
        QTextCursor edit(&m_document);
        edit.beginEditBlock();
        cursorBlock.layout()->clearFormats();
        edit.endEditBlock();
    }

    const int oldIndex = m_cursor->index();
    const int oldPending = m_cursor->pendingLines();
    m_cursor->move(op, [&] { return overscroll == OverscrollAllowed && canAddPendingLine(); });
    m_typingStyle->clear();

    const int index = m_cursor->index();
    const int pending = m_cursor->pendingLines();
    if (pending == oldPending) {
        markAreaDirty(before.changeArea(index, 0).adjusted(-2, -2, 0, 2));
    } else {
        updateCursorArea(oldIndex, oldPending);
        updateCursorArea(index, pending);
        Q_EMIT heightChanged();
    }
}

SceneTextItem::TakenPendingLines SceneTextItem::takePendingLines()
{
    const int count = m_cursor->pendingLines();
    if (count == 0)
        return {};
    m_cursor->setPendingLines(0);
    return {count, m_cursor->index()};
}

QString SceneTextItem::cleanedInsertText(const QString &text)
{
    const auto needsCleaning = [](QChar c) {
        return c == QChar::ParagraphSeparator || c == QChar(0xFEFF) || c == QChar(0xFFFE)
            || c == QLatin1Char('\r');
    };
    if (std::none_of(text.begin(), text.end(), needsCleaning))
        return text;
    // CR LF is tried before a lone CR, so that the pair becomes one line feed.
    static const QRegularExpression lineBreaks(QStringLiteral("(?:\u2029|\r\n|\r)"));
    QString cleaned = text;
    cleaned.replace(lineBreaks, QStringLiteral("\n"));
    cleaned.remove(QChar(0xFEFF));
    cleaned.remove(QChar(0xFFFE));
    return cleaned;
}

void SceneTextItem::removePendingNewline()
{
    const int old = m_cursor->pendingLines();
    if (old <= 0)
        return;
    m_cursor->setPendingLines(old - 1);
    updateCursorArea(m_cursor->index(), old);
    updateCursorArea(m_cursor->index(), old - 1);
    Q_EMIT heightChanged();
}

bool SceneTextItem::cursorAtEnd() const
{
    return m_cursor->pendingLines() > 0 || m_cursor->index() == m_document.characterCount() - 1;
}

bool SceneTextItem::cursorOnLastLine() const
{
    if (m_cursor->pendingLines() > 0)
        return true;
    QTextCursor cursor(const_cast<TextLayoutDocument *>(&m_document));
    cursor.setPosition(std::max(0, m_cursor->index()));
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
    return (m_cursor->pendingLines() + 1) * pendingLineHeight() + textBottom
        < pageBottom + 2 * pendingLineHeight();
}

void SceneTextItem::ensureDocumentLayout(QTextDocument *document)
{
    // The layout works lazily; asking for the last block's rectangle finishes it.
    (void)document->documentLayout()->blockBoundingRect(document->lastBlock());
}

void SceneTextItem::ensureCursorLine()
{
    if (m_document.characterCount() >= 2 || !m_cursor->isVisible() || m_cursor->index() < 0)
        return;
    const QTextBlock block = m_document.findBlock(m_cursor->index());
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
    const int pendingLines = m_cursor->pendingLines();
    if (cursorMode && pendingLines > 0) {
        geometry.ascent = pendingLineAscent();
        geometry.descent = pendingLineDescent();
        const QTextBlockFormat plain = m_formats.blockFormat(ParagraphStyle::paragraph());
        x = m_document.documentMargin() + plain.leftMargin();
        const double firstTop = line.isValid() ? pendingLineTop(block, line)
                                               : m_formats.lineHeight(ParagraphStyle::title())
                + m_formats.blockFormat(ParagraphStyle::title()).topMargin();
        top = (pendingLines - 1) * pendingLineHeight() + plain.topMargin() + firstTop;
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
