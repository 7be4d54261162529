#include "pdfiumwrapper/mupdf-engine.h"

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

bool mayAllocate(std::size_t size, std::size_t released)
{
    if (size > MaxSingleAllocation)
        return false;
    return s_allocated.load(std::memory_order_relaxed) - released + size <= MaxTotalAllocation;
}

void *engineMalloc(void *, std::size_t size)
{
    if (!mayAllocate(size, 0))
        return nullptr;
    auto *header = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + size));
    if (!header)
        return nullptr;
    header->capacity = size;
    s_allocated.fetch_add(size, std::memory_order_relaxed);
    return header + 1;
}

void engineFree(void *, void *block)
{
    if (!block)
        return;
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    s_allocated.fetch_sub(header->capacity, std::memory_order_relaxed);
    std::free(header);
}

void *resizeBlock(BlockHeader *header, std::size_t capacity)
{
    const std::size_t old = header->capacity;
    if (!mayAllocate(capacity, old))
        return nullptr;
    auto *moved = static_cast<BlockHeader *>(std::realloc(header, sizeof(BlockHeader) + capacity));
    if (!moved)
        return nullptr;
    moved->capacity = capacity;
    s_allocated.fetch_add(capacity, std::memory_order_relaxed);
    s_allocated.fetch_sub(old, std::memory_order_relaxed);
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

fz_context *makeContext()
{
    static const fz_alloc_context allocator = {nullptr, engineMalloc, engineRealloc, engineFree};
    fz_context *ctx = fz_new_context(&allocator, nullptr, FZ_STORE_DEFAULT);
    PESTD_ASSERT(ctx);
    fz_set_error_callback(ctx, engineError, nullptr);
    fz_set_warning_callback(ctx, engineWarning, nullptr);
    return ctx;
}

} // namespace

fz_context *context()
{
    // The context lives as long as the process, like the wrapper that serialises its use.
    static fz_context *const ctx = makeContext();
    return ctx;
}

std::size_t allocatedBytes()
{
    return s_allocated.load(std::memory_order_relaxed);
}

} // namespace pdfengine
