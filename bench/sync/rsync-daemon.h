#pragma once

// rsync's daemon on 127.0.0.1 with one writable module, the peer that the sync benchmarks time
// beside the engine: `rsync -a` into it and out of it moves the same folders the engine moves
// through the local cloud.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <testsupport/helper-process.h>

#include <unistd.h>

#include <optional>

namespace syncbench {

class RsyncDaemon
{
public:
    ~RsyncDaemon() { stop(); }

    // False with error() when rsync is missing or its daemon does not listen within 10 s.
    bool start()
    {
        const QString rsync = QStandardPaths::findExecutable(QStringLiteral("rsync"));
        if (rsync.isEmpty()) {
            m_error = QStringLiteral("rsync is not installed (tools/bench-packages.txt)");
            return false;
        }
        m_program = rsync;
        m_port = freePort();
        QDir().mkpath(moduleFolder());
        QFile config(m_dir.filePath("rsyncd.conf"));
        config.open(QIODevice::WriteOnly);
        // As root the daemon would drop to "nobody", who cannot write the module's folder.
        const QByteArray identity = geteuid() == 0 ? "uid = root\ngid = root\n" : "";
        config.write("use chroot = no\n" + identity + "pid file = " + m_dir.filePath("pid").toUtf8()
                     + "\n[library]\npath = " + moduleFolder().toUtf8() + "\nread only = no\n");
        config.close();
        m_process.setProgram(rsync);
        m_process.setArguments({"--daemon", "--no-detach", "--address=127.0.0.1",
                                QStringLiteral("--port=%1").arg(m_port),
                                "--config=" + config.fileName()});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // The daemon is a static of the benchmark: one that dies on a signal or an abort runs
        // no destructor, and the daemon stayed, listening, after the run.
        qztest::tieToTest(m_process);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("rsync --daemon did not start");
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
            if (probe.waitForConnected(200))
                return true;
            QThread::msleep(20);
        }
        m_error = QStringLiteral("rsync --daemon did not listen: ") + m_process.readAll();
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    // The module's contents go: the next push starts from an empty daemon, as a new account's
    // cloud does.
    void empty()
    {
        QDir(moduleFolder()).removeRecursively();
        QDir().mkpath(moduleFolder());
    }

    // `rsync -a` of a folder's contents into the module; the elapsed seconds, none on failure.
    std::optional<double> push(const QString &folder) const
    {
        return run({"-a", QDir(folder).absolutePath() + u'/', url()});
    }
    // `rsync -a` of the module's contents into a folder.
    std::optional<double> pull(const QString &folder) const
    {
        return run({"-a", url(), QDir(folder).absolutePath() + u'/'});
    }

    QString error() const { return m_error; }
    QString moduleFolder() const { return m_dir.filePath("module"); }

private:
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    QString url() const { return QStringLiteral("rsync://127.0.0.1:%1/library/").arg(m_port); }

    std::optional<double> run(const QStringList &arguments) const
    {
        QProcess client;
        QElapsedTimer timer;
        timer.start();
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(m_program, arguments);
        if (!client.waitForFinished(120000) || client.exitStatus() != QProcess::NormalExit
            || client.exitCode() != 0) {
            m_error = QStringLiteral("rsync %1 ended with %2: %3")
                          .arg(arguments.join(u' '))
                          .arg(client.exitCode())
                          .arg(QString::fromLocal8Bit(client.readAll().left(400)));
            return std::nullopt;
        }
        return double(timer.nsecsElapsed()) / 1e9;
    }

    QTemporaryDir m_dir;
    QString m_program;
    QProcess m_process;
    quint16 m_port = 0;
    mutable QString m_error;
};

} // namespace syncbench
