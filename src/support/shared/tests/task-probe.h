#pragma once

#include "shared/task.h"

#include <memory>
#include <vector>

namespace tasktest {

// How a probe task behaves when it is executed.
enum class ProbeEnd {
    Later, // ends only when the test makes it end
    Finish, // finishes inside execute()
    Fail, // fails inside execute()
    FailThenFinish, // fails and then also finishes inside execute(), a misbehaving task
};

// A task that records what was asked of it.
class ProbeTask : public Task
{
    Q_OBJECT

public:
    explicit ProbeTask(ProbeEnd end = ProbeEnd::Later, QString message = {},
                       std::vector<const ProbeTask *> *order = nullptr)
        : m_end(end), m_message(std::move(message)), m_order(order)
    { }

    static std::shared_ptr<ProbeTask> make(ProbeEnd end = ProbeEnd::Later, QString message = {},
                                           std::vector<const ProbeTask *> *order = nullptr)
    {
        return std::make_shared<ProbeTask>(end, std::move(message), order);
    }

    void execute() override
    {
        ++executed;
        if (m_order)
            m_order->push_back(this);
        switch (m_end) {
        case ProbeEnd::Later:
            break;
        case ProbeEnd::Finish:
            finish();
            break;
        case ProbeEnd::Fail:
            Q_EMIT failed(m_message);
            break;
        case ProbeEnd::FailThenFinish:
            Q_EMIT failed(m_message);
            finish();
            break;
        }
    }

    void finish() override
    {
        ++finishCalls;
        Task::finish();
    }

    void fail(const QString &message) { Q_EMIT failed(message); }

    int executed = 0;
    int finishCalls = 0;

private:
    ProbeEnd m_end;
    QString m_message;
    std::vector<const ProbeTask *> *m_order;
};

// Ends a running probe the way a task of the given kind would end inside execute().
inline void endLater(ProbeTask &task, ProbeEnd end)
{
    if (end == ProbeEnd::Fail)
        task.fail("why");
    else
        task.finish();
}

inline const char *endName(ProbeEnd end)
{
    return end == ProbeEnd::Fail ? "fails" : "finishes";
}

// What a task reported through its signals.
struct TaskEnds
{
    explicit TaskEnds(Task &task)
    {
        QObject::connect(&task, &Task::finished, [this] { ++finished; });
        QObject::connect(&task, &Task::failed,
                         [this](const QString &message) { failures.push_back(message); });
    }

    int finished = 0;
    std::vector<QString> failures;
};

} // namespace tasktest

#include "testsupport/category-log.h"

#include <cstdio>

namespace tasktest {

// The debug lines of the task tracker's category, which tasks are logged in.
class TaskLogCapture : public qztest::CategoryLogCapture
{
public:
    TaskLogCapture() : CategoryLogCapture("qz.shared.tasktracker", true) { }

    // The "%p" form of an address.
    static QString address(const void *pointer)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%p", pointer);
        return QString::fromLatin1(text);
    }
};

} // namespace tasktest
