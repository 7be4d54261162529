// Key actions and paragraph and character styles. Typed text, Enter, Backspace, Delete and
// line breaks go to the worker as key-stroke jobs; the surrounding text the input method
// reads is guessed at once, before the worker has run them.

#include "sceneview/scenecontroller.h"

#include "pagetexteditor.h"
#include "scenecontroller-log.h"
#include "sceneview/textcursormirror.h"
#include "texthelpers.h"

#include "scene/anchors/scenecheckboxmanager.h"
#include "scene/editing/sceneparticipant.h"

#include "shared/log.h"

namespace {

// The code Qt gives keys without a name of their own.
constexpr int unnamedKey = Qt::Key_unknown;

} // namespace

void SceneController::keyAction(const SceneKeyHandlerAction &action, KeyActionFlags flags)
{
    using Type = SceneKeyHandlerAction::Type;
    using Move = SceneTextItem::MoveOperation;
    // Each handled case returns, so the warning after the switch is reached only by the types that
    // break and by values outside the enum. A new type needs a case of its own.
    switch (action.type) {
    case Type::None:
    case Type::SelectionToolToggle:
        return;
    case Type::KeyStroke:
        // Typed text travels with unnamedKey, while Enter, Backspace and Delete travel with their
        // key and an empty string. keyStroke relies on this difference to tell what to do about
        // focus.
        keyStroke(action.text, unnamedKey, flags);
        return;
    case Type::CursorMove:
        moveCursorHelper(action.moveOperation, action.moveMode, flags);
        return;
    case Type::Enter:
        keyStroke(QString(), Qt::Key_Enter, flags);
        return;
    case Type::Backspace:
        keyStroke(QString(), Qt::Key_Backspace, flags);
        return;
    case Type::Delete:
        keyStroke(QString(), Qt::Key_Delete, flags);
        return;
    case Type::LineBreak:
        // U+2028 is Unicode's line separator. It is sent as text, not as a key, so it counts as
        // typing in keyStroke and stays distinct from Enter, which sends Qt::Key_Enter.
        keyStroke(QString(QChar(0x2028)), unnamedKey, flags);
        return;
    case Type::DeleteEndOfLine:
        deleteText(Move::NoMove, Move::EndOfLine);
        return;
    case Type::DeleteEndOfWord:
        deleteText(Move::NoMove, Move::EndOfWord);
        return;
    case Type::DeleteToNextWord:
        deleteText(Move::NoMove, Move::NextWord);
        return;
    case Type::DeleteStartOfWord:
        deleteText(Move::NoMove, Move::StartOfWord);
        return;
    case Type::DeleteStartOfLine:
        deleteText(Move::NoMove, Move::StartOfLine);
        return;
    case Type::SelectAll:
        selectText(SceneParticipant::SelectAll);
        return;
    case Type::Undo:
        undo();
        return;
    case Type::Redo:
        redo();
        return;
    case Type::Copy:
        copySelectedText();
        return;
    case Type::Cut:
        cutSelectedText();
        return;
    case Type::Indent:
        indentParagraph();
        return;
    case Type::Unindent:
        unindentParagraph();
        return;
    case Type::TitleStyle:
        setParagraphStyle(scene::ParagraphStyle::title());
        return;
    case Type::SubheadingStyle:
        setParagraphStyle(scene::ParagraphStyle::subheading());
        return;
    case Type::Subheading2Style:
        setParagraphStyle(scene::ParagraphStyle::subheading2());
        return;
    case Type::ParagraphStyle:
        setParagraphStyle(scene::ParagraphStyle::paragraph());
        return;
    case Type::BulletpointStyle:
        // The three list styles go through cycleParagraphStyle, so repeating the action on a list
        // of the same kind changes its indent; the styles above are simply set.
        cycleParagraphStyle(scene::ParagraphStyle::bulletpoint());
        return;
    case Type::CheckboxStyle:
        cycleParagraphStyle(scene::ParagraphStyle::checkboxUnchecked());
        return;
    case Type::NumberedList:
        cycleParagraphStyle(scene::ParagraphStyle::numberedList());
        return;
    case Type::BoldStyle:
        setTextStyle(scene::CharacterStyle::Bold);
        return;
    case Type::ItalicStyle:
        setTextStyle(scene::CharacterStyle::Italic);
        return;
    case Type::PageUp:
    case Type::PageDown:
    case Type::Paste:
    case Type::PasteAndMatchStyle:
        break;
    }
    LOG_WARNING(lcSceneController, "unhandled key action type {}", static_cast<int>(action.type));
}

