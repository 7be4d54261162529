#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;

// Return and Enter press the button that has the keyboard, as Space does: Qt Quick's buttons
// take only Space, and a person who walked to a button with Tab presses Return. Whatever takes
// Return itself (a field, a list whose rows are buttons, a dialog) keeps it: only a Return that
// nothing took becomes Space's. Installed on the application, it sees the keys of every window
// before its items do.
class ReturnPressesButton : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_delivering = false;
    // The button whose press came from Return, released with Return.
    QPointer<QQuickItem> m_pressed;
};
