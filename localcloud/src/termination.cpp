/*
 * Hands SIGTERM and SIGINT to a callback on the event loop: the handler writes the signal's number
 * into a pipe, and a notifier drains the reading end and passes each number on. The pipe is global
 * because a handler gets no context, so one instance at a time can own it.
 */
#include "termination.h"

#include "pestd/assert.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace localcloud {

namespace {

int g_pipe[2] = {-1, -1};

void writeSignal(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Nothing can be done about a full pipe inside a handler; one byte is enough anyway.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

void installHandler(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

Termination::Termination(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    PESTD_ASSERT(g_pipe[0] < 0);
    // Non-blocking at both ends: the handler must not hang on a full pipe, and the loop below ends
    // when a read finds nothing.
    const int made = ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK);
    PESTD_ASSERT(made == 0);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        while (::read(g_pipe[0], &byte, 1) == 1)
            m_onSignal(byte);
    });
    installHandler(SIGTERM, &writeSignal);
    installHandler(SIGINT, &writeSignal);
}

Termination::~Termination()
{
    // Defaults first, so that no signal writes to a closed descriptor.
    installHandler(SIGTERM, SIG_DFL);
    installHandler(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

} // namespace localcloud
