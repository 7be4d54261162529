#include "testsupport/helper-process.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qztest {

namespace {

// The watcher reads 32-bit process group ids from a pipe whose only writers are this process
// and, until they execute their programs, the helpers it forks: a positive id registers a
// group, a negative one drops it. Writes of four bytes to a pipe are atomic. The end of the
// pipe, which comes only when every writer is gone, means the test's process has ended.
constexpr int kMaxGroups = 1024;
int g_watcherPipe = -1;

// Runs in the forked watcher, which has the one thread that called fork: only calls that are
// safe after fork in a process of many threads (no allocation, no locks).
[[noreturn]] void watchGroups(int readEnd, int writeEnd, int highestFd)
{
    // Out of the test's session: CTest's time-out kills the test's process group, and the
    // watcher must outlive the test to do its work.
    ::setsid();
    ::close(writeEnd);
    // Nothing of the test's stays open here: neither its output, which CTest waits on, nor
    // the pipes of its other children, whose ends they would then never see.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    ::dup2(readEnd, 3);
    if (::syscall(SYS_close_range, 4u, ~0u, 0u) != 0) {
        for (int fd = 4; fd <= highestFd; ++fd)
            ::close(fd);
    }
    pid_t groups[kMaxGroups];
    int count = 0;
    for (;;) {
        std::int32_t message = 0;
        const ssize_t got = ::read(3, &message, sizeof message);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != static_cast<ssize_t>(sizeof message))
            break;
        if (message > 0) {
            if (count < kMaxGroups)
                groups[count++] = message;
        } else {
            for (int i = 0; i < count; ++i) {
                if (groups[i] == -message) {
                    groups[i] = groups[--count];
                    break;
                }
            }
        }
    }
    for (int i = 0; i < count; ++i)
        ::kill(-groups[i], SIGKILL);
    ::_exit(0);
}

void startWatcher()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        std::perror("tieToTest: pipe2");
        return;
    }
    rlimit files {};
    const int highestFd = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < INT_MAX
        ? static_cast<int>(files.rlim_cur)
        : 65536;
    const pid_t watcher = ::fork();
    if (watcher == 0)
        watchGroups(ends[0], ends[1], highestFd);
    ::close(ends[0]);
    if (watcher < 0) {
        std::perror("tieToTest: fork");
        ::close(ends[1]);
        return;
    }
    g_watcherPipe = ends[1];
}

int watcherPipe()
{
    static std::once_flag started;
    std::call_once(started, startWatcher);
    return g_watcherPipe;
}

void tellWatcher(std::int32_t message)
{
    const int pipe = watcherPipe();
    if (pipe >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(pipe, &message, sizeof message);
    }
}

// Forwarded output goes to files here, removed when the test's process exits normally. A
// test that points TMPDIR at a folder of its own and removes it takes the folder with it,
// and a later test of the same process needs a new one: the helper's program would not
// start with its output going nowhere.
QString outputFilePath()
{
    static std::mutex lock;
    static std::unique_ptr<QTemporaryDir> folder;
    static int next = 0;
    const std::lock_guard<std::mutex> held(lock);
    if (!folder || !QFileInfo(folder->path()).isDir())
        folder = std::make_unique<QTemporaryDir>();
    return folder->filePath(QStringLiteral("helper-%1.log").arg(next++));
}

struct TiedHelper
{
    qint64 pid = 0;
    QString outputPath;
    qint64 copied = 0;

    // What the helper wrote since the last copy, as it wrote it.
    void copyOutput()
    {
        if (outputPath.isEmpty())
            return;
        QFile file(outputPath);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(copied))
            return;
        const QByteArray text = file.readAll();
        copied += text.size();
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
        std::fflush(stderr);
    }

    void ended()
    {
        if (pid > 0) {
            // What the helper started and left behind goes with it. The group id cannot be
            // another's yet: the helper was reaped just now.
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
            tellWatcher(-static_cast<std::int32_t>(pid));
            pid = 0;
        }
        copyOutput();
    }
};

} // namespace

void tieToTest(QProcess &process)
{
    const int pipe = watcherPipe();
    auto helper = std::make_shared<TiedHelper>();

    const QProcess::ProcessChannelMode mode = process.processChannelMode();
    const bool output
        = mode == QProcess::ForwardedChannels || mode == QProcess::ForwardedOutputChannel;
    const bool error
        = mode == QProcess::ForwardedChannels || mode == QProcess::ForwardedErrorChannel;
    if (output || error) {
        helper->outputPath = outputFilePath();
        process.setProcessChannelMode(QProcess::SeparateChannels);
        if (output)
            process.setStandardOutputFile(helper->outputPath, QIODevice::Append);
        if (error)
            process.setStandardErrorFile(helper->outputPath, QIODevice::Append);
    }

    // The kernel's signal follows the thread that forks, which only the main one outlives.
    const bool mainThread = ::getpid() == static_cast<pid_t>(::syscall(SYS_gettid));
    const pid_t parent = ::getpid();
    // One plain function, calling no other: the sanitizers' bookkeeping of a call is not
    // safe in a child that shares the parent's memory until it executes its program.
    process.setChildProcessModifier([pipe, mainThread, parent] {
        // A parent that died before the request sends nothing: the helper then belongs to
        // another process already, and must not go on to run its program. A kernel that
        // refuses the request leaves the helper to the watcher alone.
        if (mainThread && ::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && ::getppid() != parent)
            ::_exit(127);
        ::setsid();
        // Before the program runs, while this copy of the pipe keeps the watcher from
        // seeing its end: a test that dies at once still has this helper killed.
        const std::int32_t self = ::getpid();
        if (pipe >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(pipe, &self, sizeof self);
        }
    });
    QObject::connect(&process, &QProcess::started, &process,
                     [helper, &process] { helper->pid = process.processId(); });
    QObject::connect(&process, &QProcess::finished, &process, [helper] { helper->ended(); });
    // A helper whose program could not be started registered itself and has no process id
    // to drop: the watcher kills a group that is gone, as it does for one that ended.
    QObject::connect(&process, &QProcess::errorOccurred, &process,
                     [helper](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart)
                             helper->copyOutput();
                     });
    QObject::connect(&process, &QObject::destroyed, [helper] { helper->ended(); });
}

} // namespace qztest
