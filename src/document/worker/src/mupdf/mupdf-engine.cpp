#include "mupdf/mupdf-engine.h"

#include "worker-log.h"

#include "pestd/assert.h"
#include "shared/log.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace pdfengine {
namespace {

// Every block carries its capacity in front, so that frees and reallocations can keep the
// total. Sixteen bytes keep the block aligned as malloc aligns it.
struct alignas(16) BlockHeader
{
    std::size_t capacity;
};
static_assert(sizeof(BlockHeader) == 16);

// Four workers allocating at once made the one shared count a cache line they took turns to
// own: its compare-and-swap was a few percent of every page. Each thread therefore takes room
// from the shared bound a slice at a time and keeps the part it has not used for its next
// allocations, and keeps its own count of what it holds, which only it writes. The bound is
// on the slices, so what all threads hold together stays within it; a thread near the bound
// takes only what it needs.
constexpr std::size_t RoomSlice = std::size_t(1) << 20;

// The bytes of slices taken from the bound, by all threads together.
std::atomic<std::size_t> s_taken {0};

// One thread's part. Plain values without a destructor of their own, so that they stay usable
// while the thread's other thread-local objects (its context among them) are destroyed.
struct ThreadRoom
{
    // Taken and not yet used by this thread.
    std::size_t room = 0;
    // What this thread's allocations less its frees came to; a block may be freed by another
    // thread than the one that allocated it, so the sum over the threads is what counts.
    std::atomic<std::int64_t> held {0};
    bool counted = false;
    bool retired = false;
};
thread_local ThreadRoom t_room;

// The threads whose counts are read together, and what the ended ones held.
struct RoomRegistry
{
    std::mutex mutex;
    std::vector<ThreadRoom *> threads;
    std::int64_t ended = 0;
};

RoomRegistry &roomRegistry()
{
    // Never destroyed: threads may end after the static objects are gone.
    static RoomRegistry *const registry = new RoomRegistry;
    return *registry;
}

// At a thread's end its room goes back to the bound and its count to the ended threads';
// what the thread does after that goes straight to the shared values.
struct ThreadRoomRelease
{
    ~ThreadRoomRelease()
    {
        RoomRegistry &registry = roomRegistry();
        const std::lock_guard lock(registry.mutex);
        std::erase(registry.threads, &t_room);
        registry.ended += t_room.held.load(std::memory_order_relaxed);
        t_room.held.store(0, std::memory_order_relaxed);
        s_taken.fetch_sub(t_room.room, std::memory_order_relaxed);
        t_room.room = 0;
        t_room.retired = true;
    }
};

// The thread's part while it may keep one, null once it has ended.
ThreadRoom *threadRoom()
{
    ThreadRoom &own = t_room;
    if (own.retired)
        return nullptr;
    if (!own.counted) {
        own.counted = true;
        static thread_local ThreadRoomRelease release;
        RoomRegistry &registry = roomRegistry();
        const std::lock_guard lock(registry.mutex);
        registry.threads.push_back(&own);
    }
    return &own;
}

void count(ThreadRoom *own, std::int64_t change)
{
    if (own) {
        own->held.store(own->held.load(std::memory_order_relaxed) + change,
                        std::memory_order_relaxed);
        return;
    }
    RoomRegistry &registry = roomRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.ended += change;
}

// Takes `need` bytes of the bound, or fails where that would pass it. released: what a
// reallocation gives back once it succeeds, counted as free meanwhile.
bool take(std::size_t need, std::size_t released)
{
    std::size_t now = s_taken.load(std::memory_order_relaxed);
    do {
        if (now + need > MaxTotalAllocation + released)
            return false;
    } while (!s_taken.compare_exchange_weak(now, now + need, std::memory_order_relaxed));
    return true;
}

// Several threads allocate at once (each through its own context), so the bound's room is
// taken with one compare-and-swap: two of them cannot both pass the limit on the same bytes.
bool reserve(std::size_t size, std::size_t released)
{
    if (size > MaxSingleAllocation)
        return false;
    ThreadRoom *own = threadRoom();
    if (!own) {
        if (!take(size, released))
            return false;
    } else if (own->room >= size) {
        own->room -= size;
    } else {
        const std::size_t lacking = size - own->room;
        if (take(lacking + RoomSlice, released))
            own->room += RoomSlice;
        else if (!take(lacking, released))
            return false;
        own->room = own->room + lacking - size;
    }
    count(own, static_cast<std::int64_t>(size));
    return true;
}

void unreserve(std::size_t size)
{
    ThreadRoom *own = threadRoom();
    count(own, -static_cast<std::int64_t>(size));
    if (!own) {
        s_taken.fetch_sub(size, std::memory_order_relaxed);
        return;
    }
    own->room += size;
    // A thread that freed much gives the bound back all but a slice.
    if (own->room > 2 * RoomSlice) {
        s_taken.fetch_sub(own->room - RoomSlice, std::memory_order_relaxed);
        own->room = RoomSlice;
    }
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
    RoomRegistry &registry = roomRegistry();
    const std::lock_guard lock(registry.mutex);
    std::int64_t held = registry.ended;
    for (const ThreadRoom *room : registry.threads)
        held += room->held.load(std::memory_order_relaxed);
    return static_cast<std::size_t>(held);
}

} // namespace pdfengine
