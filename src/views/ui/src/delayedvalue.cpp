/*
 * Makes a value current only after it has stayed unchanged for the timeout. setEventualValue
 * records the new value and restarts a single-shot timer, whose end copies it to the current
 * value; changeValueImmediately skips the wait.
 */
#include "ui/delayedvalue.h"

#include "shared/log.h"

Q_LOGGING_CATEGORY(lcDelayedValue, "qz.delayedvalue", QtInfoMsg)

namespace {

std::string delayedValueText(const QJSValue &value)
{
    return value.toVariant().toString().toStdString();
}

} // namespace

DelayedValue::DelayedValue(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    // Until setTimeout changes it, the copy runs once control returns to the event loop.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &DelayedValue::copyEventualToCurrent);
}

void DelayedValue::setEventualValue(const QJSValue &value)
{
    // equals follows JavaScript's ==, so the number 1 and the string 1 count as the same.
    if (value.equals(m_eventualValue))
        return;
    LOG_DEBUG(lcDelayedValue, "setEventualValue {}", delayedValueText(value));
    m_eventualValue = value;
    Q_EMIT eventualValueChanged(m_eventualValue);
    // Starting again drops the earlier wait: with a timeout of 100, values set at 0 and 60 ms give
    // one change, at about 160.
    m_timer.start();
}

void DelayedValue::setTimeout(int timeout)
{
    if (timeout == m_timer.interval())
        return;
    m_timer.setInterval(timeout);
    Q_EMIT timeoutChanged(timeout);
}

void DelayedValue::changeValueImmediately(const QJSValue &value)
{
    LOG_DEBUG(lcDelayedValue, "changeValueImmediately {}", delayedValueText(value));
    // Stopped first, so that no earlier wait ends after this change.
    m_timer.stop();
    if (!value.equals(m_eventualValue)) {
        m_eventualValue = value;
        Q_EMIT eventualValueChanged(m_eventualValue);
    }
    copyEventualToCurrent();
}

void DelayedValue::componentComplete()
{
    // The value given at creation is current at once, not after the first timeout.
    changeValueImmediately(m_eventualValue);
}

void DelayedValue::copyEventualToCurrent()
{
    // Also met when the value went back before the timeout; no signal is sent then.
    if (m_eventualValue.equals(m_currentValue))
        return;
    LOG_DEBUG(lcDelayedValue, "copyEventualToCurrent {} -> {}", delayedValueText(m_eventualValue),
              delayedValueText(m_currentValue));
    m_currentValue = m_eventualValue;
    Q_EMIT currentValueChanged(m_currentValue);
}
