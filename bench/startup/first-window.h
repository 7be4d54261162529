#pragma once

// A private X server and a client of it that sees when another program's first window is
// on the screen: mapped and drawn, as a person would first see it. No window manager runs
// there, so a top-level window is mapped as soon as its program asks.

#include <QProcess>
#include <QString>

#include <chrono>

struct _XDisplay;

namespace startupbench {

class FirstWindowWatch
{
public:
    FirstWindowWatch() = default;
    ~FirstWindowWatch();
    FirstWindowWatch(const FirstWindowWatch &) = delete;
    FirstWindowWatch &operator=(const FirstWindowWatch &) = delete;

    // Starts the X server and connects to it; false, with the reason in error, when either
    // fails (Xvfb missing, for instance).
    bool start(QString &error);

    // The DISPLAY value of the private server.
    QString display() const { return m_display; }

    // Waits until a program started after the last call maps a top-level window and draws
    // into it. False when none came within the limit.
    bool waitForDrawnWindow(std::chrono::milliseconds limit);

private:
    bool drawn(unsigned long window, int width, int height);

    QProcess m_server;
    QString m_display;
    _XDisplay *m_connection = nullptr;
};

} // namespace startupbench
