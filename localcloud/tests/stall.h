#pragma once

// The ways a peer can hold a connection open without ever making a request.

#include <QByteArray>

namespace lctest {

enum class Stall {
    // Connects and sends nothing, not even a TLS hello.
    NoHello,
    // Finishes the TLS handshake, then sends nothing.
    IdleAfterHandshake,
    // Sends a request head a byte at a time, one that never ends.
    DrippedHead,
};

inline constexpr Stall Stalls[] = {Stall::NoHello, Stall::IdleAfterHandshake, Stall::DrippedHead};

inline const char *stallName(Stall stall)
{
    switch (stall) {
    case Stall::NoHello:
        return "no TLS hello";
    case Stall::IdleAfterHandshake:
        return "idle after the handshake";
    case Stall::DrippedHead:
        return "a head dripped a byte at a time";
    }
    return "?";
}

// The byte at `index` of a head that never ends.
inline QByteArray endlessHeadByte(qsizetype index)
{
    static const QByteArray start
        = "GET /discovery/v1/endpoints HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
    return index < start.size() ? start.mid(index, 1) : QByteArray("a");
}

} // namespace lctest
