/*
 * Hands out one-time codes over a local socket and holds the client side of the same exchange. The
 * server reads a line, answers it through the callback given at construction and disconnects;
 * requestCode sends that line and blocks until an answer or a timeout.
 */
#include "control-socket.h"

#include "localcloud-log.h"

#include <QDir>
#include <QLocalSocket>
#include <QTimer>

namespace localcloud {

namespace {

constexpr int MaxRequestBytes = 64;
constexpr std::chrono::milliseconds RequestTime {5000};
constexpr int ClientTimeoutMs = 10000;

} // namespace

ControlSocket::ControlSocket(IssueCode issueCode, QObject *parent)
    : QObject(parent), m_issueCode(std::move(issueCode))
{
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QLocalSocket *socket = m_server.nextPendingConnection())
            serve(socket);
    });
}

QString ControlSocket::pathIn(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("control"));
}

bool ControlSocket::listen(const QString &path)
{
    // A socket file left behind would make listen fail with the address in use.
    QLocalServer::removeServer(path);
    // Must precede listen, which applies the access rights when it creates the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(path);
}

void ControlSocket::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The socket is the timer's context, so the callback is dropped if the socket is deleted
    // first.
    QTimer::singleShot(RequestTime, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // A line may arrive in pieces; more than 64 bytes without a line end abort the connection.
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > MaxRequestBytes)
                socket->abort();
            return;
        }
        const QByteArray request = socket->readLine(MaxRequestBytes).trimmed();
        QByteArray answer;
        if (request != "code") {
            answer = "error unknown request\n";
        } else if (const auto code = m_issueCode()) {
            answer = code->toLatin1() + '\n';
        } else {
            answer = "error " + code.unwrap_error_as().toUtf8() + '\n';
        }
        socket->write(answer);
        // Sends what is still buffered before closing, so the answer is not lost.
        socket->disconnectFromServer();
    });
}

pestd::expected<QString, QString> requestCode(const QString &dataFolder)
{
    QLocalSocket socket;
    socket.connectToServer(ControlSocket::pathIn(dataFolder));
    if (!socket.waitForConnected(ClientTimeoutMs)) {
        return pestd::unexpected(QStringLiteral("no localcloud answers on %1: %2")
                                     .arg(dataFolder, socket.errorString()));
    }
    socket.write("code\n");
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(ClientTimeoutMs))
            return pestd::unexpected(QStringLiteral("the service sent no code"));
    }
    const QString line = QString::fromUtf8(socket.readLine(MaxRequestBytes + 1024)).trimmed();
    if (line.startsWith(QLatin1String("error ")))
        return pestd::unexpected(line.mid(6));
    return line;
}

} // namespace localcloud
