// The stroke value codec in both directions: one line of 30,000 points, and a page's worth
// of item values (2,000 lines of 100 points) through the item dispatch, each written into
// and read from one memory buffer. A plain memcpy of the same bytes runs beside them as the
// ceiling. Each is checked once against what it was given.

#include "scene/model/sceneitem-line.h"
#include "scene/serialization/itemdispatch.h"
#include "scene/serialization/line-codec.h"

#include "benchsupport/random-walk.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kLongLinePoints = 30000;
constexpr int kPageLines = 2000;
constexpr int kPageLinePoints = 100;

// Aborts the whole run, and unlike assert it stays active in release builds.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "item codec benchmark: %s\n", what);
        std::abort();
    }
}

// Each call advances the generator, so successive calls with the same rng give different lines.
std::unique_ptr<SceneLineItem> randomLine(std::mt19937 &rng, int points)
{
    auto item = std::make_unique<SceneLineItem>(benchsupport::randomWalkLine(rng, points, 0, 0));
    item->timestamp = crdt::Id(1, 7);
    return item;
}

const SceneLineItem &longLine()
{
    static const auto item = [] {
        // A fixed seed, so that each run of the program encodes the same line and the timings can
        // be compared. pageLines() does the same with its own seed.
        std::mt19937 rng(30000);
        return randomLine(rng, kLongLinePoints);
    }();
    return *item;
}

const std::vector<std::unique_ptr<SceneLineItem>> &pageLines()
{
    static const auto lines = [] {
        std::mt19937 rng(2000);
        std::vector<std::unique_ptr<SceneLineItem>> result;
        for (int i = 0; i < kPageLines; ++i)
            result.push_back(randomLine(rng, kPageLinePoints));
        return result;
    }();
    return lines;
}

// Overwrites the buffer from its start and returns the bytes used. The buffer is not grown here,
// so it must come from bufferFor() with enough room.
std::uint32_t writeLongLine(std::vector<char> &buffer)
{
    serialization::MemoryWriter writer(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    serialization::writeItemValue(writer, longLine());
    check(writer.level() == 0, "the line did not fit the buffer");
    return writer.position();
}

// Every item value after the other; ends[i] is where value i ends.
std::vector<std::uint32_t> writePage(std::vector<char> &buffer)
{
    serialization::MemoryWriter writer(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    std::vector<std::uint32_t> ends;
    ends.reserve(kPageLines);
    for (const auto &line : pageLines()) {
        serialization::writeSceneItem(writer, *line);
        // Positions count from the start of the buffer, not from the previous value, so the last
        // one is the size of the whole page. BM_DecodePage passes each as the limit of its value.
        ends.push_back(writer.position());
    }
    check(writer.level() == 0, "the page did not fit the buffer");
    return ends;
}

std::vector<char> bufferFor(int points, int items)
{
    // Room for the points at their in-memory size plus 64 bytes an item for the rest of its value.
    // The page gets 200,000 * sizeof(LinePoint) + 2,000 * 64 bytes, so 128,000 beyond its points.
    return std::vector<char>(std::size_t(points) * sizeof(LinePoint) + std::size_t(items) * 64);
}

void BM_EncodeLongLine(benchmark::State &state)
{
    std::vector<char> buffer = bufferFor(kLongLinePoints, 1);
    std::uint32_t size = 0;
    for (auto _ : state) {
        size = writeLongLine(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    // The encoded value must be larger than its bare points; a value that held little but its
    // header would otherwise pass as a very fast encode.
    check(size > kLongLinePoints * sizeof(LinePoint), "the points were not written");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
}

void BM_DecodeLongLine(benchmark::State &state)
{
    std::vector<char> buffer = bufferFor(kLongLinePoints, 1);
    const std::uint32_t size = writeLongLine(buffer);
    bool checked = false;
    for (auto _ : state) {
        // A new item in each iteration, so the decoder cannot reuse the storage of the last one.
        // Making and destroying it is part of the measured time.
        SceneLineItem item;
        serialization::MemoryReader reader(buffer.data(), size);
        serialization::readItemValue(reader, item, size);
        benchmark::DoNotOptimize(item.line.points.constData());
        if (!checked) {
            check(reader.level() == 0 && item.line == longLine().line, "the line read differs");
            checked = true;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
}

void BM_EncodePage(benchmark::State &state)
{
    std::vector<char> buffer = bufferFor(kPageLines * kPageLinePoints, kPageLines);
    std::uint32_t size = 0;
    for (auto _ : state) {
        // The measured time includes building the vector of ends, whose space is reserved up
        // front.
        size = writePage(buffer).back();
        benchmark::DoNotOptimize(buffer.data());
    }
    check(size > kPageLines * kPageLinePoints * sizeof(LinePoint), "the points were not written");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPageLines);
}

void BM_DecodePage(benchmark::State &state)
{
    std::vector<char> buffer = bufferFor(kPageLines * kPageLinePoints, kPageLines);
    const std::vector<std::uint32_t> ends = writePage(buffer);
    bool checked = false;
    for (auto _ : state) {
        // The reader gets the written size, not the buffer's, because the buffer has spare room
        // after the last value.
        serialization::MemoryReader reader(buffer.data(), ends.back());
        std::vector<std::unique_ptr<SceneLineItem>> items;
        items.reserve(kPageLines);
        // The values carry no index here: they must be read in the order in which writePage()
        // wrote them, each up to its own end.
        for (const std::uint32_t end : ends) {
            items.push_back(std::make_unique<SceneLineItem>());
            serialization::readSceneItem(reader, items.back().get(), end);
        }
        benchmark::DoNotOptimize(items.data());
        if (!checked) {
            // Stops at the first difference. Only the lines are compared, not the items'
            // timestamps.
            bool same = reader.level() == 0;
            for (int i = 0; same && i < kPageLines; ++i)
                same = items[std::size_t(i)]->line == pageLines()[std::size_t(i)]->line;
            check(same, "the page read differs");
            checked = true;
        }
        state.PauseTiming();
        // Frees the 2,000 items while the clock is stopped. Left to the end of the scope, their
        // destruction would be timed with the decoding.
        items.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * ends.back());
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kPageLines);
}

// The same number of bytes as the long line's or the page's value, copied.
void BM_Memcpy(benchmark::State &state)
{
    std::vector<char> buffer = bufferFor(kPageLines * kPageLinePoints, kPageLines);
    // Argument 0 copies the long line and 1 the page. The buffer is sized for the page's 200,000
    // points, so the 30,000 of the long line fit as well.
    const std::uint32_t size
        = state.range(0) == 0 ? writeLongLine(buffer) : writePage(buffer).back();
    std::vector<char> copy(size);
    for (auto _ : state) {
        std::memcpy(copy.data(), buffer.data(), size);
        benchmark::DoNotOptimize(copy.data());
    }
    // Compared once, after the timed loop, so the check adds nothing to the measured copy.
    check(std::memcmp(copy.data(), buffer.data(), size) == 0, "the copy differs");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
}

} // namespace

BENCHMARK(BM_EncodeLongLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeLongLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodePage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
