// Throughput of the two HTTP transports: 200 MB downloaded from an HTTPS server on
// 127.0.0.1 and 200 MB uploaded to it, over each transport and, on the same transfers in the
// same run, by curl's command-line tool. Reported in MB/s (10^6 bytes a second).

#include "fakes/test-pki.h"
#include "fakes/tls-test-server.h"

#include "http/backend.h"
#include "http/curl-backend.h"
#include "http/qt-backend.h"
#include "http/reply.h"
#include "http/request.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr qint64 kTransferSize = 200 * 1000 * 1000;

// The server, its authority and the upload file, made once for the run.
struct Setup
{
    // The members are built before this body runs, so the server and its authority already exist
    // when the certificate is written out.
    Setup()
    {
        // Settings go to the temporary folder, which keeps the user's own configuration untouched.
        // This must come before the QSettings object below is made, since a new path does not
        // affect existing objects.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
        const QString caPath = dir.filePath("ca.pem");
        QFile ca(caPath);
        ca.open(QIODevice::WriteOnly);
        ca.write(pki.authority().certificate);
        // Closing flushes the certificate, so the file is complete before its path is stored in
        // the settings or handed to curl.
        ca.close();
        QSettings().setValue("Network/CaBundle", caPath);
        QFile upload(uploadPath());
        upload.open(QIODevice::WriteOnly);
        const QByteArray block(1000 * 1000, 'u');
        // 200 blocks of 1,000,000 bytes make exactly kTransferSize. A block size that does not
        // divide it would overshoot, and the uploads would then fail their size check.
        for (qint64 written = 0; written < kTransferSize; written += block.size())
            upload.write(block);
    }

    QString caPath() const { return dir.filePath("ca.pem"); }
    QString uploadPath() const { return dir.filePath("upload.bin"); }
    QUrl downloadUrl() const
    {
        return server.url(QStringLiteral("/download/%1").arg(kTransferSize));
    }

    QTemporaryDir dir;
    FileSystem fileSystem;
    httptest::TestPki pki;
    // Declared after pki because its initializer calls pki.issueServer(), and members are
    // initialized in the order of declaration.
    httptest::TlsTestServer server {
        pki.issueServer(), [](const httptest::ReceivedRequest &request) {
            httptest::ServerResponse response;
            // The size asked for is the last segment of the path: "/download/200000000" gives
            // 200,000,000 generated bytes. Other methods, such as the uploads' PUT, keep the
            // default response.
            if (request.method == "GET")
                response.generatedSize
                    = request.target.mid(request.target.lastIndexOf('/') + 1).toLongLong();
            return response;
        }};
};

Setup &setup()
{
    // Made on the first call. The benchmarks call setup() before their timed loops, so writing the
    // upload file is not measured.
    static Setup instance;
    return instance;
}

enum class Peer { Qt, Curl };

std::unique_ptr<http::Backend> makeTransport(Peer peer)
{
    if (peer == Peer::Qt)
        return std::make_unique<http::qt::Backend>(http::CacheUsage::NoDiskCache);
    return std::make_unique<http::curl::Backend>(http::CacheUsage::NoDiskCache);
}

struct Result
{
    bool completed = false;
    std::optional<int> status;
    qint64 bytes = 0;
    // Starts true and is only ever cleared, so it also holds for a download that brought nothing.
    // BM_Download therefore checks the byte count as well.
    bool contentMatches = true;
};

// One exchange run to its end on this thread's event loop.
Result exchange(http::Backend &transport, const http::Request &request)
{
    Result result;
    http::TransferCallbacks callbacks;
    callbacks.downloadRead = [&](http::ReplyReader &reader) {
        const QByteArray chunk = reader.readAll();
        // Only the first byte of each chunk is compared, which keeps the check cheap. result.bytes
        // is still the chunk's offset here, so it must be increased afterwards: after a first
        // chunk of 16,384 bytes, the next one's first byte is compared with generatedByte(16384).
        if (!chunk.isEmpty() && chunk.front() != httptest::generatedByte(result.bytes))
            result.contentMatches = false;
        result.bytes += chunk.size();
    };
    std::unique_ptr<http::Backend::Transaction> transaction = transport.sendRequest(
        request,
        [&](http::Reply &&reply) {
            result.completed = true;
            result.status = reply.statusCode();
        },
        callbacks);
    // The transaction is held until the reply arrives, and waiting for events sleeps instead of
    // spinning. If no transaction was returned, the loop ends at once; unless a reply came
    // already, the status stays empty and the caller's check fails.
    while (transaction && !result.completed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return result;
}

// Times each run of `transfer` alone; `arrivedWhole`, asked after the clock stopped, checks
// that the 200 MB made it.
template<typename Transfer, typename Check>
void runTransfers(benchmark::State &state, const char *failure, Transfer transfer,
                  Check arrivedWhole)
{
    qint64 total = 0;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        transfer();
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        // The benchmarks are registered with UseManualTime, so this value is the time reported,
        // and the check below stays out of it.
        state.SetIterationTime(elapsed);
        if (!arrivedWhole()) {
            state.SkipWithError(failure);
            return;
        }
        total += kTransferSize;
        seconds += elapsed;
    }
    state.SetBytesProcessed(total);
    // Total bytes over total time, not a mean of the rates: five transfers that take 2 seconds
    // together give 1,000 MB / 2 s = 500 MB/s.
    state.counters["MB/s"] = seconds > 0 ? static_cast<double>(total) / 1e6 / seconds : 0;
}

