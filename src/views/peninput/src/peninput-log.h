#pragma once

#include <QDebug>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcPenInput)
Q_DECLARE_LOGGING_CATEGORY(lcDigitizer)

// Qt's own "default" category, for the lines that have always gone there.
const QLoggingCategory &lcPenInputDefault();

// Qt's debug form of a value, for log lines.
template<typename T>
QString penInputDebugText(const T &value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}
