#pragma once

// SIGTERM and SIGINT as an ordinary event of the event loop: the handler only writes a byte
// into a pipe, whose reading end the loop watches.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace localcloud {

class Termination : public QObject
{
public:
    // One instance at a time; it restores the default handlers when it goes.
    explicit Termination(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
    ~Termination() override;

private:
    std::function<void(int)> m_onSignal;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace localcloud
