#include "pdfiumwrapper/mupdf-engine.h"

#include "worker-log.h"

#include "pestd/assert.h"
#include "shared/log.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace pdfengine {
namespace {

// Every block carries its size in front, so that frees and reallocations can keep the total.
// Sixteen bytes keep the block aligned as malloc aligns it.
struct alignas(16) BlockHeader
{
    std::size_t size;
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
    header->size = size;
    s_allocated.fetch_add(size, std::memory_order_relaxed);
    return header + 1;
}

void engineFree(void *, void *block)
{
    if (!block)
        return;
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    s_allocated.fetch_sub(header->size, std::memory_order_relaxed);
    std::free(header);
}

void *engineRealloc(void *user, void *block, std::size_t size)
{
    if (!block)
        return engineMalloc(user, size);
    BlockHeader *header = static_cast<BlockHeader *>(block) - 1;
    const std::size_t old = header->size;
    if (!mayAllocate(size, old))
        return nullptr;
    auto *grown = static_cast<BlockHeader *>(std::realloc(header, sizeof(BlockHeader) + size));
    if (!grown)
        return nullptr;
    grown->size = size;
    s_allocated.fetch_add(size, std::memory_order_relaxed);
    s_allocated.fetch_sub(old, std::memory_order_relaxed);
    return grown + 1;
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
