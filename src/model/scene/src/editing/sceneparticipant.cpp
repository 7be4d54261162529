/*
 * Keeps the cursor, anchor and selection of the scene's root text item and reports changes to the
 * interface. Methods first ask activeTextItem for the focused item and then change the indexes
 * here and the item's own cursor and selection together. focus is the central step for moving the
 * cursor: it switches item connections, collapses or extends the selection and may choose a word
 * to compose. Edit scopes gather the notifications of nested operations, and merge guards gather
 * their undo steps.
 */
#include "scene/editing/sceneparticipant.h"

#include "editing/sceneparticipant-log.h"

#include "scene/actions/sceneactionstack.h"
#include "scene/items/line.h"
#include "scene/model/scene.h"
#include "scene/text/scenetextitem.h"

#include "shared/log.h"

#include <QMetaEnum>
#include <QTextBlock>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSceneParticipant, "qz.sceneparticipant", QtWarningMsg)

// An edit scope batches the notifications of one operation on one text item. Scopes nest
// on a stack of records that live on the stacks of the operations that open them (the
// input-method scope alone is allocated, since a transaction spans several calls):
//
//   open     push (item, suppress, changed = false)
//   edit     the innermost open scope of that item notes changed; with none open the
//            content signal goes out at once
//   close    pop; an outer scope of the same item takes over changed and nothing else
//            happens; otherwise the content signal (unless suppressed) and the cursor
//            state go out
//
// So an operation made of several edits tells the interface once, at its end.
SceneParticipant::EditScope::EditScope(SceneParticipant *p, SceneTextItem *i, bool s)
    : participant(p), item(i), outer(p->m_innermostScope), suppress(s)
{
    // The scopes form a linked list through their own addresses, so a scope must stay where it was
    // constructed until it is destroyed.
    participant->m_innermostScope = this;
}

SceneParticipant::EditScope::~EditScope()
{
    // Set when the participant itself is being destroyed; nothing of it may be touched or
    // signalled then.
    if (detached)
        return;
    // Unlink wherever the record stands: the input-method scope may be released while a
    // scope it did not open is still on top.
    EditScope **link = &participant->m_innermostScope;
    // If the input-method scope closes while a later scope is on top, the walk stops at that later
    // scope's outer pointer and redirects it past this one.
    while (*link && *link != this)
        link = &(*link)->outer;
    if (*link)
        *link = outer;
    // Of three nested scopes for one item, just the outermost reports. The change is handed
    // outward but suppress is not: the outer scope's own setting decides.
    for (EditScope *scope = outer; scope; scope = scope->outer) {
        if (scope->item == item) {
            scope->changed = scope->changed || changed;
            return;
        }
    }
    if (changed && !suppress)
        Q_EMIT participant->documentContentChanged();
    // The item may have lost focus during the operation; null is then passed instead of an item
    // that is no longer active.
    SceneTextItem *active = participant->activeTextItem().get();
    participant->updateCursorState(active == item ? item : nullptr);
}

SceneParticipant::MergeGuard::MergeGuard(SceneActionStack *stack)
    : m_stack(stack), m_start(stack ? stack->undoCount() : 0)
{ }

// Merges as many steps as the stack has gained since construction: from 5 to 8 it merges the last
// three. Without a stack it does nothing.
SceneParticipant::MergeGuard::~MergeGuard()
{
    if (m_stack)
        m_stack->merge(m_stack->undoCount() - m_start);
}

SceneParticipant::SceneParticipant(Scene *scene) : m_scene(scene)
{
    // Registration lets the state travel through queued signal connections; the static runs it
    // once, whatever the number of participants.
    static const int registered = qRegisterMetaType<SceneParticipant::TextCursorState>();
    Q_UNUSED(registered);
}

SceneParticipant::~SceneParticipant()
{
    // Members are destroyed after this body, and the scope's destructor would then signal through
    // a participant that is half gone.
    if (m_inputMethodScope)
        m_inputMethodScope->detached = true;
    disconnectItem();
}

// Needs a scene. Callers make sure of that by getting an active item first, which is impossible
// without one.
SceneActionStack &SceneParticipant::stack() const
{
    return *m_scene->actionStack();
}

void SceneParticipant::push(std::shared_ptr<SceneAction> action) const
{
    // A null action is skipped, so the result of an action factory can be passed on unchecked.
    if (action)
        stack().push(std::move(action));
}