bool lastUploadArrivedWhole(std::size_t requestsBefore)
{
    const auto requests = setup().server.requests();
    // Judged by what the server received. Exactly one new request must have come since the count
    // was taken, or the last one could not be tied to this transfer.
    return requests.size() == requestsBefore + 1 && requests.back().bodySize == kTransferSize;
}

void BM_Download(benchmark::State &state, Peer peer)
{
    Setup &s = setup();
    // One transport serves all the iterations, so making it is not timed.
    auto transport = makeTransport(peer);
    Result result;
    runTransfers(
        state, "the download did not arrive whole",
        [&] {
            http::Request request(http::RequestMethod::Get, "/download", http::AuthMode::None);
            request.setUrl(s.downloadUrl());
            result = exchange(*transport, request);
        },
        [&] {
            return result.status == 200 && result.bytes == kTransferSize && result.contentMatches;
        });
}

void BM_Upload(benchmark::State &state, Peer peer)
{
    Setup &s = setup();
    auto transport = makeTransport(peer);
    Result result;
    std::size_t before = 0;
    runTransfers(
        state, "the upload did not arrive whole",
        [&] {
            before = s.server.requests().size();
            // Opened anew for each transfer, so that each upload reads the file from its start.
            auto file = std::make_shared<File>(s.uploadPath());
            file->open(File::Read);
            http::Request request(http::RequestMethod::Put, "/upload", http::AuthMode::None);
            request.setUrl(s.server.url("/upload"));
            request.setPayloadFile(file, http::ContentType::OctetStream);
            result = exchange(*transport, request);
        },
        [&] { return result.status == 200 && lastUploadArrivedWhole(before); });
}

// curl's own tool on the same transfers, against the same server with the same authority.
void BM_CurlTool(benchmark::State &state, bool upload)
{
    Setup &s = setup();
    const QString program = QStandardPaths::findExecutable("curl");
    if (program.isEmpty()) {
        state.SkipWithError("curl is not installed (tools/bench installs it)");
        return;
    }
    // The body goes to /dev/null, which leaves only the --write-out number on standard output for
    // the check to parse. --fail turns an HTTP error status into a non-zero exit code, and
    // --http1.1 fixes the protocol version.
    QStringList arguments {"--silent",    "--show-error",    "--fail",   "--http1.1",
                           "--cacert",    s.caPath(),        "--output", "/dev/null",
                           "--write-out", "%{size_download}"};
    if (upload)
        arguments << "--upload-file" << s.uploadPath() << s.server.url("/upload").toString();
    else
        arguments << s.downloadUrl().toString();
    // Kept outside the transfer so that the check can still read the exit code and output. Each
    // run replaces the process, and its start is part of the measured time.
    std::unique_ptr<QProcess> curl;
    std::size_t before = 0;
    runTransfers(
        state, "curl's transfer did not arrive whole",
        [&] {
            before = s.server.requests().size();
            curl = std::make_unique<QProcess>();
            curl->start(program, arguments);
            // Waits without a time limit and without running this thread's event loop, so the
            // server has to answer independently of it.
            curl->waitForFinished(-1);
        },
        [&] {
            if (curl->exitStatus() != QProcess::NormalExit || curl->exitCode() != 0)
                return false;
            return upload ? lastUploadArrivedWhole(before)
                          : curl->readAllStandardOutput().toLongLong() == kTransferSize;
        });
}

BENCHMARK_CAPTURE(BM_Download, qt, Peer::Qt)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Download, curl, Peer::Curl)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CurlTool, download, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Upload, qt, Peer::Qt)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Upload, curl, Peer::Curl)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CurlTool, upload, true)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
