#pragma once

// An HTTP proxy on 127.0.0.1 that tunnels CONNECT requests, for the transports' proxy
// paths. It runs on the thread that creates it and records every CONNECT request it is
// given. With credentials required, a CONNECT without them gets 407 and a Basic challenge.

#include <QByteArray>
#include <QTcpServer>

#include <vector>

namespace httptest {

class ConnectProxy : public QTcpServer
{
public:
    explicit ConnectProxy(bool requireCredentials);

    struct Attempt
    {
        QByteArray requestLine;
        // Empty when none came.
        QByteArray proxyAuthorization;
    };
    const std::vector<Attempt> &attempts() const { return m_attempts; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    bool m_requireCredentials;
    std::vector<Attempt> m_attempts;
};

} // namespace httptest
