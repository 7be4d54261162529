#pragma once

// The program as a person starts it, in a process of its own on the test's X server, from a
// home folder of the test's choosing, and what the test needs to look at its window.

#include "testsupport/helper-process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace windowtest {

// True once the condition holds, checked every 50 ms while the test's own events are handled;
// false after the given time. QTest::qWaitFor checks every 10 ms: a condition that grabs the
// window takes about 7 ms of the test's and the X server's processor time in CI's build, and
// a wait of minutes for a book's new layout then took half a core from the program's
// lowest-priority threads that were making it.
template<typename Condition>
bool waitFor(Condition condition, int timeoutMs = 5000)
{
    if (condition())
        return true;
    const QDeadlineTimer deadline(timeoutMs);
    do {
        QTest::qWait(int(std::clamp<qint64>(deadline.remainingTime(), 0, 50)));
        if (condition())
            return true;
    } while (!deadline.hasExpired());
    return false;
}

// A file's or folder's modes in octal, as chmod takes them; "none" when it cannot be read.
inline std::string modesOf(const QString &path)
{
    struct stat status
    { };
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return "none";
    return QByteArray::number(status.st_mode & 07777, 8).toStdString();
}

struct ShownWindow
{
    QSize size;
    QPoint position;
    WId id = 0;
};

// Whether a running program has a file mapped whose name starts with `prefix`.
inline bool mapsFile(qint64 processId, const QByteArray &prefix)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(processId));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.lastIndexOf('/');
        if (slash >= 0 && line.mid(slash + 1).startsWith(prefix))
            return true;
    }
    return false;
}

// How the program is started: the program itself by default, or a script that starts it.
struct Launch
{
    QString program = QStringLiteral(QZ_CORVANTINE_PROGRAM);
    QStringList arguments;
    // In a process group of its own, which is ended whole: a script's children go with it.
    bool ownProcessGroup = false;
    // Names taken out of the environment, also those of the home's folders.
    QStringList unset;
};

class ProgramRun
{
public:
    explicit ProgramRun(const QString &home, const QProcessEnvironment &extra = {},
                        const QStringList &arguments = {})
        : ProgramRun(Launch {QStringLiteral(QZ_CORVANTINE_PROGRAM), arguments, false, {}}, home,
                     extra)
    { }

    ProgramRun(const Launch &launch, const QString &home, const QProcessEnvironment &extra)
        : m_ownGroup(launch.ownProcessGroup)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            environment.insert(QString::fromLatin1(folder),
                               home + QLatin1Char('/') + QString::fromLatin1(folder).toLower());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        QDir(home).mkpath(QStringLiteral("runtime"));
        // Anything looser and Qt distrusts the folder: the instance lock would move elsewhere.
        QFile::setPermissions(home + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        // After the home's folders: a launch may do without one of them, as a person does.
        for (const QString &name : launch.unset)
            environment.remove(name);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("qz.peapp.info=true"));
        environment.insert(extra);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // In a process group of its own either way, ended with the test.
        qztest::tieToTest(m_process);
        m_process.start(launch.program, launch.arguments);
        if (m_ownGroup && m_process.waitForStarted(30000))
            m_group = static_cast<pid_t>(m_process.processId());
    }

    ~ProgramRun()
    {
        if (m_group > 0) {
            if (m_process.state() != QProcess::NotRunning)
                terminate();
            // Whatever the script left behind.
            ::kill(-m_group, SIGKILL);
        }
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The program logs its first frame with the window's geometry.
    std::optional<ShownWindow> waitForWindow()
    {
        static const QRegularExpression shown(QStringLiteral(
            R"(Main window shown: (\d+)x(\d+) at \((-?\d+), (-?\d+)\), window (\d+))"));
        for (;;) {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine());
                m_output += line;
                const QRegularExpressionMatch match = shown.match(line);
                if (match.hasMatch()) {
                    return ShownWindow {{match.captured(1).toInt(), match.captured(2).toInt()},
                                        {match.captured(3).toInt(), match.captured(4).toInt()},
                                        match.captured(5).toULongLong()};
                }
            }
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(30000))
                return std::nullopt;
        }
    }

    // True once the condition holds, checked while the program's output is read so that a
    // full pipe never holds the program up; false after the given time.
    template<typename Condition>
    bool waitUntil(Condition condition, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            if (m_process.state() != QProcess::NotRunning)
                m_process.waitForReadyRead(100);
            else
                QThread::msleep(100);
            m_output += QString::fromUtf8(m_process.readAll());
        }
        return true;
    }

    // The exit code of a program that ends by itself, -1 while it still runs after the given
    // time, -2 after a crash.
    int waitForExit(int timeoutMs)
    {
        if (!signalAndWait(0, timeoutMs))
            return -1;
        return exitCode();
    }

    int terminate()
    {
        if (!signalAndWait(SIGTERM, 30000))
            return -1;
        return exitCode();
    }

    // As the system ends a program that is killed or loses its power: no clean-up of any
    // kind runs. True once it has gone.
    bool kill() { return signalAndWait(SIGKILL, 30000); }

    // 0 once it has ended.
    qint64 processId() const { return m_process.processId(); }

    // Everything the program wrote so far, including what came after the last wait.
    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output;
    }

