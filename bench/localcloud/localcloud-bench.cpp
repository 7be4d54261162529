// Blob throughput of the local cloud's sync calls: 8 blobs of 4 MiB uploaded (checked,
// flushed and renamed into place by the service) and downloaded again, over each transport of
// the program's request layer and, on the same files in the same run, by curl's command-line
// tool on one connection. Reported in MB/s (10^6 bytes a second). Beside them, the time an
// upload of the size of a library's root schema (16 to 200 KiB) takes from the program's
// transports, one after the other.

#include "checksums.h"

#include "localcloud/testing/pairing.h"

#include "http/backend.h"
#include "http/curl-backend.h"
#include "http/qt-backend.h"
#include "http/reply.h"
#include "http/request.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kBlobs = 8;
constexpr qsizetype kBlobSize = 4 * 1024 * 1024;

struct Blob
{
    QByteArray data;
    QByteArray name;
    QByteArray checksum;
    QString path;
};

// The service, a signed-in device and the blob files, made once for the run.
struct Setup
{
    Setup()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
        if (!server.start()) {
            error = server.errorString();
            return;
        }
        QSettings().setValue("Network/CaBundle", server.certificateAuthorityPath());
        localcloud::testing::HttpsClient https(server.url(), server.sslConfiguration());
        token = localcloud::testing::pairDevice(server, https, "bench").userToken;
        if (token.isEmpty())
            error = QStringLiteral("pairing failed");
    }

    // Blobs that the service does not hold yet, so that every upload is written; of the
    // given sizes, multiples of 4.
    std::vector<Blob> freshBlobs(const std::vector<qsizetype> &sizes)
    {
        std::vector<Blob> blobs;
        for (const qsizetype size : sizes) {
            Blob blob;
            blob.data.resize(size);
            random.fillRange(reinterpret_cast<quint32 *>(blob.data.data()), size / 4);
            blob.name = localcloud::sha256Hex(blob.data);
            blob.checksum = localcloud::googHashOf(blob.data);
            blob.path = dir.filePath(QString::fromLatin1(blob.name));
            QFile file(blob.path);
            if (!file.open(QIODevice::WriteOnly) || file.write(blob.data) != size)
                error = QStringLiteral("cannot write %1").arg(blob.path);
            blobs.push_back(std::move(blob));
        }
        return blobs;
    }

    QUrl url(const Blob &blob) const
    {
        return server.url("/sync/v3/files/" + QString::fromLatin1(blob.name));
    }

    QTemporaryDir dir;
    localcloud::testing::Server server;
    QByteArray token;
    QString error;
    QRandomGenerator random {49};
};

Setup &setup()
{
    static Setup instance;
    return instance;
}

enum class Peer { Qt, Curl, CurlTool };

std::unique_ptr<http::Backend> makeTransport(Peer peer)
{
    if (peer == Peer::Qt)
        return std::make_unique<http::qt::Backend>(http::CacheUsage::NoDiskCache);
    return std::make_unique<http::curl::Backend>(http::CacheUsage::NoDiskCache);
}

// One exchange run to its end on this thread's event loop: the status and the body.
std::pair<std::optional<int>, QByteArray> exchange(http::Backend &transport,
                                                   const http::Request &request)
{
    bool completed = false;
    std::optional<int> status;
    QByteArray body;
    http::TransferCallbacks callbacks;
    callbacks.downloadRead = [&](http::ReplyReader &reader) { body += reader.readAll(); };
    std::unique_ptr<http::Backend::Transaction> transaction = transport.sendRequest(
        request,
        [&](http::Reply &&reply) {
            completed = true;
            status = reply.statusCode();
        },
        callbacks);
    while (transaction && !completed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {status, body};
}

// All the blobs through one curl process, one "--next" part each, on one connection.
bool curlTool(const std::vector<Blob> &blobs, bool upload)
{
    Setup &s = setup();
    QStringList arguments;
    for (const Blob &blob : blobs) {
        if (!arguments.isEmpty())
            arguments << "--next";
        arguments << "--silent"
                  << "--show-error"
                  << "--fail"
                  << "--http1.1"
                  << "--cacert" << s.server.certificateAuthorityPath() << "-H"
                  << "Authorization: Bearer " + QString::fromLatin1(s.token);
        if (upload)
            arguments << "-H"
                      << "x-goog-hash: " + QString::fromLatin1(blob.checksum) << "-H"
                      << "Expect:"
                      << "--upload-file" << blob.path;
        arguments << "--output"
                  << "/dev/null"
                  << "--write-out"
                  << "%{http_code} %{size_download}\n"
                  << s.url(blob).toString();
    }
    QProcess curl;
    curl.start(QStandardPaths::findExecutable("curl"), arguments);
    curl.waitForFinished(-1);
    if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
        return false;
    const QList<QByteArray> lines = curl.readAllStandardOutput().trimmed().split('\n');
    if (lines.size() != qsizetype(blobs.size()))
        return false;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QByteArray expected
            = upload ? "200 2" : "200 " + QByteArray::number(blobs[size_t(index)].data.size());
        if (lines[index] != expected)
            return false;
    }
    return true;
}

