// The local cloud's memory while it moves one large blob: a blob of 300 MiB, made by the
// benchmark a piece at a time and never held whole on either side, stored through the real
// service on 127.0.0.1 and fetched back on connections of their own. Reported: the service's
// peak resident memory (VmHWM of its process) above idle while it stores and while it serves
// the blob, in MiB; the target is a few tens of MiB, whatever the blob's size. The bytes that
// come back are checked against the blob's name, its SHA-256. Also reported: how long an
// answer to a range of the blob's last byte takes, in ms, the blob's size whatever (once
// tens of ms for this one: the service read the whole blob for its checksum first).

#include "checksums.h"

#include "benchsupport/quick.h"
#include "localcloud/testing/blob-stream.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <optional>

namespace {

namespace lct = localcloud::testing;

constexpr int WaitMs = 600000;

// The service's peak above what it held when the step began, in KiB; none when the kernel
// did not let the peak be reset.
template<typename Step>
std::optional<qint64> peakAboveIdle(const lct::Server &server, Step step)
{
    if (!server.resetPeakResident())
        return std::nullopt;
    const std::optional<qint64> idle = server.peakResidentKiB();
    step();
    const std::optional<qint64> peak = server.peakResidentKiB();
    if (!idle || !peak)
        return std::nullopt;
    return *peak - *idle;
}

void BM_LargeBlobMemory(benchmark::State &state)
{
    const qint64 size = benchsupport::sized(300, 16) * qint64(1024 * 1024);
    lct::Server server;
    if (!server.start({.measuredMemory = true})) {
        state.SkipWithError(server.errorString().toStdString().c_str());
        return;
    }
    lct::HttpsClient https(server.url(), server.sslConfiguration());
    const QByteArray token = lct::pairDevice(server, https, "bench-memory").userToken;
    if (token.isEmpty()) {
        state.SkipWithError("pairing failed");
        return;
    }
    qint64 uploadPeak = 0;
    qint64 downloadPeak = 0;
    double lastByteMs = 0;
    double seconds = 0;
    quint32 seed = 1;
    for (auto _ : state) {
        // A blob the service does not hold yet, so that every upload is written.
        const lct::MadeBlob blob = lct::describeBlob(size, seed++, &localcloud::crc32c::extend);
        QElapsedTimer timer;
        timer.start();
        lct::StreamedAnswer stored;
        const std::optional<qint64> up = peakAboveIdle(server, [&] {
            stored = lct::putStreamed(server, token, blob, localcloud::googHash(blob.checksum),
                                      WaitMs);
        });
        lct::StreamedAnswer fetched;
        const std::optional<qint64> down = peakAboveIdle(
            server, [&] { fetched = lct::getStreamed(server, token, blob.name, WaitMs); });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        seconds += double(timer.nsecsElapsed()) / 1e9;
        if (stored.status != 200 || fetched.status != 200) {
            state.SkipWithError(("the blob did not go through: " + stored.error + fetched.error)
                                    .toStdString()
                                    .c_str());
            return;
        }
        if (fetched.bodyBytes != size || fetched.bodySha256 != blob.name) {
            state.SkipWithError("the bytes that came back are not the bytes sent");
            return;
        }
        if (!up || !down) {
            state.SkipWithError("the service's peak memory could not be read");
            return;
        }
        constexpr int LastBytes = 20;
        QElapsedTimer lastByte;
        lastByte.start();
        for (int index = 0; index < LastBytes; ++index) {
            auto headers = lct::HttpsClient::bearer(token);
            headers.append({"range", "bytes=" + QByteArray::number(size - 1) + '-'});
            const lct::Response tail
                = https.get("/sync/v3/files/" + QString::fromLatin1(blob.name), headers);
            if (tail.status != 206 || tail.body.size() != 1) {
                state.SkipWithError("the blob's last byte did not come alone");
                return;
            }
        }
        lastByteMs = double(lastByte.nsecsElapsed()) / 1e6 / LastBytes;
        uploadPeak = std::max(uploadPeak, *up);
        downloadPeak = std::max(downloadPeak, *down);
    }
    state.counters["blob_MiB"] = double(size) / (1024 * 1024);
    state.counters["store_peak_MiB"] = double(uploadPeak) / 1024;
    state.counters["serve_peak_MiB"] = double(downloadPeak) / 1024;
    state.counters["last_byte_ms"] = lastByteMs;
    state.counters["MB/s"]
        = seconds > 0 ? 2 * double(size) * double(state.iterations()) / 1e6 / seconds : 0;
}

// One blob: each stores another 300 MiB in the service's data folder.
BENCHMARK(BM_LargeBlobMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
