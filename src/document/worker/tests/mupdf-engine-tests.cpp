#include "mupdf/mupdf-engine.h"
#include "pdfiumwrapper/pdfiumwrapper.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

// The engine's allocator: what it keeps of the process's memory, and how it serves the engine's
// habit of growing arrays a few items at a time.

TEST(MupdfEngine, ABlockGrownStepByStepMovesRarelyAndIsCountedUntilFreed)
{
    const auto held = PdfiumWrapper::instance().lock();
    fz_context *ctx = pdfengine::context();
    const std::size_t before = pdfengine::allocatedBytes();

    // The steps of a text run's glyph list, which grows 36 items of 40 bytes at a time: before
    // the blocks kept room to grow into, each step copied the whole list, and a page with one
    // run of 100,000 glyphs took most of a minute in the sanitizer build.
    constexpr std::size_t step = 36 * 40;
    constexpr int steps = 3000;
    void *block = nullptr;
    // Each size the engine keeps is one reallocation that reached the system's allocator.
    std::set<std::size_t> kept;
    bool ok = true;
    for (int i = 1; i <= steps && ok; ++i) {
        ok = pdfengine::guarded([&](fz_context *c) { block = fz_realloc(c, block, step * i); });
        kept.insert(pdfengine::allocatedBytes() - before);
        // The engine can use every byte it asked for.
        static_cast<unsigned char *>(block)[step * i - 1] = 1;
    }
    ASSERT_TRUE(ok);
    EXPECT_LT(kept.size(), 40u);
    EXPECT_GE(pdfengine::allocatedBytes() - before, step * steps);
    EXPECT_LE(pdfengine::allocatedBytes() - before, step * steps * 3 / 2);

    // Shrinking to a small part gives the room back.
    ASSERT_TRUE(pdfengine::guarded([&](fz_context *c) { block = fz_realloc(c, block, 64); }));
    EXPECT_EQ(pdfengine::allocatedBytes() - before, 64u);

    fz_free(ctx, block);
    EXPECT_EQ(pdfengine::allocatedBytes(), before);
}

TEST(MupdfEngine, GrowthBeyondTheLimitsIsAnEngineError)
{
    const auto held = PdfiumWrapper::instance().lock();
    const std::size_t before = pdfengine::allocatedBytes();
    void *block = nullptr;
    ASSERT_TRUE(pdfengine::guarded([&](fz_context *c) { block = fz_malloc(c, 1 << 20); }));
    // Room to grow is never taken beyond what one allocation may be.
    const bool grown = pdfengine::guarded(
        [&](fz_context *c) { block = fz_realloc(c, block, pdfengine::MaxSingleAllocation); });
    EXPECT_TRUE(grown);
    EXPECT_EQ(pdfengine::allocatedBytes() - before, pdfengine::MaxSingleAllocation);
    const bool beyond = pdfengine::guarded(
        [&](fz_context *c) { block = fz_realloc(c, block, pdfengine::MaxSingleAllocation + 1); });
    EXPECT_FALSE(beyond);
    fz_free(pdfengine::context(), block);
    EXPECT_EQ(pdfengine::allocatedBytes(), before);
}

// Each thread works in a context of its own, and the contexts share only the allocator's
// total: threads allocating and freeing at once must leave it exact, or the limits above
// drift until the engine refuses everything, or nothing. Once a thread is gone, so is what
// its context held.
TEST(MupdfEngine, ThreadsAllocatingAtOnceInTheirOwnContextsLeaveTheTotalExact)
{
    const auto held = PdfiumWrapper::instance().lock();
    const std::size_t before = pdfengine::allocatedBytes();
    constexpr int threadCount = 8;
    constexpr int rounds = 200;
    constexpr int depth = 100;
    std::vector<int> failures(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            std::vector<void *> blocks(depth, nullptr);
            for (int round = 0; round < rounds; ++round) {
                const bool ok = pdfengine::guarded([&](fz_context *ctx) {
                    for (int i = 0; i < depth; ++i)
                        blocks[std::size_t(i)] = fz_malloc(ctx, std::size_t(16 + i * t));
                    for (int i = 0; i < depth; ++i)
                        blocks[std::size_t(i)]
                            = fz_realloc(ctx, blocks[std::size_t(i)], std::size_t(64 + i));
                    for (int i = 0; i < depth; ++i)
                        fz_free(ctx, blocks[std::size_t(i)]);
                });
                failures[std::size_t(t)] += ok ? 0 : 1;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(threadCount, 0));
    EXPECT_EQ(pdfengine::allocatedBytes(), before);

    // Nor do the ended threads keep any of the bound: all of it is there to take again, to the
    // byte (the blocks are never touched, so they cost no memory).
    const std::size_t rest = pdfengine::MaxTotalAllocation - pdfengine::MaxSingleAllocation
        - pdfengine::allocatedBytes();
    void *first = nullptr;
    void *second = nullptr;
    const bool taken = pdfengine::guarded([&](fz_context *c) {
        first = fz_malloc(c, pdfengine::MaxSingleAllocation);
        second = fz_malloc(c, rest);
    });
    EXPECT_TRUE(taken);
    EXPECT_FALSE(pdfengine::guarded([&](fz_context *c) { fz_free(c, fz_malloc(c, 64)); }))
        << "the bound is reached";
    fz_free(pdfengine::context(), first);
    fz_free(pdfengine::context(), second);
    EXPECT_EQ(pdfengine::allocatedBytes(), before);
}
