// Keys and input-method text on their way from the scene view to the page's editor, the
// view's answers to the input method, and the virtual keyboard. Typed text never reaches a
// log line: records name the action and the lengths only.

#include "sceneview/sceneview.h"

#include "sceneview/inputmethod.h"

#include "view/view-log.h"

#include "shared/enum-format.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCharFormat>

#include <limits>

SceneKeyHandlerAction SceneView::processKey(Qt::Key key, Qt::KeyboardModifiers modifiers,
                                            bool isAutoRepeat, const QString &text) const
{
    return m_keyHandler->process(key, modifiers, isAutoRepeat, text);
}

// Lets the key handler translate the key and passes the action on by signal; nothing is edited
// here. The result tells keyPressEvent whether the key was used.
bool SceneView::keyPress(Qt::Key key, Qt::KeyboardModifiers modifiers, bool isAutoRepeat,
                         const QString &text)
{
    const SceneKeyHandlerAction action = processKey(key, modifiers, isAutoRepeat, text);
    if (action.type == SceneKeyHandlerAction::None)
        return false;
    LOG_DEBUG(lcSceneView, "{}: key action: {}, text length={}", *this, action.type,
              action.text.size());
    Q_EMIT sceneKeyActionReceived(action);
    return true;
}

namespace {

// X11's key symbol of the right Super key. While Super serves as the Meta modifier, as it does
// in the usual keymaps, Qt reports both Super keys as Key_Meta; the symbol still tells them
// apart.
constexpr quint32 kXSuperRight = 0xffec;

} // namespace

void SceneView::keyPressEvent(QKeyEvent *event)
{
    auto key = static_cast<Qt::Key>(event->key());
    if (key == Qt::Key_Meta && event->nativeVirtualKey() == kXSuperRight)
        key = Qt::Key_Super_R;
    // An unmapped key travels on to the parent items.
    if (!keyPress(key, event->modifiers(), event->isAutoRepeat(), event->text()))
        event->ignore();
}

void SceneView::keyReleaseEvent(QKeyEvent *event)
{
    // Only presses are acted on, so releases are left to the parent items.
    event->ignore();
}

void SceneView::inputMethodEvent(QInputMethodEvent *event)
{
    // The input method was told the page is read-only; one that composes all the same must
    // not start page text on it.
    if (!usesPlatformInputMethod() || m_imReadOnly)
        return;
    const QString &preedit = event->preeditString();
    const QString &commit = event->commitString();
    LOG_DEBUG(lcSceneView,
              "{}: input method event: preedit length = {}, commit length = {}, replacement "
              "start = {}, replacement length = {}",
              *this, preedit.size(), commit.size(), event->replacementStart(),
              event->replacementLength());
    // Remembered for commitPlatformInputMethod, which acts only while a composition is open.
    m_preeditActive = !preedit.isEmpty();
    // Opened before the first edit, so the replacement, any selection and the preedit of this
    // event all fall inside the transaction.
    openInputMethodTransaction();

    SceneParticipant::ReplaceFlags flags;
    // An event that only composes still replaces text, with an empty string over the given range.
    // The flag marks that replacement as belonging with the one that follows, such as the commit
    // ending the composition; an event with committed text goes without it.
    if (commit.isEmpty() && !preedit.isEmpty())
        flags = SceneParticipant::MergeWithSubsequentReplace;
    m_controller->replaceText(commit, event->replacementStart(), event->replacementLength(),
                              static_cast<int>(commit.size()), flags);

    // Without a Cursor attribute the cursor is shown at the end of the preedit. A Cursor attribute
    // of length 0 hides it, which is passed on as nullopt.
    int cursor = static_cast<int>(preedit.size());
    bool cursorVisible = true;
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute &attribute : event->attributes()) {
        switch (attribute.type) {
        case QInputMethodEvent::Selection: {
            // The attribute counts from the start of the surrounding text, the controller from the
            // start of the whole text. With the surrounding text starting at 200, start 5 and
            // length 3 select 205 to 208. The state is read here because the replacement above may
            // have moved it.
            const int base = m_controller->textCursor()->state().surroundingTextStart;
            LOG_DEBUG(lcSceneView, "{}: input method select: start={}, length={}", *this,
                      attribute.start, attribute.length);
            m_controller->selectTextRange(base + attribute.start,
                                          base + attribute.start + attribute.length);
            break;
        }
        case QInputMethodEvent::Cursor:
            cursorVisible = attribute.length != 0;
            if (cursorVisible)
                cursor = attribute.start;
            break;
        case QInputMethodEvent::TextFormat: {
            QTextLayout::FormatRange range;
            range.start = attribute.start;
            range.length = attribute.length;
            range.format = attribute.value.value<QTextFormat>().toCharFormat();
            formats.append(range);
            break;
        }
        default:
            break;
        }
    }
    // Sent last, after the replacement and any selection, and also when empty, so the controller
    // hears of the end of a composition.
    m_controller->setPreeditText(preedit, formats,
                                 cursorVisible ? std::optional<int>(cursor) : std::nullopt);
}

void SceneView::openInputMethodTransaction()
{
    // Only the first event of a turn begins a transaction and queues its close; later ones find
    // the flag set and join.
    if (m_inputMethodTransactionOpen)
        return;
    m_inputMethodTransactionOpen = true;
    m_controller->beginInputMethodTransaction();
    // Queued, not timed: every event of this turn of the event loop joins the transaction.
    QMetaObject::invokeMethod(
        this, [this] { closeQueuedInputMethodTransaction(); }, Qt::QueuedConnection);
}

void SceneView::closeQueuedInputMethodTransaction()
{
    if (!m_inputMethodTransactionOpen)
        return;
    // Cleared even when the controller has gone in the meantime, so that the next event can open a
    // new transaction.
    m_inputMethodTransactionOpen = false;
    if (m_controller)
        m_controller->endInputMethodTransaction();
}

