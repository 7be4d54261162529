// The cursor as the item shows it: its moves and places with the areas they repaint, the
// pending lines it stands on and the range of two moves.

#include "scene/text/scenetextitem.h"
#include "text/scenetextitem-parts.h"

#include "text/scenetextitem-log.h"

#include "shared/enum-format.h"
#include "shared/log.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

using scene::ParagraphStyle;

int SceneTextItem::cursorIndex() const
{
    return m_parts->cursor.index();
}

int SceneTextItem::pendingNewlines() const
{
    return m_parts->cursor.pendingLines();
}

bool SceneTextItem::isCursorVisible() const
{
    return m_parts->cursor.isVisible();
}

// Placing goes through shownCursor, unlike the getters above, which read the cursor directly.
void SceneTextItem::setCursorIndex(int index, int pendingNewlines)
{
    m_parts->shownCursor.place(index, pendingNewlines);
}

void SceneTextItem::setCursorVisible(bool visible)
{
    m_parts->shownCursor.setVisible(visible);
}

void SceneTextItem::moveCursor(MoveOperation op, AllowOverscroll overscroll)
{
    m_parts->shownCursor.move(op, overscroll);
}

SceneTextItem::TakenPendingLines SceneTextItem::takePendingLines()
{
    // The count is read before the reset below, which would otherwise lose it. After taking 2
    // lines, a second call finds none and returns an empty result.
    const int count = m_parts->cursor.pendingLines();
    if (count == 0)
        return {};
    m_parts->cursor.setPendingLines(0);
    return {count, m_parts->cursor.index()};
}

// Turns paragraph separators, CR LF pairs and lone CRs into line feeds and drops U+FEFF and
// U+FFFE, so "a\r\nb\rc" becomes "a\nb\nc".
QString SceneTextItem::cleanedInsertText(const QString &text)
{
    // This test must name each character that the steps below replace or remove; one left out here
    // would pass through whenever it is the only kind present.
    const auto needsCleaning = [](QChar c) {
        return c == QChar::ParagraphSeparator || c == QChar(0xFEFF) || c == QChar(0xFFFE)
            || c == QLatin1Char('\r');
    };
    // Empty text and text with nothing to clean return here unchanged, without the regular
    // expression being run.
    if (std::none_of(text.begin(), text.end(), needsCleaning))
        return text;
    // CR LF is tried before a lone CR, so that the pair becomes one line feed.
    static const QRegularExpression lineBreaks(QStringLiteral("(?:\u2029|\r\n|\r)"));
    // The argument is const and the calls below edit in place, so they work on a copy.
    QString cleaned = text;
    cleaned.replace(lineBreaks, QStringLiteral("\n"));
    // These two are deleted without a replacement. As line breaks were converted first, a CR and
    // LF with one of them in between end as two line feeds, not one.
    cleaned.remove(QChar(0xFEFF));
    cleaned.remove(QChar(0xFFFE));
    return cleaned;
}

void SceneTextItem::removePendingNewline()
{
    m_parts->shownCursor.removePendingLine();
}

bool SceneTextItem::cursorAtEnd() const
{
    return m_parts->geometry.cursorAtEnd();
}

bool SceneTextItem::cursorOnLastLine() const
{
    return m_parts->geometry.cursorOnLastLine();
}

bool SceneTextItem::canAddPendingLine() const
{
    return m_parts->geometry.canAddPendingLine();
}

void SceneTextItem::ensureDocumentLayout(QTextDocument *document)
{
    TextGeometry::ensureDocumentLayout(document);
}

double SceneTextItem::pendingLineTop(const QTextBlock &block, const QTextLine &line) const
{
    return m_parts->pendingLines.firstLineTop(block, line);
}

SceneTextItem::LineGeometry SceneTextItem::lineGeometry(int position, int mode)
{
    return m_parts->geometry.lineGeometry(position, mode);
}

QPointF SceneTextItem::cursorPoint(int position, int mode)
{
    return m_parts->geometry.cursorPoint(position, mode);
}

std::pair<int, int> SceneTextItem::moveRange(MoveOperation first, MoveOperation second)
{
    return m_parts->cursor.range(first, second);
}
