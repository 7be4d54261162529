#include "returnpressesbutton.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

bool isReturn(const QKeyEvent *key)
{
    // Enter comes from the keypad; with another modifier held the key is a shortcut's.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void sendSpace(QQuickWindow *window, QEvent::Type type, bool autoRepeat)
{
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
    QCoreApplication::sendEvent(window, &space);
}

// The item of the popup (a dialog, a menu) that the item lies in, null outside one.
QQuickItem *enclosingPopup(QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem"))
            return item;
    }
    return nullptr;
}

// Whether anything takes the key. A modal popup's own item takes every key that reaches it,
// Return too, so that none goes to the window behind: inside one only the items from the
// focused one up to the popup's item count, each asked in turn as the window asks them.
bool delivered(QQuickWindow *window, QQuickItem *focused, QKeyEvent *key)
{
    QQuickItem *popup = enclosingPopup(focused);
    if (!popup) {
        QCoreApplication::sendEvent(window, key);
        return key->isAccepted();
    }
    for (QQuickItem *item = focused; item && item != popup; item = item->parentItem()) {
        key->accept();
        QCoreApplication::sendEvent(item, key);
        if (key->isAccepted())
            return true;
    }
    return false;
}

} // namespace

bool ReturnPressesButton::eventFilter(QObject *watched, QEvent *event)
{
    if (m_delivering || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    auto *window = qobject_cast<QQuickWindow *>(watched);
    auto *key = static_cast<QKeyEvent *>(event);
    if (!window || !isReturn(key))
        return false;
    if (event->type() == QEvent::KeyRelease) {
        if (!m_pressed || m_pressed != window->activeFocusItem())
            return false;
        m_pressed = nullptr;
        sendSpace(window, QEvent::KeyRelease, key->isAutoRepeat());
        return true;
    }
    QQuickItem *focused = window->activeFocusItem();
    if (!focused || !focused->inherits("QQuickAbstractButton"))
        return false;
    // The window's own delivery first, to learn whether anything takes the key.
    m_delivering = true;
    const bool taken = delivered(window, focused, key);
    m_delivering = false;
    if (taken || window->activeFocusItem() != focused)
        return true;
    // Pressed and released as with Space, so that the button is clicked as it is with Space.
    m_pressed = focused;
    sendSpace(window, QEvent::KeyPress, key->isAutoRepeat());
    return true;
}
