// The cursor as the item shows it: its moves and places with the areas they repaint, the
// pending lines it stands on and the range of two moves.

#include "scene/text/scenetextitem.h"

#include "text/pendinglines.h"
#include "text/scenetextitem-log.h"
#include "text/textcursor.h"
#include "text/textgeometry.h"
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
    if (const std::optional<QRectF> area = m_geometry->cursorArea(index, pendingNewlines))
        markAreaDirty(*area);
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
    return m_geometry->cursorAtEnd();
}

bool SceneTextItem::cursorOnLastLine() const
{
    return m_geometry->cursorOnLastLine();
}

bool SceneTextItem::canAddPendingLine() const
{
    return m_geometry->canAddPendingLine();
}

void SceneTextItem::ensureDocumentLayout(QTextDocument *document)
{
    TextGeometry::ensureDocumentLayout(document);
}

void SceneTextItem::ensureCursorLine()
{
    m_geometry->ensureCursorLine();
}

double SceneTextItem::pendingLineTop(const QTextBlock &block, const QTextLine &line) const
{
    return m_pendingLines->firstLineTop(block, line);
}

SceneTextItem::LineGeometry SceneTextItem::lineGeometry(int position, int mode)
{
    return m_geometry->lineGeometry(position, mode);
}

QPointF SceneTextItem::cursorPoint(int position, int mode)
{
    return m_geometry->cursorPoint(position, mode);
}

std::pair<int, int> SceneTextItem::moveRange(MoveOperation first, MoveOperation second)
{
    return m_cursor->range(first, second);
}