void SceneView::commitPlatformInputMethod()
{
    if (!m_preeditActive)
        return;
    // Cleared before the call, because committing can send an input method event back to this
    // view, and that event sets the flag for itself.
    m_preeditActive = false;
    if (QInputMethod *platform = QGuiApplication::inputMethod())
        platform->commit();
}

QVariant SceneView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // These three answers do not depend on the page's text, so they are given before the
    // controller is looked at.
    switch (query) {
    case Qt::ImEnabled:
        return bool(flags() & ItemAcceptsInputMethod);
    case Qt::ImReadOnly:
        // While m_inputMethod is set, the platform's input method is told the page is read-only,
        // whatever m_imReadOnly says.
        return m_imReadOnly || m_inputMethod;
    case Qt::ImHints:
        return int(m_inputMethodHints | Qt::ImhMultiLine | Qt::ImhNoTextHandles);
    default:
        break;
    }
    if (!m_controller)
        return {};
    if (m_status != Active || m_inputMethod)
        return QQuickItem::inputMethodQuery(query);

    const SceneParticipant::TextCursorState &state = m_controller->textCursor()->state();
    const QString &text = state.surroundingText;
    const int cursor = state.surroundingCursorOffset;
    const int anchor = state.surroundingAnchorOffset;
    constexpr int far = std::numeric_limits<int>::max();
    switch (query) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        // The platform gets an empty rectangle at the largest int coordinates in place of the
        // cursor's real position.
        return QRectF(far, far, 0, 0);
    case Qt::ImCursorPosition:
        return cursor;
    case Qt::ImSurroundingText:
        return text;
    case Qt::ImCurrentSelection:
        // The cursor may lie on either side of the anchor: cursor 7 and anchor 3 give the four
        // characters from 3.
        return text.mid(std::min(cursor, anchor), std::abs(cursor - anchor));
    case Qt::ImAnchorPosition:
        return anchor;
    case Qt::ImAbsolutePosition:
        // The reverse of the step in inputMethodEvent: offset 5 in surrounding text that starts at
        // 200 is position 205.
        return cursor + state.surroundingTextStart;
    case Qt::ImTextBeforeCursor:
        // The check is needed because QString::left returns the whole string for a negative
        // length.
        return cursor < 0 ? QString() : text.left(cursor);
    case Qt::ImTextAfterCursor:
        return cursor < 0 ? QString() : text.mid(cursor);
    case Qt::ImEnterKeyType:
        return int(Qt::EnterKeyReturn);
    case Qt::ImInputItemClipRectangle:
        return QRectF();
    default:
        return QQuickItem::inputMethodQuery(query);
    }
}

QVariant SceneView::inputMethodQuery(Qt::InputMethodQuery property, const QVariant &) const
{
    // The argument is not used, so both overloads give the same answer.
    return inputMethodQuery(property);
}

void SceneView::setImReadOnly(bool readOnly)
{
    if (readOnly == m_imReadOnly)
        return;
    m_imReadOnly = readOnly;
    // The platform may hold on to an earlier answer, so it is told to ask again, but only while it
    // is the input method in use.
    if (usesPlatformInputMethod())
        updateInputMethod(Qt::ImReadOnly);
    Q_EMIT imReadOnlyChanged();
}

void SceneView::setInputMethodHints(Qt::InputMethodHints hints)
{
    if (hints == m_inputMethodHints)
        return;
    m_inputMethodHints = hints;
    if (usesPlatformInputMethod())
        updateInputMethod(Qt::ImHints);
    Q_EMIT inputMethodHintsChanged();
}

SceneView::KeyboardVisibility SceneView::keyboardVisibility() const
{
    // Visibility is reported from this view's side: a keyboard open for another item counts as
    // hidden here. A change of focus can therefore change the answer without the keyboard moving.
    if (!hasActiveFocus())
        return KeyboardHidden;
    if (m_inputMethod)
        return static_cast<KeyboardVisibility>(m_inputMethod->keyboardVisibility());
    if (flags() & ItemAcceptsInputMethod) {
        const QInputMethod *platform = QGuiApplication::inputMethod();
        return platform && platform->isVisible() ? KeyboardVisible : KeyboardHidden;
    }
    return KeyboardHidden;
}

void SceneView::focusInEvent(QFocusEvent *event)
{
    QQuickItem::focusInEvent(event);
    if (m_inputMethod) {
        m_inputMethod->focusIn();
        return;
    }
    const QInputMethod *platform = QGuiApplication::inputMethod();
    // Gaining focus changes the reported visibility only if the platform keyboard is already up;
    // otherwise it was hidden and stays so.
    if (platform && platform->isVisible())
        Q_EMIT keyboardVisibilityChanged();
}

void SceneView::focusOutEvent(QFocusEvent *event)
{
    if (m_inputMethod)
        m_inputMethod->focusOut();
    QQuickItem::focusOutEvent(event);
    // Sent on every loss of focus, even if the keyboard was hidden before, so a listener has to
    // read the value again.
    Q_EMIT keyboardVisibilityChanged();
}

void SceneView::showVirtualKeyboard()
{
    // m_inputMethod takes precedence over the platform's; with neither present the call does
    // nothing. hideVirtualKeyboard chooses in the same order.
    if (m_inputMethod)
        m_inputMethod->showKeyboard();
    else if (QInputMethod *platform = QGuiApplication::inputMethod())
        platform->show();
}

void SceneView::hideVirtualKeyboard()
{
    if (m_inputMethod)
        m_inputMethod->hideKeyboard();
    else if (QInputMethod *platform = QGuiApplication::inputMethod())
        platform->hide();
}
