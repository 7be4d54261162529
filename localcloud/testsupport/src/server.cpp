#include "localcloud/testing/server.h"

#include "localcloud/testing/https-client.h"

#include "testsupport/helper-process.h"
#include "testsupport/process-memory.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUrlQuery>

namespace localcloud::testing {

namespace {

constexpr int StartTimeoutMs = 20000;
constexpr int StopTimeoutMs = 15000;

} // namespace

Server::Server() = default;

Server::~Server()
{
    stop();
}

QString Server::executablePath()
{
    return QStringLiteral(LOCALCLOUD_EXECUTABLE);
}

QString Server::codeFromPage(const QByteArray &html)
{
    static const QRegularExpression pattern(
        QStringLiteral("Connect a device: <code>([a-z]+)</code>"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(html));
    return match.hasMatch() ? match.captured(1) : QString();
}

bool Server::start(const ServerOptions &options)
{
    stop();
    m_options = options;
    if (m_options.dataFolder.isEmpty()) {
        m_temporary = std::make_unique<QTemporaryDir>();
        if (!m_temporary->isValid()) {
            m_error = QStringLiteral("cannot make a temporary folder");
            return false;
        }
        m_options.dataFolder = m_temporary->filePath(QStringLiteral("localcloud"));
    }
    m_port = m_options.port;
    return launch();
}

bool Server::restart()
{
    if (!stop())
        return false;
    return launch();
}

bool Server::launch()
{
    QStringList arguments {QStringLiteral("--data"), m_options.dataFolder, QStringLiteral("--port"),
                           QString::number(m_port)};
    if (m_options.tokenLifetimeSeconds)
        arguments << QStringLiteral("--token-lifetime")
                  << QString::number(*m_options.tokenLifetimeSeconds);
    if (m_options.codeLifetimeSeconds)
        arguments << QStringLiteral("--code-lifetime")
                  << QString::number(*m_options.codeLifetimeSeconds);
    if (m_options.scopes)
        arguments << QStringLiteral("--scopes") << *m_options.scopes;
    if (m_options.gateway)
        arguments << QStringLiteral("--gateway") << *m_options.gateway;
    arguments << m_options.extraArguments;

    m_process = std::make_unique<QProcess>();
    if (m_options.launcher.isEmpty()) {
        m_process->setProgram(executablePath());
    } else {
        m_process->setProgram(m_options.launcher.front());
        arguments = m_options.launcher.mid(1) + QStringList {executablePath()} + arguments;
    }
    m_process->setArguments(arguments);
    // The log goes to a file rather than through this process: a benchmark of a sync beside
    // the service would otherwise hold a line of every request in its own memory.
    if (!m_logFolder)
        m_logFolder = std::make_unique<QTemporaryDir>();
    if (m_logFolder->isValid())
        m_process->setStandardErrorFile(logPath(), QIODevice::Append);
    if (m_options.measuredMemory) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString kept = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           kept + (kept.isEmpty() ? "" : ":") + "quarantine_size_mb=0");
        m_process->setProcessEnvironment(environment);
    }
    qztest::tieToTest(*m_process);
    m_stdout.clear();
    m_startCode.clear();
    m_process->start();
    if (!m_process->waitForStarted(StartTimeoutMs)) {
        m_error
            = QStringLiteral("cannot start %1: %2").arg(executablePath(), m_process->errorString());
        m_process.reset();
        return false;
    }
    static const QRegularExpression listening(
        QStringLiteral("listening on https://127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression code(QStringLiteral("^Connect a device: ([a-z]+)$"),
                                         QRegularExpression::MultilineOption);
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        m_stdout += m_process->readAllStandardOutput();
        const QString text = QString::fromUtf8(m_stdout);
        const QRegularExpressionMatch codeMatch = code.match(text);
        const QRegularExpressionMatch portMatch = listening.match(text);
        if (codeMatch.hasMatch() && portMatch.hasMatch()) {
            m_port = quint16(portMatch.captured(1).toUInt());
            m_startCode = codeMatch.captured(1);
            return true;
        }
        if (m_process->state() == QProcess::NotRunning) {
            m_exitCode = m_process->exitCode();
            m_error = QStringLiteral("the service ended with %1: %2")
                          .arg(m_exitCode)
                          .arg(QString::fromUtf8(log()));
            m_process.reset();
            return false;
        }
        m_process->waitForReadyRead(100);
    }
    m_error = QStringLiteral("the service did not start listening in time: %1")
                  .arg(QString::fromUtf8(log()));
    m_process->kill();
    m_process->waitForFinished(StopTimeoutMs);
    m_process.reset();
    return false;
}

