#pragma once

#include <QObject>

// Return and Enter press the button that has the keyboard, as Space does: Qt Quick's buttons
// take only Space, and a person who walked to a button with Tab presses Return. Installed on
// the application, it sees the keys of every window before its items do.
class ReturnPressesButton : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