void SceneParticipant::pushAndMerge(std::shared_ptr<SceneAction> action) const
{
    if (action)
        stack().pushAndMerge(std::move(action));
}

// The root text is the one item that can be active, and just while the cursor id names it. A
// counter of zero means no focus. The returned shared pointer keeps the item alive for the
// caller's whole operation.
std::shared_ptr<SceneTextItem> SceneParticipant::activeTextItem() const
{
    if (!m_scene)
        return {};
    const std::shared_ptr<SceneTextItem> &root = m_scene->rootText();
    if (!root || root->id != m_cursorItem || m_cursorItem.counter() == 0)
        return {};
    return root;
}

void SceneParticipant::connectItem(SceneTextItem *item)
{
    // Dropping the old connections first keeps an item from being connected twice and reporting
    // each change double.
    disconnectItem();
    m_itemConnections << connect(item, &SceneTextItem::textInserted, this,
                                 [this](SceneTextItem *changed) { onTextChanged(changed); })
                      << connect(item, &SceneTextItem::textRemoved, this,
                                 [this](SceneTextItem *changed) { onTextChanged(changed); })
                      << connect(item, &SceneTextItem::layoutChanged, this,
                                 [this](SceneTextItem *changed) { onLayoutChanged(changed); });
}

void SceneParticipant::disconnectItem()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_itemConnections))
        disconnect(connection);
    m_itemConnections.clear();
}

void SceneParticipant::onTextChanged(SceneTextItem *item)
{
    if (!item || item != activeTextItem().get())
        return;
    // Scopes of other items are passed over; the nearest one for this item takes the note and
    // signals when it closes.
    for (EditScope *scope = m_innermostScope; scope; scope = scope->outer) {
        if (scope->item == item) {
            scope->changed = true;
            return;
        }
    }
    Q_EMIT documentContentChanged();
}

void SceneParticipant::onLayoutChanged(SceneTextItem *item)
{
    // While any scope is open this is skipped, because the closing scope updates the cursor state
    // itself.
    if (item && item == activeTextItem().get() && !m_innermostScope)
        updateCursorState(item);
}