private:
    // True once the program has ended, also when it had already. Only a running program is
    // signalled: an ended one has no process id, and a signal to id 0 would go to the test's
    // own process group, the test runner included.
    bool signalAndWait(int signal, int timeoutMs)
    {
        if (m_process.state() != QProcess::NotRunning) {
            if (signal != 0)
                ::kill(static_cast<pid_t>(m_process.processId()), signal);
            if (!m_process.waitForFinished(timeoutMs) && m_process.state() != QProcess::NotRunning)
                return false;
        }
        m_output += QString::fromUtf8(m_process.readAll());
        return true;
    }
    // The exit code of an ended program, -2 after a crash.
    int exitCode() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

    bool m_ownGroup = false;
    pid_t m_group = 0;
    QProcess m_process;
    QString m_output;
};

// Share of pixels whose colour differs by more than a small tolerance on any channel. The
// tests compare pictures of the whole window many times a second while they wait, in an
// unoptimised build: the rows are read directly rather than pixel by pixel.
inline double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage first
        = a.format() == QImage::Format_RGB32 ? a : a.convertToFormat(QImage::Format_RGB32);
    const QImage second
        = b.format() == QImage::Format_RGB32 ? b : b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    const size_t rowBytes = size_t(first.width()) * sizeof(QRgb);
    for (int y = 0; y < first.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(first.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(second.constScanLine(y));
        // Most rows of two pictures taken while a window settles are the same.
        if (std::memcmp(p, q, rowBytes) == 0)
            continue;
        // And most pixels of a row that changed: looked at one by one, unoptimised in CI's
        // build, they were a twentieth of a road test's processor time.
        constexpr int run = 32;
        for (int from = 0; from < first.width(); from += run) {
            const int to = std::min(from + run, first.width());
            if (std::memcmp(p + from, q + from, size_t(to - from) * sizeof(QRgb)) == 0)
                continue;
            for (int x = from; x < to; ++x) {
                if (std::abs(qRed(p[x]) - qRed(q[x])) > 16
                    || std::abs(qGreen(p[x]) - qGreen(q[x])) > 16
                    || std::abs(qBlue(p[x]) - qBlue(q[x])) > 16)
                    ++differing;
            }
        }
    }
    return double(differing) / (double(first.width()) * first.height());
}

// The window's pixels on the screen, as a person sees them.
inline QImage grabWindow(const ShownWindow &window)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, window.position.x(), window.position.y(), window.size.width(),
                     window.size.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

struct ReferenceComparison
{
    QImage shown;
    // Share of differing pixels; 1 without a reference.
    double share = 1.0;
    QString actualPath;
    QString referencePath;
    std::string describe() const
    {
        return ("compare " + actualPath + " with " + referencePath).toStdString();
    }
};

// The window once it looks like the picture (within 1% of its pixels); the last look after
// the given time otherwise.
inline QImage waitForLook(const ShownWindow &window, const QImage &look, int timeoutMs,
                          double within = 0.01)
{
    QImage shown;
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        QTest::qWait(250);
        shown = grabWindow(window);
    } while (differingShare(shown, look) >= within && elapsed.elapsed() < timeoutMs);
    return shown;
}

