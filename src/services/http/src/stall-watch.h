#pragma once

// When an exchange counts as stalled, the same for both transports. It is cancelled once no
// byte has moved for its limit, with the wait for the answer to an upload counted apart: the
// body is handed to the socket long before it reaches the server when something on the way
// takes it in at once and passes it on slowly (a proxy that scans uploads, a modem with a
// large buffer), and the server answers only once the last byte has arrived. So the answer to
// an upload is waited for as long as the whole body takes at the slowest link still served,
// counted from the start of the exchange, and the limit after that.

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace http::detail {

// The limit when a request sets none of its own.
inline constexpr std::chrono::milliseconds DefaultStallLimit {30000};

// The request's transfer timeout as a stall limit: the default without one, none for 0.
std::optional<std::chrono::milliseconds>
stallLimit(std::optional<std::chrono::milliseconds> transferTimeout);

class StallWatch
{
public:
    using Clock = std::chrono::steady_clock;

    // The slowest link that an upload's answer is waited for: a slow mobile or shared link.
    static constexpr qint64 SlowestLinkBytesPerSecond = 16 * 1024;
    // How many limits an exchange may wait for its connection: the transfers ahead of it may
    // take minutes on a slow link, but a connection that never comes (a handshake the other
    // side never answers) must still end it.
    static constexpr int ConnectionWaitLimits = 20;

    // None never stalls.
    StallWatch(std::optional<std::chrono::milliseconds> limit, Clock::time_point start);

    // The exchange waits for a connection to its host (all that the transport opens to it
    // may be busy with other exchanges, for minutes on a slow link): nothing of it is on the
    // way, and nothing moves, until it has one. On a slow link every exchange queued behind
    // long transfers was cancelled this way, again and again, without a byte sent.
    void waitForConnection();
    // A connection is being made for the exchange, or one is handed to it: the limit counts
    // from now.
    void connected(Clock::time_point now);

    // How far the request's body went to the socket.
    void sent(qint64 done, qint64 total, Clock::time_point now);
    // A byte of the answer, its head's included.
    void received(Clock::time_point now);

    // None when the exchange never stalls.
    std::optional<Clock::time_point> deadline() const;
    bool stalled(Clock::time_point now) const;

private:
    std::optional<std::chrono::milliseconds> m_limit;
    Clock::time_point m_start;
    Clock::time_point m_lastMove;
    qint64 m_sent = 0;
    qint64 m_total = 0;
    bool m_answering = false;
    bool m_waitingForConnection = false;
};

} // namespace http::detail
