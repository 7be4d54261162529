#include "mupdf/pagerun-budget.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace pdfengine {

namespace {

std::mutex s_limitsMutex;
PageRunLimits s_limits;

thread_local const std::atomic<bool> *t_interrupt = nullptr;
thread_local bool t_lastExceeded = false;

// How often the watcher looks: the delay between a quit and the end of a run.
constexpr std::chrono::milliseconds WatchInterval(5);

} // namespace

PageRunLimits pageRunLimits()
{
    std::lock_guard lock(s_limitsMutex);
    return s_limits;
}

void setPageRunLimits(const PageRunLimits &limits)
{
    std::lock_guard lock(s_limitsMutex);
    s_limits = limits;
}

// Sleeps while no run is going on.
class PageRunWatcher
{
public:
    static PageRunWatcher &instance()
    {
        static PageRunWatcher watcher;
        return watcher;
    }

    void add(PageRun *run)
    {
        std::lock_guard lock(m_mutex);
        m_runs.push_back(run);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { watch(); });
        m_wake.notify_one();
    }

    int count()
    {
        std::lock_guard lock(m_mutex);
        return int(m_runs.size());
    }

    void remove(PageRun *run)
    {
        std::lock_guard lock(m_mutex);
        m_runs.erase(std::remove(m_runs.begin(), m_runs.end(), run), m_runs.end());
    }

private:
    ~PageRunWatcher()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (m_runs.empty()) {
                m_wake.wait(lock);
                continue;
            }
            m_wake.wait_for(lock, WatchInterval);
            const auto now = std::chrono::steady_clock::now();
            for (PageRun *run : m_runs)
                check(*run, now);
        }
    }

    // The cookie's fields are the engine's way of talking across threads: plain ints that
    // the interpreter reads and counts between operators.
    static void check(PageRun &run, std::chrono::steady_clock::time_point now)
    {
        volatile fz_cookie *cookie = &run.m_cookie;
        if (cookie->abort)
            return;
        if (run.m_interrupt && run.m_interrupt->load(std::memory_order_relaxed)) {
            cookie->abort = 1;
            return;
        }
        const std::int64_t operators
            = std::int64_t(cookie->progress) + run.m_calls.load(std::memory_order_relaxed);
        if (now >= run.m_deadline || operators >= run.m_operators) {
            run.m_exceeded.store(true);
            cookie->abort = 1;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<PageRun *> m_runs;
    std::thread m_thread;
    bool m_stop = false;
};

int activePageRuns()
{
    return PageRunWatcher::instance().count();
}

bool lastPageRunExceeded()
{
    return t_lastExceeded;
}

PageRunInterruptScope::PageRunInterruptScope(const std::atomic<bool> *interrupt)
    : m_previous(t_interrupt)
{
    t_interrupt = interrupt;
    t_lastExceeded = false;
}

PageRunInterruptScope::~PageRunInterruptScope()
{
    t_interrupt = m_previous;
}

PageRun::PageRun(const std::atomic<bool> *interrupt)
    : m_interrupt(interrupt ? interrupt : t_interrupt)
{
    const PageRunLimits limits = pageRunLimits();
    m_deadline = std::chrono::steady_clock::now() + limits.time;
    m_operators = limits.operators;
    PageRunWatcher::instance().add(this);
}

PageRun::~PageRun()
{
    PageRunWatcher::instance().remove(this);
    t_lastExceeded = m_exceeded.load();
}

} // namespace pdfengine
