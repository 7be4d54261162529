#include "mupdf/mupdf-engine.h"

#include "worker-log.h"

#include "pestd/assert.h"
#include "shared/log.h"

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

void setCallbacks(fz_context *ctx)
{
    fz_set_error_callback(ctx, engineError, nullptr);
    fz_set_warning_callback(ctx, engineWarning, nullptr);
}

// The context a thread makes for itself: kept while the thread runs (the documents opened in
// it keep their own references). Plain thread-local values (no destructor of their own)
// stay readable while the thread's other thread-local objects are destroyed, so engine calls
// made then (static objects destroyed on the main thread at exit) see that the thread's
// context is gone and take a new one, which is left to the end of the process.
thread_local std::shared_ptr<Context> *t_context = nullptr;
thread_local bool t_contextDropped = false;

struct ThreadContextRelease
{
    ~ThreadContextRelease()
    {
        std::shared_ptr<Context> *own = t_context;
        t_context = nullptr;
        t_contextDropped = true;
        delete own;
    }
};

} // namespace

std::shared_ptr<Context> Context::make()
{
    static const fz_alloc_context allocator = {nullptr, engineMalloc, engineRealloc, engineFree};
    // No locks: nothing of this context is shared with another, and only the thread holding
    // use() calls the engine in it.
    fz_context *made = fz_new_context(&allocator, nullptr, MaxStoreSize);
    if (!made)
        return nullptr;
    setCallbacks(made);
    return std::shared_ptr<Context>(new Context(made));
}

Context::~Context()
{
    fz_drop_context(m_engine);
}

const std::shared_ptr<Context> &threadContext()
{
    if (std::shared_ptr<Context> *own = t_context)
        return *own;
    std::shared_ptr<Context> made = Context::make();
    PESTD_ASSERT(made);
    t_context = new std::shared_ptr<Context>(std::move(made));
    if (!t_contextDropped) {
        // Constructed here, after t_context is set, on this thread's first call only.
        static thread_local ThreadContextRelease release;
        (void)release;
    }
    return *t_context;
}

std::size_t allocatedBytes()
{
    return s_allocated.load(std::memory_order_relaxed);
}

} // namespace pdfengine
