#pragma once

// The local cloud service for tests: starts the real program on 127.0.0.1 with a free port
// and a private data folder, waits until it listens, and hands out its address, its
// certificate authority and its one-time codes. Any library's tests may use it.
//
//     localcloud::testing::Server cloud;
//     ASSERT_TRUE(cloud.start()) << cloud.errorString();
//     QNetworkRequest request(cloud.url("/discovery/v1/endpoints"));
//     request.setSslConfiguration(cloud.sslConfiguration());
//
// Blocking calls run the calling thread's event loop while they wait.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>
#include <optional>

namespace localcloud::testing {

struct ServerOptions
{
    // Empty: a temporary folder that goes with the server object.
    QString dataFolder {};
    // 0: a free one, chosen by the service.
    quint16 port = 0;
    std::optional<int> tokenLifetimeSeconds {};
    std::optional<int> codeLifetimeSeconds {};
    std::optional<QString> scopes {};
    std::optional<QString> gateway {};
    QStringList extraArguments {};
    // A program, with its arguments, that the service is started through (its path and its
    // arguments follow them), as "unshare" that gives it a file system of its own; it must end
    // by running them in its own process, so that the service's process is the one started.
    QStringList launcher {};
    // For a test or benchmark of the service's memory: in a sanitizer build the address
    // sanitizer keeps what is freed in a quarantine of up to 256 MiB, where it counts as
    // resident, and the service's memory would then say nothing of what it holds. Elsewhere
    // this changes nothing.
    bool measuredMemory = false;
};

class Server
{
public:
    Server();
    // Stops the service if it runs.
    ~Server();

    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    // Waits until the service listens (at most 20 s); false with errorString() otherwise.
    bool start(const ServerOptions &options = {});
    // SIGTERM, then waits for the exit; true when the service ended with exit code 0.
    bool stop();
    // SIGKILL, as a crash ends it: nothing of the service runs after it.
    void kill();
    // Stops and starts again with the same data folder and the same port.
    bool restart();
    bool isRunning() const;

    QString errorString() const { return m_error; }
    // What the service wrote to its standard error so far (its log).
    QByteArray log();
    // Exit code of the last run that ended.
    int exitCode() const { return m_exitCode; }

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QUrl url(const QString &path = QStringLiteral("/")) const;
    QString dataFolder() const { return m_options.dataFolder; }
    QString certificateAuthorityPath() const;
    QList<QSslCertificate> certificateAuthority() const;
    // The default configuration, trusting the service's authority besides the system's.
    QSslConfiguration sslConfiguration() const;

    // The code that the service printed when it started.
    QString startCode() const { return m_startCode; }
    // A fresh code from "localcloud code", as the owner gets one; empty on failure.
    QString newCode();
    // The owner's page with its secret, as the service printed it.
    QUrl pageUrl() const;
    // The cookie field that the page sets for the secret of pageUrl().
    QByteArray pageCookie() const;

    qint64 processId() const;
    // The service's resident memory, from /proc.
    std::optional<qint64> residentKiB() const;
    // The most it held since it started, or since the last reset (VmHWM).
    std::optional<qint64> peakResidentKiB() const;
    // Lowers that peak to what it holds now; false when the kernel refused.
    bool resetPeakResident() const;

    static QString executablePath();
    // The code in the page that the service serves at "/".
    static QString codeFromPage(const QByteArray &html);

private:
    bool launch();
    QString logPath() const;
    // A "kB" line of /proc/<pid>/status.
    std::optional<qint64> statusKiB(const char *field) const;

    ServerOptions m_options;
    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_stdout;
    // Where the service's standard error goes, kept across its restarts; m_log holds it when
    // no folder could be made.
    std::unique_ptr<QTemporaryDir> m_logFolder;
    QByteArray m_log;
    QString m_error;
    QString m_startCode;
    quint16 m_port = 0;
    int m_exitCode = -1;
};

} // namespace localcloud::testing
