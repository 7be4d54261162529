#include "fakes/connect-proxy.h"

#include <QTcpSocket>

namespace httptest {

ConnectProxy::ConnectProxy(bool requireCredentials) : m_requireCredentials(requireCredentials)
{
    listen(QHostAddress::LocalHost, 0);
}

void ConnectProxy::incomingConnection(qintptr descriptor)
{
    auto *client = new QTcpSocket(this);
    client->setSocketDescriptor(descriptor);
    auto *buffer = new QByteArray;
    auto *target = new QTcpSocket(client);
    connect(client, &QObject::destroyed, [buffer] { delete buffer; });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    connect(target, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
    connect(target, &QTcpSocket::readyRead, client,
            [client, target] { client->write(target->readAll()); });
    connect(target, &QTcpSocket::connected, client, [client, buffer, target] {
        client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (!buffer->isEmpty())
            target->write(std::exchange(*buffer, QByteArray()));
    });
    connect(client, &QTcpSocket::readyRead, this, [this, client, buffer, target] {
        if (target->state() == QAbstractSocket::ConnectedState) {
            target->write(client->readAll());
            return;
        }
        if (target->state() != QAbstractSocket::UnconnectedState)
            return;
        buffer->append(client->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer->left(end);
        buffer->remove(0, end + 4);
        Attempt attempt;
        const QList<QByteArray> lines = head.split('\n');
        attempt.requestLine = lines.first().trimmed();
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("proxy-authorization:"))
                attempt.proxyAuthorization = line.mid(line.indexOf(':') + 1).trimmed();
        }
        m_attempts.push_back(attempt);
        if (m_requireCredentials && attempt.proxyAuthorization.isEmpty()) {
            client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                          "Proxy-Authenticate: Basic realm=\"tests\"\r\n"
                          "Content-Length: 0\r\n\r\n");
            return;
        }
        // "CONNECT host:port HTTP/1.1"
        const QByteArray authority = attempt.requestLine.split(' ').value(1);
        const qsizetype colon = authority.lastIndexOf(':');
        target->connectToHost(QString::fromLatin1(authority.left(colon)),
                              authority.mid(colon + 1).toUShort());
    });
}

} // namespace httptest
