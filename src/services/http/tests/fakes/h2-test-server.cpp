/*
 * The constructor writes the identity's PEM files to a temporary folder and starts the server on a
 * probed port, up to three times, until a TLS connection shows the expected certificate. Only then
 * is the port stored, so a port other than 0 means that the server has answered. The destructor
 * ends the process before the members go.
 */
#include "fakes/h2-test-server.h"

#include "testsupport/helper-process.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace httptest {

namespace {

constexpr const char *kProgram = "/usr/sbin/nghttpd";

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

quint16 freePort()
{
    // Port 0 lets the system choose a free one. The probe closes on return, which releases the
    // port for the server, but also for other processes.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Whether the server listening on the port shows this certificate. Another test's server can
// take the probed port before ours binds it: ours then fails to listen and exits, but a
// connection made before it has gone reaches the other one.
bool servesCertificate(quint16 port, const QSslCertificate &certificate)
{
    QSslSocket socket;
    QSslConfiguration configuration = socket.sslConfiguration();
    // The chain needs no check here, as the certificate itself is compared below.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    configuration.setAllowedNextProtocols({QByteArrayLiteral("h2")});
    socket.setSslConfiguration(configuration);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForEncrypted(5000))
        return false;
    const bool ours = socket.peerCertificate() == certificate;
    socket.disconnectFromHost();
    return ours;
}

} // namespace

bool H2TestServer::available()
{
    return QFile::exists(QString::fromLatin1(kProgram));
}

// Without the program or the folder the port stays 0 and running() is false, so callers check that
// before they use url().
H2TestServer::H2TestServer(const Identity &identity)
{
    if (!available() || !m_dir.isValid())
        return;
    const QString key = m_dir.filePath("key.pem");
    const QString certificate = m_dir.filePath("certificate.pem");
    writeFile(key, identity.key);
    writeFile(certificate, identity.certificate);
    QDir(m_dir.path()).mkpath("htdocs");
    // A port that was free when probed can be taken before the server binds it: try again.
    for (int attempt = 0; attempt < 3 && m_port == 0; ++attempt)
        start(key, certificate, QSslCertificate(identity.certificate));
}

void H2TestServer::start(const QString &key, const QString &certificate,
                         const QSslCertificate &expected)
{
    const quint16 port = freePort();
    m_process.setProgram(QString::fromLatin1(kProgram));
    m_process.setArguments({"--address=127.0.0.1", "--htdocs=" + m_dir.filePath("htdocs"),
                            "--echo-upload", QString::number(port), key, certificate});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    qztest::tieToTest(m_process);
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return;
    const QDeadlineTimer deadline(10000);
    // A server that could not bind its port exits, which ends the wait long before the deadline.
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            if (servesCertificate(port, expected)) {
                m_port = port;
                return;
            }
            // Another server answered, so waiting longer is of no use: the constructor goes on to
            // a new port.
            break;
        }
        QThread::msleep(20);
    }
    // The same QProcess serves the next attempt, and it does not start again while its old process
    // runs.
    m_process.kill();
    m_process.waitForFinished(5000);
}

H2TestServer::~H2TestServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // Asked to end first, and killed only after five seconds without an exit.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

QUrl H2TestServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void H2TestServer::addFile(const QString &name, const QByteArray &content)
{
    writeFile(m_dir.filePath("htdocs/" + name), content);
}

} // namespace httptest
