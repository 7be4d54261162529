#pragma once

#include <QCoreApplication>
#include <QThread>

// The GUI thread, where workers are started and deleted; false without an application.
inline bool onApplicationThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}