// An item other than the root text can be named, but then there is no target and just the stored
// position changes. A negative pendingNewlines keeps the number the target has now.
void SceneParticipant::focus(crdt::Id item, int index, bool keepAnchor, bool force,
                             int pendingNewlines)
{
    const std::shared_ptr<SceneTextItem> root = m_scene ? m_scene->rootText() : nullptr;
    SceneTextItem *target = root && root->id == item ? root.get() : nullptr;
    const int preeditOffset = target ? target->preeditCursorOffset() : 0;
    if (pendingNewlines < 0)
        pendingNewlines = target ? target->pendingNewlines() : 0;
    // Nothing to do if item, index, newlines and preedit offset are unchanged. A selection rules
    // this shortcut out, since focusing the same index still has to collapse it.
    if (!force && item == m_cursorItem && index == m_cursorIndex && !hasSelection()
        && pendingNewlines == this->pendingNewlines() && preeditOffset == m_seenPreeditOffset)
        return;
    LOG_DEBUG(lcSceneParticipant, "focus, id={}, index={}, from [{} : {}]", item, index,
              m_cursorItem, m_cursorIndex);

    EditScope scope(this, target, false);
    // Worked out before m_cursorItem is overwritten below, after which old and new could not be
    // told apart.
    bool link = m_cursorItem.counter() == 0 || m_cursorItem != item;
    if (m_cursorItem.counter() != 0 && m_cursorItem != item) {
        // Index -1 takes the cursor out of the item that loses focus.
        if (root && root->id == m_cursorItem)
            root->setCursorIndex(-1, 0);
        disconnectItem();
    }
    m_cursorItem = item;
    m_cursorIndex = index;
    // With keepAnchor the selection reaches from the old anchor to the new index: anchor 4 and
    // index 9 select 4 to 9. Otherwise the anchor follows and the selection is empty.
    if (!keepAnchor) {
        m_anchorItem = m_cursorItem;
        m_anchorIndex = m_cursorIndex;
    }
    m_seenPreeditOffset = preeditOffset;
    if (const std::shared_ptr<SceneTextItem> active = activeTextItem())
        showSelection(*active);
    if (target) {
        target->setCursorIndex(index, pendingNewlines);
        if (link || m_itemConnections.isEmpty())
            connectItem(target);
    }
    if (target && m_composeWord && !hasSelection()) {
        const int start = target->composeStart();
        // Both ends of the compose range count as inside, so a cursor right after the composed
        // word leaves the range alone.
        const bool outside = start < 0 || index < start || index > start + target->composeLength();
        if (outside) {
            QTextCursor cursor(target->layoutDocument());
            cursor.setPosition(std::clamp(index, 0, target->length()));
            // Goes to the word end first and then selects back to its start: index 5 in "one two"
            // gives 7, then 4, so the range is 4 with length 3. If the first move fails, the
            // compose range stays as it was.
            if (cursor.movePosition(QTextCursor::EndOfWord)) {
                cursor.movePosition(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
                target->setComposeRange(cursor.selectionStart(),
                                        cursor.selectionEnd() - cursor.selectionStart());
            }
        }
    }
}

void SceneParticipant::focusAtPoint(std::optional<QPointF> point, bool composeWord)
{
    // Stays in force for later focus calls too, until the next call here.
    m_composeWord = composeWord ? 1 : 0;
    const std::shared_ptr<SceneTextItem> root = m_scene ? m_scene->rootText() : nullptr;
    if (!root)
        return;
    int index = 0;
    // A point leaves the pending newlines as they are; without one the item's default position
    // supplies both index and newlines.
    int pending = -1;
    if (point) {
        index = root->positionAt(point->x(), point->y(), SceneTextItem::OverscrollNotAllowed);
    } else {
        std::tie(index, pending) = root->defaultFocusPosition();
    }
    focus(root->id, index, false, false, pending);
}

// The order matters: from is the anchor and to the cursor, so a selection may run backwards. Both
// are clamped to the text: with length 10, (8, 25) gives anchor 8 and cursor 10.
void SceneParticipant::setSelection(int from, int to)
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item) {
        LOG_WARNING(lcSceneParticipant, "no active text document");
        return;
    }
    EditScope scope(this, item.get(), false);
    m_anchorIndex = std::clamp(from, 0, item->length());
    m_cursorIndex = std::clamp(to, 0, item->length());
    m_anchorItem = m_cursorItem;
    m_seenPreeditOffset = 0;
    showSelection(*item);
    item->setCursorIndex(m_cursorIndex, 0);
}

void SceneParticipant::clearSelection()
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item || !hasSelection())
        return;
    EditScope scope(this, item.get(), false);
    item->clearSelection();
    // The cursor stays where it is and the anchor joins it.
    m_anchorItem = m_cursorItem;
    m_anchorIndex = m_cursorIndex;
}

void SceneParticipant::selectText(SelectionMode mode)
{
    using Move = SceneTextItem::MoveOperation;
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item)
        return;
    EditScope scope(this, item.get(), false);
    // The mode indexes the table below, so it is brought into range first. The rows have to follow
    // the order of the SelectionMode values.
    if (mode < SelectNone || mode > SelectAll) {
        LOG_DEBUG(lcSceneParticipant, "Unsupported selection mode");
        mode = SelectNone;
    }
    static constexpr std::pair<Move, Move> moves[] = {
        {Move::NoMove, Move::NoMove},           {Move::StartOfWord, Move::EndOfWord},
        {Move::StartOfWord, Move::EndOfWord},   {Move::StartOfLine, Move::EndOfLine},
        {Move::StartOfBlock, Move::EndOfBlock}, {Move::Start, Move::End},
    };
    const int at = item->cursorIndex();
    // A tab is a token of its own and is selected as one character.
    if (mode == SelectToken && at >= 0 && item->layoutDocument()->characterAt(at) == u'\t') {
        m_anchorIndex = at;
        m_cursorIndex = at + 1;
    } else {
        const auto [first, second] = moves[mode];
        // Moves the item's own cursor, so the second move starts where the first one ended.
        const auto moveTo = [&item](Move op) {
            item->moveCursor(op, SceneTextItem::OverscrollNotAllowed);
            return item->cursorIndex();
        };
        m_anchorIndex = moveTo(first);
        m_cursorIndex = moveTo(second);
        // Both moves ended at the same index, so there is no word here; the previous word is
        // selected instead.
        if ((mode == SelectWord || mode == SelectToken) && m_anchorIndex == m_cursorIndex) {
            moveTo(Move::PreviousWord);
            m_anchorIndex = moveTo(first);
            m_cursorIndex = moveTo(second);
        }
    }
    m_anchorItem = m_cursorItem;
    showSelection(*item);
}

