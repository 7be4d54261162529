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
    QCoreApplication::sendEvent(window, event);
    m_delivering = false;
    if (event->isAccepted() || window->activeFocusItem() != focused)
        return true;
    // Pressed and released as with Space, so that the button is clicked as it is with Space.
    m_pressed = focused;
    sendSpace(window, QEvent::KeyPress, key->isAutoRepeat());
    return true;
}
