// A library of 1,000 documents synced to a second device of the account, which has nothing
// yet, and then a sync of that device in which nothing changed. Beside the first, the local
// cloud's own time for the same downloads, sent one after another by a plain HTTPS client.

#include "benchsupport/quick.h"
#include "engine-bench-support.h"

#include <QSet>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace syncbench;

// A quick run (CI's, under the sanitizers) only checks that the syncs end whole.
const int kDocuments = benchsupport::sized(1000, 50);

// A cloud of its own, whose account holds only this library; null when it does not start.
Cloud *thousandCloud()
{
    static const std::unique_ptr<Cloud> cloud = [] {
        auto started = std::make_unique<Cloud>();
        return started->start() ? std::move(started) : nullptr;
    }();
    return cloud.get();
}

// The library that a first device put in that cloud; empty on failure.
QString uploadedLibrary()
{
    static const QString library = [] {
        Setup &s = setup();
        if (!s.error.isEmpty() || !thousandCloud())
            return QString();
        const QString folder = s.dir.filePath("thousand");
        for (int n = 1; n <= kDocuments; ++n)
            writeDocument(folder, n);
        auto first = thousandCloud()->account(s.owner);
        return Setup::sync(*first, folder) == Status::Success ? folder : QString();
    }();
    return library;
}

// A new device of the account with an empty library, synced once; null on failure.
std::unique_ptr<Account> downloadTo(const QString &library)
{
    Setup &s = setup();
    auto device = thousandCloud()->account(s.owner);
    if (Setup::sync(*device, library) != Status::Success)
        return nullptr;
    return device;
}

// The downloads that the last second device asked for.
QList<QByteArray> g_downloadPaths;

void syncOf1000DocumentsToASecondDevice(benchmark::State &state)
{
    Setup &s = setup();
    const QString uploaded = uploadedLibrary();
    if (uploaded.isEmpty()) {
        state.SkipWithError("no service or the first upload failed");
        return;
    }
    const qint64 expected = folderBytes(uploaded);
    int requests = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Cloud &cloud = *thousandCloud();
        auto device = cloud.account(s.owner);
        const QString library = s.newFolder(QStringLiteral("second"));
        cloud.requestPathsSince();
        state.ResumeTiming();
        const Status status = Setup::sync(*device, library);
        state.PauseTiming();
        g_downloadPaths = cloud.requestPathsSince();
        requests += static_cast<int>(g_downloadPaths.size());
        const qint64 received = folderBytes(library);
        bytes += received;
        // The timing may not be resumed after an error.
        if (status != Status::Success || received != expected) {
            state.SkipWithError("the second device did not receive the library whole");
            break;
        }
        device.reset();
        state.ResumeTiming();
    }
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    // Requests for what the device had asked for already in the same sync.
    const QSet<QByteArray> distinct(g_downloadPaths.begin(), g_downloadPaths.end());
    state.counters["repeated_requests"]
        = static_cast<double>(g_downloadPaths.size() - distinct.size());
    state.counters["bytes"]
        = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(syncOf1000DocumentsToASecondDevice)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::sized(3, 1));

// The root and file downloads of the second device's sync, straight to the service: what the
// cloud itself spends on them.
void cloudDownloadsOf1000Documents(benchmark::State &state)
{
    Setup &s = setup();
    if (uploadedLibrary().isEmpty() || g_downloadPaths.isEmpty()) {
        state.SkipWithError("no service, library or recorded sync");
        return;
    }
    Cloud &cloud = *thousandCloud();
    auto device = cloud.account(s.owner);
    const auto bearer = localcloud::testing::HttpsClient::bearer(device->token);
    int requests = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        requests = 0;
        for (const QByteArray &path : g_downloadPaths) {
            if (!path.startsWith("/sync/v4/root") && !path.startsWith("/sync/v3/files/"))
                continue;
            const auto reply = cloud.https->get(QString::fromLatin1(path), bearer);
            if (reply.status != 200)
                state.SkipWithError("a download was refused");
            bytes += reply.body.size();
            ++requests;
        }
    }
    state.counters["requests"] = requests;
    state.SetBytesProcessed(bytes);
}
BENCHMARK(cloudDownloadsOf1000Documents)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::sized(3, 1));

void noChangeSyncOf1000DocumentsOnTheSecondDevice(benchmark::State &state)
{
    Setup &s = setup();
    if (uploadedLibrary().isEmpty()) {
        state.SkipWithError("no service or the first upload failed");
        return;
    }
    const QString library = s.dir.filePath("unchanged-second");
    static std::unique_ptr<Account> device = downloadTo(library);
    if (!device) {
        state.SkipWithError("the download failed");
        return;
    }
    Cloud &cloud = *thousandCloud();
    cloud.requestsSince();
    int requests = 0;
    for (auto _ : state) {
        if (Setup::sync(*device, library) != Status::Success)
            state.SkipWithError("sync failed");
        requests += cloud.requestsSince();
    }
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    state.counters["per_document"] = benchmark::Counter(
        kDocuments, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(noChangeSyncOf1000DocumentsOnTheSecondDevice)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::sized(20, 2));

} // namespace
