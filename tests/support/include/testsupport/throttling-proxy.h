#pragma once

// A TCP relay on 127.0.0.1 between a program and a server, shaped like a slow link with a
// large buffer on the way: it passes a set number of bytes a second each way, and takes in up
// to a set number of bytes from the client at once before it passes them on, as a proxy that
// scans uploads or a modem with a bloated buffer does. The client sees its upload go out long
// before the server has it. It runs on a thread of its own, so that a test may wait however
// it likes; it ends with the object.

#include <QHostAddress>

#include <memory>

namespace qztest {

class ThrottlingProxy
{
public:
    struct Shape
    {
        qint64 bytesPerSecond = 50000;
        // What the relay takes in from the client ahead of what it passed on.
        qint64 takenAtOnce = 1500000;
    };

    ThrottlingProxy(quint16 targetPort, Shape shape);
    ~ThrottlingProxy();
    ThrottlingProxy(const ThrottlingProxy &) = delete;
    ThrottlingProxy &operator=(const ThrottlingProxy &) = delete;

    // 0 when it could not listen.
    quint16 port() const;
    // From now on, for the connections open and those to come.
    void setShape(Shape shape);
    // Passed on to the server so far, over every connection.
    qint64 bytesToServer() const;
    // Passed on to the client so far, over every connection.
    qint64 bytesToClient() const;

private:
    class Relay;
    struct Thread;
    std::unique_ptr<Thread> m_thread;
};

} // namespace qztest
