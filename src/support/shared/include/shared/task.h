#pragma once

#include <QObject>
#include <QString>

// A unit of asynchronous work, owned through std::shared_ptr (create it with
// std::make_shared) and driven by signals on the thread it lives in. A task ends exactly
// once, with finished() or failed(). Whoever runs it may drop the last reference while
// either signal is being emitted, so a task touches none of its members after emitting.
class Task : public QObject
{
    Q_OBJECT

public:
    Task();
    ~Task() override;

    // The class name of the most derived task with a meta-object of its own.
    virtual QString name() const;

public Q_SLOTS:
    // Emits finished(); the way a task ends successfully.
    virtual void finish();

public:
    virtual void execute() = 0;

Q_SIGNALS:
    void finished();
    void failed(QString message);
};
