/*
 * Names a task after its runtime class and emits its finished signal.
 */
#include "shared/task.h"

Task::Task() : QObject(nullptr) { }

Task::~Task() = default;

QString Task::name() const
{
    return QString::fromLatin1(metaObject()->className());
}

void Task::finish()
{
    Q_EMIT finished();
}
