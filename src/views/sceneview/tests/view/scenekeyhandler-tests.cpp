/*
 * Feeds single key presses to the key handler and checks the editing action that comes back under
 * the Windows and the Apple flavour. The cases are tables: a row gives the flavour, key, modifiers
 * and text, and the action expected for them, and one shared function runs the rows and compares
 * every part of the result. The last test covers the flavour setting itself.
 */
#include "sceneview/scenekeyhandler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Action = SceneKeyHandlerAction;
using Move = SceneTextItem::MoveOperation;
using Flavor = SceneKeyHandler::Flavor;

// The defaulted fields suit a single press that moves no cursor. They are still compared, so a row
// that leaves them out also checks that the action carries no move and keeps the default mode.
struct KeyRow
{
    const char *name;
    Flavor flavor;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    Action::Type type;
    Move move = Move::NoMove;
    QTextCursor::MoveMode mode = QTextCursor::MoveAnchor;
    // Last in the struct, so a row that sets it has to spell out the move and the mode as well.
    bool autoRepeat = false;
};

void checkKeyRows(const std::vector<KeyRow> &rows)
{
    for (const KeyRow &row : rows) {
        // Names such as "home" and "escape" occur once for each flavour, so the trace adds the
        // flavour, key and modifiers to tell a failing row apart.
        SCOPED_TRACE(::testing::Message()
                     << row.name << " ("
                     << (row.flavor == SceneKeyHandler::Apple ? "Apple" : "Windows") << ", key "
                     << Qt::hex << row.key << ", modifiers " << row.modifiers.toInt() << ")");
        // A new handler for each row keeps the rows independent of their order.
        SceneKeyHandler handler;
        handler.setFlavor(row.flavor);
        const Action action = handler.process(row.key, row.modifiers, row.autoRepeat, row.text);
        EXPECT_EQ(action.type, row.type);
        EXPECT_EQ(action.moveOperation, row.move);
        EXPECT_EQ(action.moveMode, row.mode);
        // Only a key stroke hands its text on. Ctrl+B arrives with the text "b", but its action
        // must come back with an empty text, or the letter could be typed as well as the style
        // applied.
        EXPECT_EQ(action.text, row.type == Action::KeyStroke ? row.text : QString());
    }
}

constexpr Flavor kWin = SceneKeyHandler::Windows;
constexpr Flavor kMac = SceneKeyHandler::Apple;
const Qt::KeyboardModifiers kNone = Qt::NoModifier;
// On Apple systems Qt reports the Command key as the control modifier by default, so the Apple
// rows named "cmd" use this value.
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
const Qt::KeyboardModifiers kAlt = Qt::AltModifier;
const Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
const Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;

