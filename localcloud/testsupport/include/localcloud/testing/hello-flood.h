#pragma once

// A flood of TLS ClientHellos, as any user of the machine could send one: connections that
// each send the first flight of a real client and then either stall, holding the connection
// in its handshake, or go once the service has answered and come again at once. Each hello
// costs the service a key exchange and a signature, and the flood's side next to nothing.
// Each flood runs on a thread of its own, so that it keeps coming whatever the caller waits
// for, and as another user of the machine when asked: the thread alone takes that user's
// identity, so its sockets are that user's, as the service sees them.

#include "localcloud/testing/server.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>
#include <thread>

#include <sys/types.h>

namespace localcloud::testing {

// The first flight of a TLS client, as a client of the service sends it; empty when it could
// not be had within 10 s. Runs the calling thread's event loop meanwhile.
QByteArray clientHello(const Server &server);

// A request on a new connection, as a client sends it once the handshake is done, and how
// its answer came.
struct NewConnectionAnswer
{
    // 0 when no answer came.
    int status = 0;
    // The connection ended before the answer came.
    bool reset = false;
    QString error;
    qint64 elapsedMs = 0;
};
// Waits at most `waitMs` for the head of the answer, running the calling thread's event loop.
NewConnectionAnswer answerOnNewConnection(const Server &server, const QByteArray &request,
                                          int waitMs);

// The user "nobody", whom the floods of the tests run as: not the service's user.
inline constexpr uid_t OtherUser = 65534;

class HelloFlood
{
public:
    enum class Kind {
        // Sends the hello and never answers the service's flight: the connection stays in
        // its handshake until the service ends it, and then comes again.
        Stall,
        // Goes as soon as the service has answered, and comes again at once.
        Repeat,
    };

    // Starts at once; with a user, only once the thread took that user's identity (which
    // needs the rights of root), else not at all (error() says why).
    HelloFlood(quint16 port, QByteArray hello, int inFlight, Kind kind,
               std::optional<uid_t> asUser = std::nullopt);
    ~HelloFlood();
    HelloFlood(const HelloFlood &) = delete;
    HelloFlood &operator=(const HelloFlood &) = delete;

    // Empty while the flood runs.
    QString error() const { return m_error; }
    long hellos() const { return m_hellos.load(); }

private:
    void run(quint16 port, const QByteArray &hello, int inFlight, Kind kind);

    QString m_error;
    std::atomic<bool> m_stop {false};
    std::atomic<long> m_hellos {0};
    std::thread m_thread;
};

} // namespace localcloud::testing