// Until two pictures of the window a moment apart agree and differ from `before` in more
// than the `least` share of their pixels.
inline QImage waitForChange(const ShownWindow &window, const QImage &before, double least = 0.01,
                            int timeoutMs = 30000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QImage last = grabWindow(window);
    while (elapsed.elapsed() < timeoutMs) {
        QTest::qWait(300);
        const QImage now = grabWindow(window);
        if (differingShare(now, before) > least && differingShare(now, last) < 0.0005)
            return now;
        last = now;
    }
    return {};
}

// The window once pictures of it taken a moment apart have agreed for `quietMs`: what it
// shows once a change that takes several frames (a dialog's fade, tiles drawn one by one) has
// ended. Null when it is still changing after the given time.
inline QImage waitForSteady(const ShownWindow &window, int quietMs = 600, int timeoutMs = 30000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QElapsedTimer quiet;
    quiet.start();
    QImage last = grabWindow(window);
    while (elapsed.elapsed() < timeoutMs) {
        QTest::qWait(200);
        QImage now = grabWindow(window);
        if (differingShare(now, last) >= 0.0005) {
            quiet.restart();
            last = std::move(now);
        } else if (quiet.elapsed() >= quietMs) {
            return now;
        }
    }
    return {};
}

// The window once a settled picture of it shows what `shows` looks for (a page drawn under
// its label, hits tinted); the last picture after the given time.
template<typename Shows>
QImage waitUntilShown(const ShownWindow &window, Shows shows, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        QImage now = grabWindow(window);
        if (shows(now)) {
            const QImage steady = waitForSteady(window, 400, 5000);
            if (!steady.isNull() && shows(steady))
                return steady;
        }
        if (deadline.hasExpired())
            return now;
        QTest::qWait(200);
    }
}

// The window once it looks like the committed reference `name` of the tests' data folder,
// the last look after the given time; without a reference (or while the references are
// rewritten), once it has settled.
inline QImage waitForReference(const ShownWindow &window, const QString &name,
                               int timeoutMs = 15000)
{
    const QImage reference(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/") + name);
    if (reference.isNull() || qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") == 1)
        return waitForSteady(window, 1000, timeoutMs);
    return waitForLook(window, reference.convertToFormat(QImage::Format_RGB32), timeoutMs);
}

// A picture against the committed reference `name` of the tests' data folder. The picture is
// kept beside the test executable as "corvantine-<name>" for a person to look at;
// QZ_UPDATE_REFERENCES=1 makes it the reference.
inline ReferenceComparison compareWithReference(const QImage &shown, const QString &name)
{
    ReferenceComparison result;
    result.shown = shown;
    result.referencePath = QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/") + name;
    result.actualPath = QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral("corvantine-") + name);
    shown.save(result.actualPath);
    if (qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") == 1)
        shown.save(result.referencePath);
    const QImage reference(result.referencePath);
    if (!reference.isNull())
        result.share = differingShare(shown, reference.convertToFormat(QImage::Format_RGB32));
    return result;
}

// The window against the committed reference `name` once it looks like it (or after the
// given time): a loaded machine may take seconds to draw what a click asked for.
inline ReferenceComparison compareWhenShown(const ShownWindow &window, const QString &name,
                                            int timeoutMs = 15000)
{
    return compareWithReference(waitForReference(window, name, timeoutMs), name);
}

// A part of the window against the committed reference `name` once that part looks like it
// (or after the given time): the rest of the window may still be drawing.
inline ReferenceComparison compareRegionWhenShown(const ShownWindow &window, const QRect &region,
                                                  const QString &name, int timeoutMs = 15000)
{
    const QImage reference(QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/") + name);
    QImage shown = grabWindow(window).copy(region);
    if (!reference.isNull() && qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") != 1) {
        const QImage wanted = reference.convertToFormat(QImage::Format_RGB32);
        // Not in time is the comparison's to report, with the pictures.
        [[maybe_unused]] const bool looks = windowtest::waitFor(
            [&] {
                shown = grabWindow(window).copy(region);
                return differingShare(shown, wanted) < 0.01;
            },
            timeoutMs);
    }
    return compareWithReference(shown, name);
}

} // namespace windowtest