// Ctrl and Alt treat text differently: Alt may produce a character, so its text is typed, while
// Ctrl with a key that has no command gives no action even if text came along, as with "%". Adding
// Alt to Ctrl+V also stops it from being a paste. Shift with Return or Enter breaks the line
// instead of giving Enter.
TEST(SceneKeyHandler, CommandsAndEditingKeysOfBothFlavours)
{
    // The flavours delete by different modifiers. For Backspace, Windows takes Ctrl for the word
    // and Apple takes Alt for the word and Command for the line. A modifier that means nothing to
    // the flavour falls back to the plain key: Alt+Backspace on Windows is Backspace, and
    // Command+Delete on Apple is Delete. Shift turns the Windows word deletion towards the end of
    // the word but leaves the Apple one as it was.
    checkKeyRows({
        {"ctrl+1", kWin, Qt::Key_1, kCtrl, "1", Action::TitleStyle},
        {"ctrl+7", kMac, Qt::Key_7, kCtrl, "7", Action::CheckboxStyle},
        {"ctrl+b", kWin, Qt::Key_B, kCtrl, "b", Action::BoldStyle},
        {"ctrl+z", kMac, Qt::Key_Z, kCtrl, "z", Action::Undo},
        {"ctrl+shift+v", kWin, Qt::Key_V, kCtrlShift, "V", Action::PasteAndMatchStyle},
        {"ctrl+alt+v is no paste", kWin, Qt::Key_V, kCtrl | kAlt, "v", Action::None},
        {"ctrl+y redoes on windows", kWin, Qt::Key_Y, kCtrl, "y", Action::Redo},
        {"ctrl+y is nothing on apple", kMac, Qt::Key_Y, kCtrl, "y", Action::None},
        {"ctrl+shift+z redoes on windows", kWin, Qt::Key_Z, kCtrlShift, "Z", Action::Redo},
        {"ctrl+shift+z redoes on apple", kMac, Qt::Key_Z, kCtrlShift, "Z", Action::Redo},
        {"ctrl+q", kWin, Qt::Key_Q, kCtrl, "q", Action::None},
        {"return", kWin, Qt::Key_Return, kNone, "\r", Action::Enter},
        {"shift+enter", kMac, Qt::Key_Enter, kShift, "\r", Action::LineBreak},
        {"page down", kWin, Qt::Key_PageDown, kCtrl, {}, Action::PageDown},
        {"tab", kWin, Qt::Key_Tab, kNone, "\t", Action::Indent},
        {"ctrl+tab indents", kWin, Qt::Key_Tab, kCtrl, {}, Action::Indent},
        {"shift+tab", kMac, Qt::Key_Tab, kShift, {}, Action::Unindent},
        {"backtab", kWin, Qt::Key_Backtab, kShift, {}, Action::Unindent},
        {"right super", kMac, Qt::Key_Super_R, kNone, {}, Action::SelectionToolToggle},
        {"right super repeating",
         kMac,
         Qt::Key_Super_R,
         kNone,
         {},
         Action::None,
         Move::NoMove,
         QTextCursor::MoveAnchor,
         true},
        {"undo key", kWin, Qt::Key_Undo, kNone, {}, Action::Undo},
        {"redo key", kMac, Qt::Key_Redo, kNone, {}, Action::Redo},
        {"backspace", kWin, Qt::Key_Backspace, kNone, "\b", Action::Backspace},
        {"ctrl+backspace on windows",
         kWin,
         Qt::Key_Backspace,
         kCtrl,
         {},
         Action::DeleteStartOfWord},
        {"ctrl+shift+backspace on windows",
         kWin,
         Qt::Key_Backspace,
         kCtrlShift,
         {},
         Action::DeleteEndOfWord},
        {"alt+backspace on apple", kMac, Qt::Key_Backspace, kAlt, {}, Action::DeleteStartOfWord},
        {"alt+shift+backspace on apple",
         kMac,
         Qt::Key_Backspace,
         kAltShift,
         {},
         Action::DeleteStartOfWord},
        {"cmd+backspace on apple", kMac, Qt::Key_Backspace, kCtrl, {}, Action::DeleteStartOfLine},
        {"alt+backspace on windows", kWin, Qt::Key_Backspace, kAlt, {}, Action::Backspace},
        {"ctrl+delete on windows", kWin, Qt::Key_Delete, kCtrl, {}, Action::DeleteToNextWord},
        {"alt+delete on apple", kMac, Qt::Key_Delete, kAlt, {}, Action::DeleteEndOfWord},
        {"ctrl+delete on apple", kMac, Qt::Key_Delete, kCtrl, {}, Action::Delete},
        {"typed text", kWin, Qt::Key_A, kShift, "A", Action::KeyStroke},
        {"alt text", kMac, Qt::Key_E, kAlt, "\u00e9", Action::KeyStroke},
        {"ctrl text", kWin, Qt::Key_Percent, kCtrl, "%", Action::None},
        {"no text", kWin, Qt::Key_F5, kNone, {}, Action::None},
        // Keys whose text is a control character type nothing: Escape went into the page's
        // text as a boxed glyph.
        {"escape", kWin, Qt::Key_Escape, kNone, "\x1b", Action::None},
        {"escape", kMac, Qt::Key_Escape, kNone, "\x1b", Action::None},
        {"delete's text on its own", kWin, Qt::Key_unknown, kNone, "\x7f", Action::None},
        {"alt+escape", kWin, Qt::Key_Escape, kAlt, "\x1b", Action::None},
        {"a bell", kWin, Qt::Key_G, kNone, "\a", Action::None},
    });
}

