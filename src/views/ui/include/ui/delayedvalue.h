/*
 * Links an input, eventualValue, to an output, currentValue, through a single timer, for use as a
 * QML element. Each side has its own change signal, so a binding can follow either the raw or the
 * settled value.
 */
#pragma once

// Passes a value on only after it has stayed unchanged for `timeout` milliseconds.

#include <QJSValue>
#include <QObject>
#include <QQmlParserStatus>
#include <QTimer>

class DelayedValue : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QJSValue eventualValue READ eventualValue WRITE setEventualValue NOTIFY
                   eventualValueChanged)
    Q_PROPERTY(QJSValue currentValue READ currentValue NOTIFY currentValueChanged)
    Q_PROPERTY(int timeout READ timeout WRITE setTimeout NOTIFY timeoutChanged)

public:
    explicit DelayedValue(QObject *parent = nullptr);

    QJSValue eventualValue() const { return m_eventualValue; }
    void setEventualValue(const QJSValue &value);
    QJSValue currentValue() const { return m_currentValue; }
    // The timer's own interval is the only store for the timeout, so the two cannot disagree.
    int timeout() const { return m_timer.interval(); }
    void setTimeout(int timeout);

    Q_INVOKABLE void changeValueImmediately(const QJSValue &value);

    // Empty but required, since QQmlParserStatus declares it pure virtual. The QML engine calls
    // componentComplete once the initial properties are set.
    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void eventualValueChanged(const QJSValue &eventualValue);
    void currentValueChanged(const QJSValue &currentValue);
    void timeoutChanged(int timeout);

private:
    void copyEventualToCurrent();

    QJSValue m_eventualValue;
    QJSValue m_currentValue;
    QTimer m_timer;
};
