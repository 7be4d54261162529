/*
 * Turns a key press into an editing action for a text item, without carrying it out. The shortcuts
 * shared by the flavors are tried first, then those of the flavor in use, then the cursor keys,
 * and last the typed text itself. The first match wins, so the order of the tests in process()
 * decides what a key means. An action of type None says that the key is not taken here. The flavor
 * is the one setting these functions keep between calls.
 */
#include "sceneview/scenekeyhandler.h"

#include <algorithm>

namespace {

using Action = SceneKeyHandlerAction;
using Move = SceneTextItem::MoveOperation;

Action actionOf(Action::Type type)
{
    Action action;
    action.type = type;
    return action;
}

// Looks up the shortcuts that hold with Ctrl alone. None is not final for process(): Ctrl+Left,
// for one, finds nothing here and goes on to become a cursor move.
Action ctrlAction(int key)
{
    switch (key) {
    case Qt::Key_1:
        return actionOf(Action::TitleStyle);
    case Qt::Key_2:
        return actionOf(Action::SubheadingStyle);
    case Qt::Key_3:
        return actionOf(Action::Subheading2Style);
    case Qt::Key_4:
        return actionOf(Action::ParagraphStyle);
    case Qt::Key_5:
        return actionOf(Action::BulletpointStyle);
    case Qt::Key_6:
        return actionOf(Action::NumberedList);
    case Qt::Key_7:
        return actionOf(Action::CheckboxStyle);
    case Qt::Key_A:
        return actionOf(Action::SelectAll);
    case Qt::Key_B:
        return actionOf(Action::BoldStyle);
    case Qt::Key_C:
        return actionOf(Action::Copy);
    case Qt::Key_I:
        return actionOf(Action::ItalicStyle);
    case Qt::Key_V:
        return actionOf(Action::Paste);
    case Qt::Key_X:
        return actionOf(Action::Cut);
    case Qt::Key_Z:
        return actionOf(Action::Undo);
    default:
        return actionOf(Action::None);
    }
}

// The move of Home, End or an arrow key; NoMove for a combination that moves nothing.
Move cursorMove(int key, SceneKeyHandler::Flavor flavor, Qt::KeyboardModifiers modifiers)
{
    // Alt takes precedence: with Ctrl and Alt both down, ctrl is false and column 0 is used. For
    // Ctrl+Alt+Left that gives PreviousStartOfWord on Apple and NoMove otherwise.
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier) && !alt;
    // Columns: with Alt, with Ctrl (without Alt), neither.
    struct Row
    {
        int key;
        Move apple[3];
        Move windows[3];
    };
    // The keys here have to match those in isCursorKey(). A key missing there never reaches this
    // table, and one missing here ends as NoMove, for which process() returns None.
    static constexpr Row rows[] = {
        {Qt::Key_Home,
         {Move::Start, Move::Start, Move::Start},
         {Move::NoMove, Move::Start, Move::StartOfLine}},
        {Qt::Key_End,
         {Move::End, Move::End, Move::End},
         {Move::NoMove, Move::End, Move::EndOfLine}},
        {Qt::Key_Left,
         {Move::PreviousStartOfWord, Move::StartOfLine, Move::Left},
         {Move::NoMove, Move::WordLeft, Move::Left}},
        {Qt::Key_Right,
         {Move::NextEndOfWord, Move::EndOfLine, Move::Right},
         {Move::NoMove, Move::WordRight, Move::Right}},
        {Qt::Key_Up,
         {Move::StartOfBlock, Move::Start, Move::Up},
         {Move::NoMove, Move::StartOfBlock, Move::Up}},
        {Qt::Key_Down,
         {Move::EndOfBlock, Move::End, Move::Down},
         {Move::NoMove, Move::EndOfBlock, Move::Down}},
    };
    const int column = alt ? 0 : ctrl ? 1 : 2;
    for (const Row &row : rows) {
        if (row.key == key)
            return flavor == SceneKeyHandler::Apple ? row.apple[column] : row.windows[column];
    }
    return Move::NoMove;
}

