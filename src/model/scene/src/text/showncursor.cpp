/*
 * Turns each change of the cursor's place, visibility or pending lines into dirty areas for the
 * layout. Placing, moving and removing a pending line read the old state first, let TextCursor
 * take the new one, and then mark what was left and what was taken, since the old values are gone
 * afterwards. The height callback runs last, and only when the number of pending lines differs.
 */
#include "text/showncursor.h"

#include "text/scenetextitem-log.h"
#include "text/textcomposition.h"
#include "text/textcursor.h"
#include "text/textgeometry.h"
#include "text/textselection.h"
#include "text/typingstyle.h"

#include "scene/text/cursorgeometry.h"

#include "shared/enum-format.h"
#include "shared/log.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

ShownCursor::ShownCursor(QTextDocument &document, TextCursor &cursor, TextSelection &selection,
                         TextGeometry &geometry, const TextComposition &composition,
                         TypingStyle &typingStyle, MarkLayoutDirty markLayoutDirty,
                         HeightChanged heightChanged)
    : m_document(document),
      m_cursor(cursor),
      m_selection(selection),
      m_geometry(geometry),
      m_composition(composition),
      m_typingStyle(typingStyle),
      m_markLayoutDirty(std::move(markLayoutDirty)),
      m_heightChanged(std::move(heightChanged))
{ }

void ShownCursor::repaint(int index, int pendingLines)
{
    // The geometry may have no area for this index and pending count; then nothing is marked.
    if (const std::optional<QRectF> area = m_geometry.cursorArea(index, pendingLines))
        m_markLayoutDirty(*area);
}

void ShownCursor::place(int index, int pendingLines)
{
    LOG_DEBUG(lcSceneTextItem, "set cursor index={}", index);
    const int oldIndex = m_cursor.index();
    const int oldPending = m_cursor.pendingLines();
    m_cursor.place(index, pendingLines);
    m_typingStyle.clear();
    // A negative index stands for no position, so no cursor line is asked for; move() turns back
    // on it too.
    if (index >= 0)
        m_geometry.ensureCursorLine();
    repaint(oldIndex, oldPending);
    repaint(index, pendingLines);
    if (pendingLines != oldPending)
        m_heightChanged();
}

void ShownCursor::setVisible(bool visible)
{
    if (visible == m_cursor.isVisible())
        return;
    LOG_DEBUG(lcSceneTextItem, "setting cursor visible {}", visible);
    m_cursor.setVisible(visible);
    if (visible)
        m_geometry.ensureCursorLine();
    repaint(m_cursor.index(), m_cursor.pendingLines());
}

void ShownCursor::move(SceneTextItem::MoveOperation op, SceneTextItem::AllowOverscroll overscroll)
{
    LOG_DEBUG(lcSceneTextItem, "moveCursor: operation={:s}, m_cursorIndex={}", op,
              m_cursor.index());
    if (m_cursor.index() < 0)
        return;
    // Built while m_cursor still holds the old index, because the area marked at the end runs from
    // there to the new one.
    const CursorGeometry before(&m_document, m_cursor.index(), m_composition.preeditCursorOffset());
    const QTextBlock cursorBlock = m_document.findBlock(m_cursor.index());
    // Formats laid over the block's layout, such as the compose underline, are dropped before the
    // cursor moves. A block without them needs no edit block.
    if (cursorBlock.isValid() && !cursorBlock.layout()->formats().isEmpty()) {
        QTextCursor edit(&m_document);
        edit.beginEditBlock();
        cursorBlock.layout()->clearFormats();
        edit.endEditBlock();
    }

    const int oldIndex = m_cursor.index();
    const int oldPending = m_cursor.pendingLines();
    // Called back only where the move wants a further pending line, so the room is checked at that
    // moment.
    m_cursor.move(op, [&] {
        return overscroll == SceneTextItem::OverscrollAllowed && m_geometry.canAddPendingLine();
    });
    m_typingStyle.clear();

    const int index = m_cursor.index();
    const int pending = m_cursor.pendingLines();
    // With the pending count unchanged, one area covers the way from the old to the new index,
    // widened by 2 at the left, top and bottom.
    if (pending == oldPending) {
        m_markLayoutDirty(before.changeArea(index, 0).adjusted(-2, -2, 0, 2));
    } else {
        repaint(oldIndex, oldPending);
        repaint(index, pending);
        m_heightChanged();
    }
}

void ShownCursor::removePendingLine()
{
    const int old = m_cursor.pendingLines();
    if (old <= 0)
        return;
    m_cursor.setPendingLines(old - 1);
    // From 2 pending lines this marks the cursor's area at 2 and then at 1.
    repaint(m_cursor.index(), old);
    repaint(m_cursor.index(), old - 1);
    m_heightChanged();
}

void ShownCursor::moveOverEdit(int index, int delta)
{
    if (m_selection.isActive()) {
        m_selection.adjust(index, delta);
        return;
    }
    // An edit at the cursor's own index leaves it there. With the cursor at 5, two characters
    // inserted at 4 take it to 7, while the same insertion at 5 changes nothing.
    if (index < m_cursor.index()) {
        repaint(m_cursor.index(), m_cursor.pendingLines());
        m_cursor.shift(index, delta);
    }
}
