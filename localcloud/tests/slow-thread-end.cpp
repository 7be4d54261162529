// Preloaded into the local cloud by a test: every thread of the process takes a while longer
// to end once its work is done, as one that a busy machine left unscheduled just after its
// QThread's wait() let the waiter go. Qt lets go of a thread's data only in the pthread's own
// end, through a key that its library deletes when the process exits. A thread still ending
// when that key goes is said on standard error and let end at once; once it is gone, a
// sanitizer build's leak check names the data it left, and the process ends with status 3 if
// that check does not end it first.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds SlowEnd {1500};

// Never destroyed: the process's exit uses them after the static objects' end.
std::mutex &g_lock = *new std::mutex;
std::condition_variable &g_exitBegun = *new std::condition_variable;
bool g_exiting = false;

// The kernel's ids of the threads that are held, or that were let go at the exit; a thread is
// gone once its id no longer names one of the process's threads.
constexpr int MostHeld = 256;
std::atomic<pid_t> g_held[MostHeld] {};

bool isGone(pid_t thread)
{
    return syscall(SYS_tgkill, getpid(), thread, 0) != 0 && errno == ESRCH;
}

struct Start
{
    void *(*routine)(void *);
    void *argument;
};

void *slowlyEnding(void *raw)
{
    const Start start = *static_cast<const Start *>(raw);
    delete static_cast<const Start *>(raw);
    void *const result = start.routine(start.argument);
    const pid_t self = pid_t(syscall(SYS_gettid));
    std::atomic<pid_t> *place = nullptr;
    for (std::atomic<pid_t> &held : g_held) {
        pid_t none = 0;
        if (held.compare_exchange_strong(none, self)) {
            place = &held;
            break;
        }
    }
    std::unique_lock<std::mutex> locked(g_lock);
    // Once the exit has let it go, its place stays taken: the exit waits for it to be gone.
    if (!g_exitBegun.wait_for(locked, SlowEnd, [] { return g_exiting; }) && place)
        place->store(0);
    return result;
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*routine)(void *), void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    auto *start = new Start {routine, argument};
    const int made = real(thread, attributes, &slowlyEnding, start);
    if (made != 0)
        delete start;
    return made;
}

extern "C" int pthread_key_delete(pthread_key_t key)
{
    using Delete = int (*)(pthread_key_t);
    static const auto real = reinterpret_cast<Delete>(dlsym(RTLD_NEXT, "pthread_key_delete"));
    const int deleted = real(key);
    // Other libraries delete keys of their own before it.
    Dl_info caller {};
    if (dladdr(__builtin_return_address(0), &caller) == 0 || !caller.dli_fname
        || !std::strstr(caller.dli_fname, "libQt6Core"))
        return deleted;
    {
        const std::lock_guard<std::mutex> locked(g_lock);
        g_exiting = true;
    }
    g_exitBegun.notify_all();
    int late = 0;
    for (const std::atomic<pid_t> &held : g_held)
        late += held.load() != 0;
    if (late == 0)
        return deleted;
    std::fprintf(stderr, "slow-thread-end: %d threads were still ending at the exit\n", late);
    // Until they are gone, which the process's own end would have cut short.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (const std::atomic<pid_t> &held : g_held) {
        while (held.load() != 0 && !isGone(held.load())
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A sanitizer build's leak check, as at the end, names what they left; it ends the
    // process when it finds any.
    using Check = void (*)();
    if (const auto check = reinterpret_cast<Check>(dlsym(RTLD_DEFAULT, "__lsan_do_leak_check")))
        check();
    std::fflush(stderr);
    _exit(3);
}