void SceneController::keyStroke(const QString &text, int key, KeyActionFlags flags)
{
    DocumentWorker::KeyStrokeRequest request;
    request.text = text;
    request.key = key;
    const char *cursor = "";
    // Hiding wins if both flags are set. With neither flag, request.cursorVisible keeps its
    // default and the log shows no cursor text.
    if (flags.testFlag(KeyAction_HideCursor)) {
        request.cursorVisible = false;
        cursor = "hide-cursor";
    } else if (flags.testFlag(KeyAction_ShowCursor)) {
        request.cursorVisible = true;
        cursor = "show-cursor";
    }
    // The typed text itself stays out of the log.
    LOG_DEBUG(lcSceneController, "key-stroke: length {} key {} {}", text.size(), key, cursor);
    // Without a worker nothing may change, so this check comes before the visibility action, the
    // focus and the guess; a guess for a stroke that never runs would have no true state to
    // replace it.
    DocumentWorker *worker = this->worker();
    if (!worker)
        return;
    // Typing on hidden page text first shows it, as an undo step of its own.
    if (!m_state->isRootDocumentVisible())
        setRootDocumentVisible(true);
    // Backspace and Delete have nothing to remove on a page without a cursor in its text.
    if (!text.isEmpty() || key == Qt::Key_Enter)
        m_textEditor->focusForTyping();
    // The returned job number is kept as the pending key action. Showing the text and focusing it
    // are requested before this stroke, because the stroke depends on both.
    setPendingKeyActionJob(worker->requestKeyStroke(pageId(), request));
    // This guess bridges the time until the worker has run the stroke; the true cursor state then
    // arrives through TextCursorMirror::apply, connected in connectToScene.
    m_textCursor->guessKeyStroke(text, key);
}

void SceneController::setParagraphStyle(const scene::ParagraphStyle &style)
{
    setParagraphStyle(style, SceneTextItem::IndentHandling::IndentFromTabs);
}

void SceneController::setParagraphStyle(const scene::ParagraphStyle &style,
                                        SceneTextItem::IndentHandling indentHandling)
{
    // The style and the indent handling are captured by copy because the callback runs later on
    // the worker, when the caller's references may be gone.
    postCallback([style, indentHandling](Scene *scene) {
        // Hidden page text is shown first, so that the change is made on text the user can see.
        // The indent and character style callbacks below do the same.
        scenetext::showRootText(scene);
        LOG_DEBUG(lcSceneController, "set paragraph style {}", static_cast<int>(style.type()));
        scene->participant()->setParagraphStyle(style, indentHandling);
        return true;
    });
}

void SceneController::cycleParagraphStyle(const scene::ParagraphStyle &baseStyle)
{
    // The choice rests on the mirrored style, not on the scene itself. With the cursor in a bullet
    // list, asking for bullets moves on to the next indent of the cycle; asking for a numbered
    // list there changes the type and keeps the list's indent; from a plain paragraph the base
    // style is set.
    const scene::ParagraphStyle current = m_textCursor->state().paragraphStyle;
    // All three tests are needed: two styles that are not lists must not be cycled, even if they
    // are the same.
    if (current.isListItem() && baseStyle.isListItem() && current.isSameListType(baseStyle))
        setParagraphStyle(current.cycledIndent());
    else
        setParagraphStyle(baseStyle, SceneTextItem::IndentHandling::KeepListIndent);
}

void SceneController::cycleParagraphStyle(scene::ParagraphStyle::Type baseStyleType)
{
    // The bare type is wrapped in a style so that both overloads share one rule.
    cycleParagraphStyle(scene::ParagraphStyle(baseStyleType));
}

void SceneController::indentParagraph()
{
    postCallback([](Scene *scene) {
        scenetext::showRootText(scene);
        LOG_DEBUG(lcSceneController, "indent paragraph");
        scene->participant()->indentParagraph();
        return true;
    });
}

void SceneController::unindentParagraph()
{
    postCallback([](Scene *scene) {
        scenetext::showRootText(scene);
        LOG_DEBUG(lcSceneController, "unindent paragraph");
        scene->participant()->unindentParagraph();
        return true;
    });
}

void SceneController::setTextStyle(scene::CharacterStyle::Type style)
{
    postCallback([style](Scene *scene) {
        scenetext::showRootText(scene);
        LOG_DEBUG(lcSceneController, "set text style {}", static_cast<int>(style));
        scene->participant()->setTextStyle(style);
        return true;
    });
}

void SceneController::toggleCheckboxByIndex(int index)
{
    // A negative index means no checkbox, so no job is posted for it.
    if (index < 0)
        return;
    postCallback([index](Scene *scene) {
        SceneCheckboxManager *checkboxes = scene->checkboxManager();
        // The manager may be null, and the toggle is skipped on a page without checkboxes. The
        // index is looked up only when the job runs, so it refers to the checkboxes as they are
        // then.
        if (checkboxes && checkboxes->hasCheckboxes())
            checkboxes->toggleCheckbox(index);
        return true;
    });
}