void SceneParticipant::moveCursor(SceneTextItem::MoveOperation operation,
                                  QTextCursor::MoveMode mode)
{
    using Move = SceneTextItem::MoveOperation;
    LOG_DEBUG(lcSceneParticipant, "move-cursor: operation={}, mode={}",
              QMetaEnum::fromType<Move>().valueToKey(static_cast<int>(operation)),
              mode == QTextCursor::KeepAnchor ? "KeepAnchor" : "MoveAnchor");
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item)
        return;
    // A replacement after a cursor move starts its own undo step instead of joining the one before
    // the move.
    m_replaceMergeStart = -1;
    // A selection can cover just characters that exist, so pending newlines become real text
    // first.
    if (mode == QTextCursor::KeepAnchor && item->pendingNewlines() > 0)
        commitPendingNewlines(*item);
    if (mode == QTextCursor::MoveAnchor && (operation == Move::Left || operation == Move::Right)
        && hasSelection()) {
        // Left and Right collapse a selection to its edge without a further step: for 4 to 9, Left
        // goes to 4 and Right to 9.
        const int to = operation == Move::Left ? selectionStart() : selectionEnd();
        item->clearSelection();
        focus(item->id, to, false, false, -1);
        return;
    }
    const auto overscroll = mode == QTextCursor::MoveAnchor ? SceneTextItem::OverscrollAllowed
                                                            : SceneTextItem::OverscrollNotAllowed;
    item->moveCursor(operation, overscroll);
    if (operation == Move::Up || operation == Move::Down) {
        // Empty paragraphs that carry handwriting are stepped over: the cursor would stand
        // invisibly under the strokes.
        for (int steps = 1; steps < 1000; ++steps) {
            const QTextBlock block = item->layoutDocument()->findBlock(item->cursorIndex());
            if (!block.isValid() || !isEmptyAnchoredBlock(*item, block))
                break;
            const int before = item->cursorIndex();
            item->moveCursor(operation, overscroll);
            // At the first or last line the cursor no longer moves, which ends the walk; the step
            // limit bounds it otherwise.
            if (item->cursorIndex() == before)
                break;
        }
    }
    // The item has already moved its cursor; this brings the participant's index, anchor and
    // selection in line with it.
    focus(item->id, item->cursorIndex(), mode == QTextCursor::KeepAnchor, false, -1);
}

void SceneParticipant::setCursorVisible(bool visible)
{
    if (visible == m_cursorVisible)
        return;
    // Recorded even without an active item; the item is told just when there is one.
    m_cursorVisible = visible;
    if (const std::shared_ptr<SceneTextItem> item = activeTextItem()) {
        EditScope scope(this, item.get(), false);
        item->setCursorVisible(visible);
    }
}

int SceneParticipant::pendingNewlines() const
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    return item ? item->pendingNewlines() : 0;
}

bool SceneParticipant::hasPreeditAtCursor() const
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    return item && item->hasPreeditAt(m_cursorIndex);
}

void SceneParticipant::refreshParagraphStyle()
{
    const std::shared_ptr<SceneTextItem> item = activeTextItem();
    if (!item)
        return;
    // Replaces just the paragraph style and sends the rest of the state as last stored. The index
    // can be negative, hence the lower bound.
    m_state.paragraphStyle = item->paragraphStyleAt(std::max(m_cursorIndex, 0));
    Q_EMIT textCursorStateChanged(m_state);
}

void SceneParticipant::updateItemSelection()
{
    if (const std::shared_ptr<SceneTextItem> item = activeTextItem())
        showSelection(*item);
}

void SceneParticipant::showSelection(SceneTextItem &item) const
{
    // A collapsed selection is none: the item then draws the cursor alone.
    if (hasSelection())
        item.setSelection(m_anchorIndex, m_cursorIndex);
    else
        item.clearSelection();
}

void SceneParticipant::setSelectedItems(crdt::Id layer, const QList<SelectedItemRecord> &records)
{
    // An empty list leaves the layer's earlier records in place; a filled one replaces them.
    if (!records.isEmpty())
        m_selectedItems.insert(layer, records);
}

void SceneParticipant::clearSelectedItems()
{
    m_selectedItems.clear();
    m_selectionEdit = false;
}
