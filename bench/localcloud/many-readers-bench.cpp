// The local cloud under many readers of one large blob: 200 downloads of a blob of 64 MiB at
// once, each on a TLS connection of a thread of its own, with the service's own deadlines,
// while discovery requests are made one after another beside them. Reported: the service's
// peak resident memory above idle while it serves them (a few pieces of each connection, not
// the blob), the slowest discovery answer in ms, and how many downloads did not come whole
// (the target is none; connections closed with no byte were 85 of 200 once, when the service
// read the whole blob for its checksum before every answer, and 60 to 70 of 200 while a hello
// that waited for a handshake place had that wait counted against its deadline).

#include "checksums.h"

#include "benchsupport/quick.h"
#include "localcloud/testing/blob-stream.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

namespace lct = localcloud::testing;

constexpr int ManyReaders = 200;
constexpr int ReadersWaitMs = 600000;

void BM_ManyReadersOfALargeBlob(benchmark::State &state)
{
    const qint64 size = benchsupport::sized(64, 8) * qint64(1024 * 1024);
    lct::Server server;
    if (!server.start({.measuredMemory = true})) {
        state.SkipWithError(server.errorString().toStdString().c_str());
        return;
    }
    lct::HttpsClient https(server.url(), server.sslConfiguration());
    const QByteArray token = lct::pairDevice(server, https, "bench-readers").userToken;
    if (token.isEmpty()) {
        state.SkipWithError("pairing failed");
        return;
    }
    const lct::MadeBlob blob = lct::describeBlob(size, 9, &localcloud::crc32c::extend);
    if (lct::putStreamed(server, token, blob, localcloud::googHash(blob.checksum), ReadersWaitMs)
            .status
        != 200) {
        state.SkipWithError("the blob was not stored");
        return;
    }
    qint64 peakKiB = 0;
    qint64 slowestMs = 0;
    int notWhole = 0;
    for (auto _ : state) {
        if (!server.resetPeakResident()) {
            state.SkipWithError("the service's peak memory could not be reset");
            return;
        }
        const std::optional<qint64> idle = server.peakResidentKiB();
        QElapsedTimer timer;
        timer.start();
        std::atomic<int> finished = 0;
        std::atomic<int> broken = 0;
        std::vector<std::thread> readers;
        for (int index = 0; index < ManyReaders; ++index) {
            readers.emplace_back([&] {
                const lct::StreamedAnswer answer
                    = lct::getStreamed(server, token, blob.name, ReadersWaitMs);
                if (answer.status != 200 || answer.bodyBytes != size
                    || answer.bodySha256 != blob.name)
                    ++broken;
                ++finished;
            });
        }
        do {
            QElapsedTimer answered;
            answered.start();
            https.get(QStringLiteral("/discovery/v1/endpoints"));
            slowestMs = std::max(slowestMs, answered.elapsed());
        } while (finished < ManyReaders);
        for (std::thread &reader : readers)
            reader.join();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        const std::optional<qint64> peak = server.peakResidentKiB();
        if (!idle || !peak) {
            state.SkipWithError("the service's peak memory could not be read");
            return;
        }
        peakKiB = std::max(peakKiB, *peak - *idle);
        notWhole += broken;
    }
    state.counters["blob_MiB"] = double(size) / (1024 * 1024);
    state.counters["serve_peak_MiB"] = double(peakKiB) / 1024;
    state.counters["slowest_discovery_ms"] = double(slowestMs);
    state.counters["not_whole"] = notWhole;
}

BENCHMARK(BM_ManyReadersOfALargeBlob)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