bool isCursorKey(int key)
{
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right
        || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

void SceneKeyHandler::setFlavor(Flavor flavor)
{
    // Setting the same flavor again emits nothing, so bindings on it are not evaluated anew
    // without a change.
    if (flavor == m_flavor)
        return;
    m_flavor = flavor;
    Q_EMIT flavorChanged();
}

SceneKeyHandlerAction SceneKeyHandler::process(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                               bool isAutoRepeat, const QString &text) const
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // The modifiers are compared as a whole, so Ctrl+Shift+B does not match here; it falls through
    // to the end, where the Ctrl flag makes it None.
    if (modifiers == ctrl) {
        const Action action = ctrlAction(key);
        if (action.type != Action::None)
            return action;
    }
    if (modifiers == ctrlShift && key == Qt::Key_V)
        return actionOf(Action::PasteAndMatchStyle);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return actionOf(modifiers.testFlag(Qt::ShiftModifier) ? Action::LineBreak : Action::Enter);
    case Qt::Key_PageUp:
        return actionOf(Action::PageUp);
    case Qt::Key_PageDown:
        return actionOf(Action::PageDown);
    case Qt::Key_Tab:
        // Shift+Tab may arrive as Tab with Shift or as Backtab, depending on the platform, so both
        // lead to Unindent.
        return actionOf(modifiers == Qt::ShiftModifier ? Action::Unindent : Action::Indent);
    case Qt::Key_Backtab:
        return actionOf(Action::Unindent);
    case Qt::Key_Super_R:
        // Holding the key down would otherwise give another toggle on each repeat.
        if (!isAutoRepeat)
            return actionOf(Action::SelectionToolToggle);
        break;
    case Qt::Key_Undo:
        return actionOf(Action::Undo);
    case Qt::Key_Redo:
        return actionOf(Action::Redo);
    default:
        break;
    }

    if (m_flavor == Apple) {
        if (modifiers == ctrlShift && key == Qt::Key_Z)
            return actionOf(Action::Redo);
        if (key == Qt::Key_Backspace) {
            // Shift is taken out first, so Alt+Shift+Backspace deletes to the start of the word
            // just as Alt+Backspace does. With Ctrl and Alt together neither comparison holds, and
            // the result is a plain Backspace.
            const Qt::KeyboardModifiers others = modifiers & ~Qt::ShiftModifier;
            if (others == Qt::AltModifier)
                return actionOf(Action::DeleteStartOfWord);
            if (others == ctrl)
                return actionOf(Action::DeleteStartOfLine);
            return actionOf(Action::Backspace);
        }
        if (key == Qt::Key_Delete)
            return actionOf(modifiers == Qt::AltModifier ? Action::DeleteEndOfWord
                                                         : Action::Delete);
    } else {
        if ((modifiers == ctrl && key == Qt::Key_Y) || (modifiers == ctrlShift && key == Qt::Key_Z))
            return actionOf(Action::Redo);
        if (key == Qt::Key_Backspace) {
            if (modifiers == ctrlShift)
                return actionOf(Action::DeleteEndOfWord);
            if (modifiers == ctrl)
                return actionOf(Action::DeleteStartOfWord);
            return actionOf(Action::Backspace);
        }
        if (key == Qt::Key_Delete)
            return actionOf(modifiers == ctrl ? Action::DeleteToNextWord : Action::Delete);
    }
    if (isCursorKey(key)) {
        const Move move = cursorMove(key, m_flavor, modifiers);
        if (move == Move::NoMove)
            return actionOf(Action::None);
        Action action = actionOf(Action::CursorMove);
        action.moveOperation = move;
        // Keeping the anchor makes the move extend the selection; moving it along with the cursor
        // drops the selection.
        action.moveMode = modifiers.testFlag(Qt::ShiftModifier) ? QTextCursor::KeepAnchor
                                                                : QTextCursor::MoveAnchor;
        return action;
    }
    // Escape, and the other keys whose text is a control character, have nothing to type:
    // they travel on to the window.
    const bool typesNothing = std::all_of(
        text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
    // An empty text counts as typing nothing too, because all_of holds for an empty range. Without
    // that, a key that produces no text would become an empty KeyStroke.
    if (typesNothing || modifiers.testFlag(Qt::ControlModifier))
        return actionOf(Action::None);
    Action action = actionOf(Action::KeyStroke);
    action.text = text;
    return action;
}
