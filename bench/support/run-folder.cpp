#include "run-folder.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace benchsupport {

namespace {

namespace fs = std::filesystem;

constexpr const char *kPrefix = "qz-bench-";
constexpr const char *kLock = "lock";

// The lock is on the open file, which the benchmark and its watchdog share from the fork: it
// ends when both have ended, and never with a program the benchmark starts (close on exec).
int lockRunFolder(const fs::path &folder)
{
    const int fd = ::open((folder / kLock).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Folders of runs whose benchmark and watchdog are both gone. A folder without its lock file
// yet is one being made now; one of another user is not this run's to judge.
void removeAbandoned(const fs::path &parent)
{
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(parent, error)) {
        const fs::path folder = entry.path();
        struct stat info
        { };
        if (folder.filename().string().rfind(kPrefix, 0) != 0 || ::lstat(folder.c_str(), &info) != 0
            || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        const int fd = ::open((folder / kLock).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
        ::close(fd);
    }
}

[[noreturn]] void watch(int readEnd, int lock, const fs::path &folder)
{
    // Out of the benchmark's session and process group: Ctrl-C and a kill of the group end
    // the benchmark, and the watchdog must stay to remove what it leaves.
    ::setsid();
    // Nothing of the benchmark's stays open here, its output least of all: a pipe from it into
    // another program would not end until the watchdog did.
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd)
        ::dup2(null, fd);
    ::dup2(readEnd, 3);
    ::dup2(lock, 4);
    if (::syscall(SYS_close_range, 5u, ~0u, 0u) != 0) {
        for (int fd = 5; fd < 65536; ++fd)
            ::close(fd);
    }
    for (;;) {
        char byte;
        const ssize_t got = ::read(3, &byte, 1);
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
    }
    // The benchmark's helpers end as it ends (SIGTERM from the kernel, SIGKILL from their
    // watcher) and may still write for a moment: what they add after one pass goes in the
    // next.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code error;
    while (fs::exists(folder, error) && std::chrono::steady_clock::now() < deadline) {
        fs::remove_all(folder, error);
        if (error)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::_exit(0);
}

} // namespace

void useRunFolder()
{
    const char *given = std::getenv("TMPDIR");
    const fs::path parent = given && *given ? fs::path(given) : fs::path("/tmp");
    removeAbandoned(parent);

    // Made under a name that another run's sweep passes over, and given its final name once
    // locked: a sweep must never find the lock file before its lock.
    const std::string name = kPrefix + std::to_string(::getpid()) + "-XXXXXX";
    std::string making = (parent / ("." + name)).string();
    if (!::mkdtemp(making.data())) {
        std::perror("bench: no folder of the run's own");
        return;
    }
    const fs::path folder = parent / fs::path(making).filename().string().substr(1);
    const int lock = lockRunFolder(making);
    int ends[2];
    if (lock < 0 || ::rename(making.c_str(), folder.c_str()) != 0
        || ::pipe2(ends, O_CLOEXEC) != 0) {
        std::perror("bench: no watchdog for the run's folder");
        if (lock >= 0)
            ::close(lock);
        std::error_code ignored;
        fs::remove_all(making, ignored);
        fs::remove_all(folder, ignored);
        return;
    }
    const pid_t watchdog = ::fork();
    if (watchdog == 0)
        watch(ends[0], lock, folder);
    ::close(ends[0]);
    // The write end stays open, unused, until this process ends. Without the watchdog the
    // folder still goes, at the next start after this run.
    if (watchdog < 0) {
        std::perror("bench: no watchdog for the run's folder");
        ::close(ends[1]);
    }
    ::setenv("TMPDIR", folder.c_str(), 1);
}

} // namespace benchsupport
