#pragma once

// One TLS context for every connection of the service. Qt builds a context for each socket
// from its configuration: the certificates copied, the private key decoded, the ciphers and
// groups looked up among OpenSSL's providers, about half a millisecond, ten times the key
// exchange itself. A ClientHello from anyone would cost the service that much.

#include <QSslConfiguration>

#include <memory>

class QSslContext;
class QSslSocket;

namespace localcloud {

class ServerTlsContext
{
public:
    explicit ServerTlsContext(QSslConfiguration configuration);
    ~ServerTlsContext();

    // Gives the socket the configuration, and the context built for an earlier socket; the
    // first socket's context is kept for the later ones.
    void startServerEncryption(QSslSocket *socket);

private:
    QSslConfiguration m_configuration;
    std::shared_ptr<QSslContext> m_context;
};

} // namespace localcloud
