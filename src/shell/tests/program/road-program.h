#pragma once

// The program started exactly as a person starts it: tools/run with this build, a free port
// for its local cloud, a home folder of the test's choosing and no bus of the test's, so that
// the script's own settings, local cloud and secret service are the ones used. The test
// reads what the script prints (the one-time code, the page of the local cloud) and drives
// the window with the X server's keyboard and mouse; it writes no settings.

#include "window-program.h"

#include "testsupport/process-memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <csignal>

#include <optional>

namespace windowtest {

// A local cloud that runs already: its port and data folder, as a person passes them to
// tools/run so that a second home shares the cloud.
struct SharedCloud
{
    int port = 0;
    QString dataFolder;
    // False while it is stopped: tools/run then starts the program alone, whose settings
    // still name this cloud, as a person starts it while the cloud is away.
    bool running = true;
};

class RoadProgram
{
public:
    // `unset` names what the program's environment goes without besides the session bus,
    // such as the runtime folder that the harness gives every home otherwise.
    explicit RoadProgram(const QString &home, const QProcessEnvironment &extra = {},
                         const std::optional<SharedCloud> &cloud = std::nullopt,
                         const QStringList &unset = {})
        : m_home(home),
          m_run(Launch {QStringLiteral(QZ_TOOLS_RUN), arguments(cloud), true,
                        QStringList {QStringLiteral("DBUS_SESSION_BUS_ADDRESS")} + unset},
                home, noBuild(extra))
    { }

    // The window once the program drew it; the script's lines before it are read by then.
    std::optional<ShownWindow> waitForWindow() { return m_run.waitForWindow(); }

    // "Connect a device: CODE" as the script printed it; empty before it did.
    QString code() { return printed(QStringLiteral(R"(^Connect a device: ([a-z]+)$)")); }
    // The address of the local cloud's page, secret included.
    QUrl pageAddress()
    {
        return QUrl(printed(QStringLiteral(R"(^localcloud: page (https://\S+)$)")));
    }
    QString cloudDataFolder() const { return m_home + QStringLiteral("/xdg_data_home/localcloud"); }

    // The exit code of the script, which is the program's.
    int waitForExit(int timeoutMs) { return m_run.waitForExit(timeoutMs); }
    int terminate() { return m_run.terminate(); }
    bool isRunning() const { return m_run.processId() > 0; }
    // The program itself among the script's children; 0 when it is not running.
    qint64 programId() const
    {
        const qint64 script = m_run.processId();
        if (script <= 0)
            return 0;
        const QString program
            = QFileInfo(QStringLiteral(QZ_CORVANTINE_PROGRAM)).canonicalFilePath();
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // After the name in parentheses, which may hold spaces: the state, then the parent.
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (fields.size() >= 2 && fields.at(1).toLongLong() == script
                && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath()
                    == program)
                return pid.toLongLong();
        }
        return 0;
    }
    // The most memory the program has held at once, in bytes; 0 when it runs no more.
    qint64 peakMemoryBytes() const
    {
        const qint64 program = programId();
        if (program <= 0)
            return 0;
        return qztest::processStatusKiB(program, "VmHWM").value_or(0) * 1024;
    }
    // SIGKILL to the program itself, as a crash or a power cut ends it; the script then stops
    // what it started, as after any end of the program. True once both have gone.
    bool killProgram()
    {
        const qint64 program = programId();
        if (program <= 0 || ::kill(pid_t(program), SIGKILL) != 0)
            return false;
        return m_run.waitForExit(30000) != -1;
    }
    template<typename Condition>
    bool waitUntil(Condition condition, int timeoutMs)
    {
        return m_run.waitUntil(condition, timeoutMs);
    }
    QString output() { return m_run.output(); }

private:
    static QStringList arguments(const std::optional<SharedCloud> &cloud)
    {
        QStringList list {QStringLiteral("--build-dir"), QStringLiteral(QZ_BUILD_DIR)};
        if (cloud && !cloud->running)
            return list << QStringLiteral("--no-cloud");
        list << QStringLiteral("--port") << QString::number(cloud ? cloud->port : 0);
        if (cloud)
            list << QStringLiteral("--cloud-data") << cloud->dataFolder;
        return list;
    }

    static QProcessEnvironment noBuild(QProcessEnvironment environment)
    {
        environment.insert(QStringLiteral("QZ_RUN_NO_BUILD"), QStringLiteral("1"));
        return environment;
    }

    QString printed(const QString &pattern)
    {
        const QRegularExpressionMatch match
            = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(output());
        return match.hasMatch() ? match.captured(1) : QString();
    }

    QString m_home;
    ProgramRun m_run;
};

} // namespace windowtest
