#include "mupdf/pagerun-budget.h"

#include "mupdf/mupdf-engine.h"
#include "worker-log.h"

#include "shared/log.h"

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
thread_local PageRun *t_run = nullptr;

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

    // Only a watcher asleep with nothing to watch is woken: one already watching looks at
    // the new run within its interval anyway. Woken for every run, it took a core from a
    // worker for each page that four workers drew, a few thousand times a second.
    void add(PageRun *run)
    {
        std::lock_guard lock(m_mutex);
        const bool idle = m_runs.empty();
        m_runs.push_back(run);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { watch(); });
        if (idle)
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

bool pageRunInterrupted()
{
    return t_interrupt && t_interrupt->load(std::memory_order_relaxed);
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
    : m_previous(t_run), m_interrupt(interrupt ? interrupt : t_interrupt)
{
    const PageRunLimits limits = pageRunLimits();
    m_deadline = std::chrono::steady_clock::now() + limits.time;
    m_operators = limits.operators;
    PageRunWatcher::instance().add(this);
    t_run = this;
}

PageRun::~PageRun()
{
    t_run = m_previous;
    PageRunWatcher::instance().remove(this);
    t_lastExceeded = m_exceeded.load();
    if (m_heldPictures.count > 0)
        LOG_WARNING(lcPdfium, "Left out {} pictures whose headers claim more than {} samples",
                    m_heldPictures.count, MaxJpxSamples);
    if (m_heldPictures.images) {
        HeldPictures *held = &m_heldPictures;
        guarded([held](fz_context *ctx) { releaseHeldPictures(ctx, held); });
    }
}

void PageRun::holdBackPictures(fz_context *ctx, pdf_page *page)
{
    holdBackOversizedPictures(ctx, page, &m_heldPictures, &m_cookie.abort);
}

PageRun *PageRun::current()
{
    return t_run;
}

} // namespace pdfengine

// The engine's interpreter opens every content stream it runs (a page's, a form's, a pattern
// cell's, an appearance's) through pdf_open_contents_stream; the link maps its calls here
// (--wrap). While a run goes on on the thread, the stream comes back behind a filter that
// looks at the run's cookie each time the interpreter asks for more of it, some kilobytes
// at a time, and ends the run with an engine error once the cookie says so.

namespace {

struct WatchedStream
{
    fz_stream *content;
    const volatile int *stop;
};

int nextWatched(fz_context *ctx, fz_stream *stream, std::size_t max)
{
    auto *state = static_cast<WatchedStream *>(stream->state);
    if (*state->stop)
        fz_throw(ctx, FZ_ERROR_ABORT, "page run stopped");
    const std::size_t available = fz_available(ctx, state->content, max);
    if (available == 0)
        return EOF;
    // Handed on in place: the content's buffer is not touched until the next call.
    stream->rp = state->content->rp;
    stream->wp = state->content->rp + available;
    state->content->rp += available;
    stream->pos += static_cast<int64_t>(available);
    return *stream->rp++;
}

void dropWatched(fz_context *ctx, void *state)
{
    auto *watched = static_cast<WatchedStream *>(state);
    fz_drop_stream(ctx, watched->content);
    fz_free(ctx, watched);
}

} // namespace

extern "C" fz_stream *__real_pdf_open_contents_stream(fz_context *ctx, pdf_document *document,
                                                      pdf_obj *contents);

extern "C" fz_stream *__wrap_pdf_open_contents_stream(fz_context *ctx, pdf_document *document,
                                                      pdf_obj *contents)
{
    fz_stream *content = __real_pdf_open_contents_stream(ctx, document, contents);
    pdfengine::PageRun *run = pdfengine::PageRun::current();
    if (!run)
        return content;
    WatchedStream *state = nullptr;
    fz_var(state);
    fz_try(ctx)
    {
        state = fz_malloc_struct(ctx, WatchedStream);
    }
    fz_catch(ctx)
    {
        fz_drop_stream(ctx, content);
        fz_rethrow(ctx);
    }
    state->content = content;
    state->stop = &run->cookie()->abort;
    // Drops the state, and the content with it, when it fails.
    return fz_new_stream(ctx, state, nextWatched, dropWatched);
}
