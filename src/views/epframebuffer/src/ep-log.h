#pragma once

// The logging categories of the e-paper back-end, and the texts of Qt's debug forms that its
// log lines carry (regions, transforms, hashes).

#include <QDebug>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcEpFramebuffer)
Q_DECLARE_LOGGING_CATEGORY(lcEpFramebufferUpdates)
Q_DECLARE_LOGGING_CATEGORY(lcEpFramebufferDesktop)
Q_DECLARE_LOGGING_CATEGORY(lcEpRenderLoop)
Q_DECLARE_LOGGING_CATEGORY(lcEpRenderLoopBlocker)
Q_DECLARE_LOGGING_CATEGORY(lcEpRenderer)

// Qt's own "default" category, for the diagnostics that have always gone there.
const QLoggingCategory &lcEpDefault();

template<typename T>
QString epDebugText(const T &value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}
