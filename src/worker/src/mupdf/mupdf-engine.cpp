#include "mupdf/mupdf-engine.h"

#include "worker-log.h"

#include "pestd/assert.h"
#include "shared/log.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pdfengine {
namespace {

// Every block carries its capacity in front, so that frees and reallocations can keep the
// total. Sixteen bytes keep the block aligned as malloc aligns it.
struct alignas(16) BlockHeader
{
    std::size_t capacity;
};
static_assert(sizeof(BlockHeader) == 16);

std::atomic<std::size_t> s_allocated {0};

// Several threads allocate at once (each through its own context), so the room is taken
// with one compare-and-swap: two of them cannot both pass the limit on the same bytes.
// released: what a reallocation gives back once it succeeds, counted as free meanwhile.
bool reserve(std::size_t size, std::size_t released)
{
    if (size > MaxSingleAllocation)
        return false;
    std::size_t now = s_allocated.load(std::memory_order_relaxed);
    do {
        if (now - released + size > MaxTotalAllocation)
            return false;
    } while (!s_allocated.compare_exchange_weak(now, now + size, std::memory_order_relaxed));
    return true;
}

void unreserve(std::size_t size)
{
    s_allocated.fetch_sub(size, std::memory_order_relaxed);
}

void *engineMalloc(void *, std::size_t size)
{
    if (!reserve(size, 0))
        return nullptr;
    auto *header = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) {
        unreserve(size);
        return nullptr;
    }
    header->capacity = size;
    return header + 1;
}

void engineFree(void *, void *block)
{
    if (!block)
        return;
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    unreserve(header->capacity);
    std::free(header);
}

void *resizeBlock(BlockHeader *header, std::size_t capacity)
{
    const std::size_t old = header->capacity;
    if (!reserve(capacity, old))
        return nullptr;
    auto *moved = static_cast<BlockHeader *>(std::realloc(header, sizeof(BlockHeader) + capacity));
    if (!moved) {
        unreserve(capacity);
        return nullptr;
    }
    moved->capacity = capacity;
    unreserve(old);
    return moved + 1;
}

// The engine grows some arrays by a fixed number of items at a time (the glyphs of a text
// run among them), which makes a long run cost time quadratic in its length wherever
// realloc copies: a growing block therefore gets half as much again as room, and a later
// growth within that room keeps the block where it is.
void *engineRealloc(void *user, void *block, std::size_t size)
{
    if (!block)
        return engineMalloc(user, size);
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    const std::size_t capacity = header->capacity;
    if (size <= capacity && size >= capacity / 2)
        return block;
    if (size > capacity) {
        const std::size_t roomy = capacity + capacity / 2;
        if (roomy > size && roomy <= MaxSingleAllocation) {
            if (void *grown = resizeBlock(header, roomy))
                return grown;
        }
    }
    return resizeBlock(header, size);
}

// The engine's errors name what it could not read (an object, a stream, a font) and help
// to tell why a file does not open; they stay at debug level. Its warnings are left out: the
// content-stream ones quote what they did not understand, which may be a page's text. Called
// inside the engine: nothing may escape.
void engineError(void *, const char *message) noexcept
{
    try {
        LOG_DEBUG(lcPdfium, "engine: {}", message);
    } catch (...) { }
}

void engineWarning(void *, const char *) noexcept { }

// A lock for the engine's own critical sections. They are short (a reference count, a
// glyph cache look-up, one malloc) and very frequent: a text page takes the allocation lock
// some 14,000 times and the glyph cache lock 2,500 times. Several workers rendering at once
// meet on them all the time, and a thread that slept in the kernel at every meeting
// (std::mutex) left four workers drawing text pages together hardly faster than one. So a
// waiter spins a little first, which mostly finds the lock free again, and only then
// sleeps; the holder wakes sleepers only when there are any.
class EngineLock
{
public:
    void lock() noexcept
    {
        for (int spin = 0; spin < SpinLimit; ++spin) {
            int expected = Free;
            if (m_state.load(std::memory_order_relaxed) == Free
                && m_state.compare_exchange_weak(expected, Held, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
                return;
            pause();
        }
        // Marked as awaited from here on, also when taken: the holder cannot know whether
        // another sleeper came meanwhile.
        while (m_state.exchange(Awaited, std::memory_order_acquire) != Free)
            m_state.wait(Awaited, std::memory_order_relaxed);
    }

    void unlock() noexcept
    {
        if (m_state.exchange(Free, std::memory_order_release) == Awaited)
            m_state.notify_one();
    }

private:
    enum : int { Free, Held, Awaited };
    static constexpr int SpinLimit = 200;

    static void pause() noexcept
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    std::atomic<int> m_state {Free};
};

// The engine's own shared state (its allocator's bookkeeping, the font library, the glyph
// cache) is guarded by these, through the callbacks it calls around each use; everything else
// it keeps per context or per document. Never taken by our code, so only the engine's rule
// for their order applies (never lock n while holding any lock up to n).
std::array<EngineLock, FZ_LOCK_MAX> s_engineLocks;

void lockEngine(void *, int lock)
{
    s_engineLocks[std::size_t(lock)].lock();
}

void unlockEngine(void *, int lock)
{
    s_engineLocks[std::size_t(lock)].unlock();
}

void setCallbacks(fz_context *ctx)
{
    fz_set_error_callback(ctx, engineError, nullptr);
    fz_set_warning_callback(ctx, engineWarning, nullptr);
}

// The context every thread's own is cloned from; it shares its store, fonts and allocator
// with them. It lives as long as the process and is itself never used for work.
fz_context *baseContext()
{
    static fz_context *const base = [] {
        static const fz_alloc_context allocator
            = {nullptr, engineMalloc, engineRealloc, engineFree};
        static const fz_locks_context locks = {nullptr, lockEngine, unlockEngine};
        fz_context *made = fz_new_context(&allocator, &locks, FZ_STORE_DEFAULT);
        PESTD_ASSERT(made);
        setCallbacks(made);
        return made;
    }();
    return base;
}

// A thread's context: made on its first engine call, dropped when the thread ends. Plain
// thread-local values (no destructor of their own) stay readable while the thread's other
// thread-local objects are destroyed, so engine calls made then (a cache dropping its
// document at the thread's end, static objects destroyed on the main thread at exit) see
// that the context is gone and take a new one, which is left to the end of the process.
thread_local fz_context *t_context = nullptr;
thread_local bool t_contextDropped = false;

struct ThreadContextRelease
{
    ~ThreadContextRelease()
    {
        fz_drop_context(t_context);
        t_context = nullptr;
        t_contextDropped = true;
    }
};

} // namespace

fz_context *context()
{
    if (fz_context *own = t_context)
        return own;
    fz_context *made = fz_clone_context(baseContext());
    PESTD_ASSERT(made);
    setCallbacks(made);
    t_context = made;
    if (!t_contextDropped) {
        // Constructed here, after t_context is set, on this thread's first call only.
        static thread_local ThreadContextRelease release;
        (void)release;
    }
    return made;
}

std::size_t allocatedBytes()
{
    return s_allocated.load(std::memory_order_relaxed);
}

} // namespace pdfengine