bool Server::stop()
{
    if (!m_process)
        return true;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(StopTimeoutMs)) {
            m_error = QStringLiteral("the service did not stop on SIGTERM");
            m_process->kill();
            m_process->waitForFinished(StopTimeoutMs);
            log();
            m_process.reset();
            m_exitCode = -1;
            return false;
        }
    }
    log();
    m_exitCode = m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1;
    m_process.reset();
    if (m_exitCode != 0) {
        m_error = QStringLiteral("the service ended with %1: %2")
                      .arg(m_exitCode)
                      .arg(QString::fromUtf8(log()));
        return false;
    }
    return true;
}

void Server::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(StopTimeoutMs);
    log();
    m_exitCode = -1;
    m_process.reset();
}

bool Server::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

QString Server::logPath() const
{
    return m_logFolder->filePath(QStringLiteral("service.log"));
}

QByteArray Server::log()
{
    if (m_logFolder && m_logFolder->isValid()) {
        QFile file(logPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    if (m_process)
        m_log += m_process->readAllStandardError();
    return m_log;
}

QUrl Server::url(const QString &path) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host());
    url.setPort(m_port);
    url.setPath(path);
    return url;
}

QString Server::certificateAuthorityPath() const
{
    return m_options.dataFolder + QStringLiteral("/ca.pem");
}

QList<QSslCertificate> Server::certificateAuthority() const
{
    return QSslCertificate::fromPath(certificateAuthorityPath());
}

QSslConfiguration Server::sslConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificateAuthority());
    return configuration;
}

QString Server::newCode()
{
    // As the owner asks for one.
    QProcess command;
    qztest::tieToTest(command);
    command.start(executablePath(),
                  {QStringLiteral("code"), QStringLiteral("--data"), m_options.dataFolder});
    if (!command.waitForFinished(StartTimeoutMs) || command.exitStatus() != QProcess::NormalExit
        || command.exitCode() != 0)
        return {};
    const QString code = QString::fromLatin1(command.readAllStandardOutput()).trimmed();
    static const QRegularExpression shape(QStringLiteral("^[a-z]+$"));
    return shape.match(code).hasMatch() ? code : QString();
}

QByteArray Server::pageCookie() const
{
    return "localcloud-page="
        + QUrlQuery(pageUrl()).queryItemValue(QStringLiteral("secret")).toLatin1();
}

QUrl Server::pageUrl() const
{
    static const QRegularExpression page(QStringLiteral("^localcloud: page (https://\\S+)$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = page.match(QString::fromUtf8(m_stdout));
    return match.hasMatch() ? QUrl(match.captured(1)) : QUrl();
}

qint64 Server::processId() const
{
    return isRunning() ? m_process->processId() : 0;
}

std::optional<qint64> Server::statusKiB(const char *field) const
{
    if (!isRunning())
        return std::nullopt;
    return qztest::processStatusKiB(m_process->processId(), field);
}

std::optional<qint64> Server::residentKiB() const
{
    return statusKiB("VmRSS");
}

std::optional<qint64> Server::peakResidentKiB() const
{
    return statusKiB("VmHWM");
}

bool Server::resetPeakResident() const
{
    return isRunning() && qztest::resetPeakResident(m_process->processId());
}

} // namespace localcloud::testing
