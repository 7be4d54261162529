#include "server-tls-context.h"

#include <QSslSocket>

// Qt shares a context between sockets only through its private interface, as its own HTTP
// connections do. Its headers use the keyword that this project turns off.
#ifndef emit
#define emit
#define LOCALCLOUD_EMIT_DEFINED
#endif
#include <QtNetwork/private/qsslsocket_p.h>
#ifdef LOCALCLOUD_EMIT_DEFINED
#undef emit
#undef LOCALCLOUD_EMIT_DEFINED
#endif

namespace localcloud {

ServerTlsContext::ServerTlsContext(QSslConfiguration configuration)
    : m_configuration(std::move(configuration))
{ }

ServerTlsContext::~ServerTlsContext() = default;

void ServerTlsContext::startServerEncryption(QSslSocket *socket)
{
    socket->setSslConfiguration(m_configuration);
    if (m_context)
        QSslSocketPrivate::checkSettingSslContext(socket, m_context);
    socket->startServerEncryption();
    if (!m_context)
        m_context = QSslSocketPrivate::sslContext(socket);
}

} // namespace localcloud