// Where a flavour has no meaning for a modifier, a cursor key does nothing instead of making its
// plain move: Alt+Home and Alt+Down on Windows give no action. This differs from Backspace and
// Delete, which fall back to the plain key.
TEST(SceneKeyHandler, CursorKeysMoveByTheFlavoursTable)
{
    const Action::Type move = Action::CursorMove;
    // Expected where Shift is held: the anchor stays behind and the selection grows with the
    // cursor. Shift changes only this mode, not the move, as the two rows for Ctrl+Left show.
    const auto keep = QTextCursor::KeepAnchor;
    const auto anchor = QTextCursor::MoveAnchor;
    // The same key can reach different places. Home goes to the start of the line on Windows but
    // to the very start on Apple, where Command+Left is the way to the line's start. With Command
    // and Alt held together on Apple, Alt decides, so the order in which the handler tests the
    // modifiers matters.
    checkKeyRows({
        {"home", kWin, Qt::Key_Home, kNone, {}, move, Move::StartOfLine, anchor},
        {"home", kMac, Qt::Key_Home, kNone, {}, move, Move::Start, anchor},
        {"ctrl+home", kWin, Qt::Key_Home, kCtrl, {}, move, Move::Start, anchor},
        {"alt+home is nothing on windows", kWin, Qt::Key_Home, kAlt, {}, Action::None},
        {"shift+end", kWin, Qt::Key_End, kShift, {}, move, Move::EndOfLine, keep},
        {"end", kMac, Qt::Key_End, kNone, {}, move, Move::End, anchor},
        {"ctrl+left", kWin, Qt::Key_Left, kCtrl, {}, move, Move::WordLeft, anchor},
        {"ctrl+shift+left", kWin, Qt::Key_Left, kCtrlShift, {}, move, Move::WordLeft, keep},
        {"alt+left", kMac, Qt::Key_Left, kAlt, {}, move, Move::PreviousStartOfWord, anchor},
        {"cmd+left", kMac, Qt::Key_Left, kCtrl, {}, move, Move::StartOfLine, anchor},
        {"cmd+alt+left takes alt",
         kMac,
         Qt::Key_Left,
         kCtrl | kAlt,
         {},
         move,
         Move::PreviousStartOfWord,
         anchor},
        {"right", kWin, Qt::Key_Right, kNone, {}, move, Move::Right, anchor},
        {"alt+shift+right", kMac, Qt::Key_Right, kAltShift, {}, move, Move::NextEndOfWord, keep},
        {"cmd+right", kMac, Qt::Key_Right, kCtrl, {}, move, Move::EndOfLine, anchor},
        {"ctrl+up", kWin, Qt::Key_Up, kCtrl, {}, move, Move::StartOfBlock, anchor},
        {"cmd+up", kMac, Qt::Key_Up, kCtrl, {}, move, Move::Start, anchor},
        {"alt+up", kMac, Qt::Key_Up, kAlt, {}, move, Move::StartOfBlock, anchor},
        {"shift+down", kMac, Qt::Key_Down, kShift, {}, move, Move::Down, keep},
        {"ctrl+down", kWin, Qt::Key_Down, kCtrl, {}, move, Move::EndOfBlock, anchor},
        {"alt+down is nothing on windows", kWin, Qt::Key_Down, kAlt, {}, Action::None},
    });
}

TEST(SceneKeyHandler, TheFlavourIsAppleUntilSetAndSignalsOnlyChanges)
{
    SceneKeyHandler handler;
    EXPECT_EQ(handler.flavor(), SceneKeyHandler::Apple);
    QSignalSpy changed(&handler, &SceneKeyHandler::flavorChanged);
    handler.setFlavor(SceneKeyHandler::Apple);
    handler.setFlavor(SceneKeyHandler::Windows);
    handler.setFlavor(SceneKeyHandler::Windows);
    // Of the three calls only the middle one changes the value: Apple is already the default, and
    // the last call repeats Windows.
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
