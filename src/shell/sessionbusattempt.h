#pragma once

#include <future>
#include <thread>

// Qt's accessibility bridge asks for the session bus while the window's QML is made, and the
// main thread waits for the answer. Where no bus can be reached, the answer is a failure that
// libdbus finds through a fork of the whole program, whose child looks for dbus-launch along
// the path: about ten milliseconds of the first window's start. Asked on a thread of its own
// as the program starts, the failure is known long before the window asks, and Qt keeps it
// for every later caller. A bus that is offered or can be launched is left to its first
// caller on the main thread, as before: Qt holds the messages of a connection made for the
// main thread until its event loop runs, and not those of one made for another thread.
class SessionBusAttempt
{
public:
    SessionBusAttempt() = default;
    ~SessionBusAttempt();
    SessionBusAttempt(const SessionBusAttempt &) = delete;
    SessionBusAttempt &operator=(const SessionBusAttempt &) = delete;

    // Starts the attempt when the bus is out of reach. Call it once the QGuiApplication is
    // made: Qt's connections expect one.
    void start();

    // Waits for the attempt to end.
    void finish();

    // Ready once the attempt has ended, and so once its fork is over; for any thread to wait
    // on. Not valid where no attempt was started.
    std::shared_future<void> ended() const { return m_ended; }

private:
    std::thread m_thread;
    std::shared_future<void> m_ended;
};
