// Whole sync1_5 batches of the engine against the local cloud: a sync of 2,000 documents in
// which nothing changed (the local tree reused from the previous tree), and the first upload
// of 500 documents to a new account. Beside each, the local cloud's own time for the same
// requests, sent one after another by a plain HTTPS client without the engine.

#include "benchsupport/quick.h"
#include "engine-bench-support.h"
#include "sync_core/checksum-helpers.h"
#include "sync_core/hash.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

using namespace syncbench;

// A quick run (CI's, under the sanitizers) only checks that the syncs end whole.
const int kUnchangedDocuments = benchsupport::sized(2000, 100);
const int kUploadedDocuments = benchsupport::sized(500, 50);

// The account whose library of 2,000 documents is in the cloud already; null on failure.
Account *unchangedAccount()
{
    Setup &s = setup();
    static std::unique_ptr<Account> account = [&s] {
        auto created = s.cloud.account(s.owner);
        const QString library = s.dir.filePath("unchanged");
        for (int n = 1; n <= kUnchangedDocuments; ++n)
            writeDocument(library, n);
        if (Setup::sync(*created, library) != Status::Success)
            created.reset();
        return created;
    }();
    return account.get();
}

// Requests of one unchanged sync, as the last run of it counted them.
int g_unchangedRequests = 1;

void syncUnchangedLibrary(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    Account *account = unchangedAccount();
    if (!account) {
        state.SkipWithError("the first upload failed");
        return;
    }
    const QString library = s.dir.filePath("unchanged");
    s.cloud.requestsSince();
    int requests = 0;
    for (auto _ : state) {
        if (Setup::sync(*account, library) != Status::Success)
            state.SkipWithError("sync failed");
        requests += s.cloud.requestsSince();
    }
    g_unchangedRequests = std::max<int>(1, requests / static_cast<int>(state.iterations()));
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    state.counters["per_document"] = benchmark::Counter(
        kUnchangedDocuments,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(syncUnchangedLibrary)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::sized(20, 2));

// As many requests as the unchanged sync sends, all of them the root's (nothing else of an
// unchanged library is asked for), straight to the service.
void cloudUnchangedRequests(benchmark::State &state)
{
    Setup &s = setup();
    Account *account = s.error.isEmpty() ? unchangedAccount() : nullptr;
    if (!account) {
        state.SkipWithError("no service or no library");
        return;
    }
    const auto bearer = localcloud::testing::HttpsClient::bearer(account->token);
    for (auto _ : state) {
        for (int i = 0; i < g_unchangedRequests; ++i) {
            if (s.cloud.https->get("/sync/v4/root", bearer).status != 200)
                state.SkipWithError("no root");
        }
    }
    state.counters["requests"] = g_unchangedRequests;
}
BENCHMARK(cloudUnchangedRequests)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::sized(20, 2));

void firstUploadOf500Documents(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    int requests = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString library = s.newFolder(QStringLiteral("upload"));
        for (int n = 1; n <= kUploadedDocuments; ++n)
            writeDocument(library, n);
        bytes += folderBytes(library);
        // A new account each time: a cloud of its own.
        auto cloud = std::make_unique<Cloud>();
        if (!cloud->start()) {
            state.SkipWithError(cloud->error.toStdString().c_str());
            break;
        }
        cloud->pointAt();
        auto account = cloud->account(s.owner);
        cloud->requestsSince();
        state.ResumeTiming();
        // The timing may not be paused or resumed after an error.
        if (Setup::sync(*account, library) != Status::Success) {
            state.SkipWithError("upload failed");
            break;
        }
        state.PauseTiming();
        requests += cloud->requestsSince();
        account.reset();
        cloud.reset();
        state.ResumeTiming();
    }
    state.counters["requests"] = benchmark::Counter(requests, benchmark::Counter::kAvgIterations);
    state.counters["bytes"]
        = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(firstUploadOf500Documents)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::sized(3, 1));

// The files' uploads of the first upload, one request per content, straight to the service:
// the bulk of what the engine sends, without its hashing, schemas and root.
void cloudUploadOf500Documents(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    const QString library = s.dir.filePath("replay");
    for (int n = 1; n <= kUploadedDocuments; ++n)
        writeDocument(library, n);
    // Each content once, as the engine sends it.
    std::map<QByteArray, QByteArray> unique;
    QDirIterator it(library, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        const QByteArray contents = file.readAll();
        unique.emplace(hashData(contents).toByteArray(), contents);
    }
    std::vector<QByteArray> files;
    for (const auto &[hash, contents] : unique)
        files.push_back(contents);
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cloud = std::make_unique<Cloud>();
        if (!cloud->start()) {
            state.SkipWithError(cloud->error.toStdString().c_str());
            break;
        }
        const QByteArray token = localcloud::testing::pairDevice(cloud->server, *cloud->https,
                                                                 QStringLiteral("replay"))
                                     .userToken;
        const auto bearer = localcloud::testing::HttpsClient::bearer(token);
        state.ResumeTiming();
        bool refused = false;
        for (const QByteArray &contents : files) {
            auto headers = bearer;
            headers.append(std::pair<QByteArray, QByteArray>(
                "x-goog-hash", "crc32c=" + generateXGoogHash(contents)));
            headers.append(std::pair<QByteArray, QByteArray>("qz-filename", "file"));
            const QString path = QStringLiteral("/sync/v3/files/")
                + QString::fromStdString(hashData(contents).toString());
            if (cloud->https->send("PUT", path, contents, headers).status != 200) {
                state.SkipWithError("upload refused");
                refused = true;
                break;
            }
            bytes += contents.size();
        }
        if (refused)
            break;
        state.PauseTiming();
        cloud.reset();
        state.ResumeTiming();
    }
    state.counters["requests"] = benchmark::Counter(static_cast<double>(files.size()));
    state.SetBytesProcessed(bytes);
}
BENCHMARK(cloudUploadOf500Documents)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsupport::sized(3, 1));

} // namespace