bool transfer(http::Backend *transport, const std::vector<Blob> &blobs, bool upload)
{
    if (!transport)
        return curlTool(blobs, upload);
    Setup &s = setup();
    for (const Blob &blob : blobs) {
        http::Request request(upload ? http::RequestMethod::Put : http::RequestMethod::Get,
                              "/sync/v3/files", http::AuthMode::None);
        request.setUrl(s.url(blob));
        request.setHeader(http::Header::authorization, "Bearer " + s.token.toStdString());
        if (upload) {
            request.setHeader(http::Header::xGoogHash, blob.checksum.toStdString());
            request.setHeader(http::Header::contentType, "application/octet-stream");
            request.setPayload(blob.data);
        }
        const auto [status, body] = exchange(*transport, request);
        // Checked as a client checks a download: against the name and the size.
        if (status != 200 || (!upload && body.size() != blob.data.size()))
            return false;
    }
    return true;
}

void BM_Blobs(benchmark::State &state, Peer peer, bool upload)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    if (peer == Peer::CurlTool && QStandardPaths::findExecutable("curl").isEmpty()) {
        state.SkipWithError("curl is not installed (tools/install-deps installs it)");
        return;
    }
    std::unique_ptr<http::Backend> transport
        = peer == Peer::CurlTool ? nullptr : makeTransport(peer);
    qint64 total = 0;
    double seconds = 0;
    for (auto _ : state) {
        const std::vector<Blob> blobs = s.freshBlobs(std::vector<qsizetype>(kBlobs, kBlobSize));
        // A download benchmark fetches what was just stored, outside the clock.
        if (!upload && !transfer(transport.get(), blobs, true)) {
            state.SkipWithError("the blobs were not stored");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        const bool whole = transfer(transport.get(), blobs, upload);
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(elapsed);
        // Once, outside the clock: the service holds every blob as it was sent.
        if (whole && upload && state.iterations() == 0) {
            for (const Blob &blob : blobs) {
                http::Request check(http::RequestMethod::Get, "/", http::AuthMode::None);
                check.setUrl(s.url(blob));
                check.setHeader(http::Header::authorization, "Bearer " + s.token.toStdString());
                auto reader = makeTransport(Peer::Curl);
                if (localcloud::sha256Hex(exchange(*reader, check).second) != blob.name) {
                    state.SkipWithError("a blob was stored changed");
                    return;
                }
            }
        }
        if (!whole) {
            state.SkipWithError("a transfer failed");
            return;
        }
        total += qint64(kBlobs) * kBlobSize;
        seconds += elapsed;
    }
    state.SetBytesProcessed(total);
    state.counters["MB/s"] = seconds > 0 ? double(total) / 1e6 / seconds : 0;
}

BENCHMARK_CAPTURE(BM_Blobs, upload_qt, Peer::Qt, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blobs, upload_curl, Peer::Curl, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blobs, upload_curl_tool, Peer::CurlTool, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blobs, download_qt, Peer::Qt, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blobs, download_curl, Peer::Curl, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Blobs, download_curl_tool, Peer::CurlTool, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Uploads of the sizes a root schema has as a library grows from a few hundred documents to
// a few thousand, each answered before the next is sent, as a batch's root schema is: what
// one of them costs, in milliseconds.
void BM_SchemaSizedUploads(benchmark::State &state, Peer peer)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    std::vector<qsizetype> sizes;
    for (qsizetype size = 16 * 1024; size <= 200 * 1024; size += 8 * 1024 + 4)
        sizes.push_back(size);
    const std::unique_ptr<http::Backend> transport = makeTransport(peer);
    double seconds = 0;
    for (auto _ : state) {
        const std::vector<Blob> blobs = s.freshBlobs(sizes);
        QElapsedTimer timer;
        timer.start();
        const bool whole = transfer(transport.get(), blobs, true);
        const double elapsed = double(timer.nsecsElapsed()) / 1e9;
        if (!whole) {
            state.SkipWithError("an upload failed");
            return;
        }
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    state.counters["ms_per_upload"]
        = seconds * 1000 / double(std::max<qint64>(1, state.iterations())) / double(sizes.size());
}

BENCHMARK_CAPTURE(BM_SchemaSizedUploads, qt, Peer::Qt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SchemaSizedUploads, curl, Peer::Curl)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
