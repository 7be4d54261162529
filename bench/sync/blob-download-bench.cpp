// The blob download path of the sync (a DownloadBlobJob through the program's request
// layer, checksum and SHA-256 checked) for a 100 MB blob from the local cloud, beside curl's
// command-line tool fetching the same blob in the same run.

#include "sync_core/job/download-blob-job.h"
#include "sync_core/job/upload-blob-job.h"
#include "sync_core/network-worker.h"

#include "filesystem/file-system.h"
#include "http/client.h"
#include "http/manager.h"
#include "localcloud/testing/https-client.h"
#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"
#include "token-provider.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A multiple of 4, so the 25,000,000 random words written in Setup fill the blob to its last byte.
constexpr qint64 kBlobSize = 100LL * 1000 * 1000;

using syncbench::TokenProvider;

struct Setup
{
    // Starts the server, pairs a device and uploads the blob that both benchmarks fetch. On
    // failure it leaves a message in error; an early return also leaves manager, client and worker
    // null, so callers must look at error before using them.
    Setup()
    {
        // Comes before the first QSettings object, so the settings below land in the temporary
        // folder and the user's own stay untouched.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
        localcloud::testing::ServerOptions options;
        options.extraArguments
            = {QStringLiteral("--max-blob-size"), QString::number(2 * kBlobSize)};
        if (!server.start(options)) {
            error = server.errorString();
            return;
        }
        QSettings settings;
        settings.setValue("ServiceEnvironment", "Localhost");
        settings.setValue("Network/LocalhostAddress",
                          QStringLiteral("127.0.0.1:%1").arg(server.port()));
        settings.setValue("Network/CaBundle", server.certificateAuthorityPath());
        localcloud::testing::HttpsClient https(server.url(), server.sslConfiguration());
        token = localcloud::testing::pairDevice(server, https, "bench").userToken;
        if (token.isEmpty()) {
            error = QStringLiteral("pairing failed");
            return;
        }
        blob.resize(kBlobSize);
        // The fixed seed gives the same bytes, and so the same hash, in every run.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(blob.data()), kBlobSize / 4);
        hash = QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex();
        source = dir.filePath("source");
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        file.write(blob);
        file.close();
        manager = std::make_unique<http::Manager>(http::CacheUsage::NoDiskCache);
        manager->setAuthProvider(std::make_unique<TokenProvider>(token));
        client = manager->createClient(QZ_HTTP_CALLER);
        worker = std::make_unique<qzsync::NetworkWorker>(client.get(), 1);
        auto upload = worker->makeJob<qzsync::UploadBlobJob>(qzsync::RequestContext {"bench", 1, 0},
                                                             hash, entry::file::Path("bench.pdf"),
                                                             kBlobSize, source, std::string());
        if (!run(upload))
            error = QStringLiteral("upload failed");
    }

    bool run(const std::shared_ptr<qzsync::NetworkJob> &job)
    {
        bool done = false;
        bool ok = false;
        // Connected before the job is enqueued, so its end can't be missed. Both lambdas write to
        // locals of this call, which therefore waits until one of them has run.
        QObject::connect(job.get(), &Task::finished, [&] { done = ok = true; });
        QObject::connect(job.get(), &Task::failed, [&] { done = true; });
        worker->enqueue(job);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return ok;
    }

    // Members are destroyed in reverse order: the worker goes before the client it points to, then
    // the manager, the server and, after them, the folder with their files.
    FileSystem fileSystem;
    QTemporaryDir dir;
    localcloud::testing::Server server;
    QByteArray token;
    QByteArray blob;
    QByteArray hash;
    QString source;
    QString error;
    std::unique_ptr<http::Manager> manager;
    std::unique_ptr<http::Client> client;
    std::unique_ptr<qzsync::NetworkWorker> worker;
};

Setup &setup()
{
    // Built on first use, inside a benchmark and not before main, and shared by both. It is
    // fetched ahead of the timed loops, so they don't include the upload.
    static Setup instance;
    return instance;
}

void downloadBlobJob(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.error.isEmpty()) {
        state.SkipWithError(s.error.toStdString().c_str());
        return;
    }
    const QString target = s.dir.filePath("download");
    for (auto _ : state) {
        auto job = s.worker->makeJob<qzsync::DownloadBlobJob>(
            qzsync::RequestContext {"bench", 1, 0}, s.hash, entry::file::Path("bench.pdf"),
            kBlobSize, target);
        if (!s.run(job))
            state.SkipWithError("download failed");
    }
    // The job has already checked the content, so this untimed look covers only the size of the
    // last file written.
    QFile file(target);
    file.open(QIODevice::ReadOnly);
    if (file.size() != kBlobSize)
        state.SkipWithError("wrong size");
    state.SetBytesProcessed(state.iterations() * kBlobSize);
}
// Real time, because the calling thread mostly sleeps while others work and its CPU time would
// miss the transfer. Three fixed iterations move 300 MB.
BENCHMARK(downloadBlobJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void downloadCurlTool(benchmark::State &state)
{
    Setup &s = setup();
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (!s.error.isEmpty() || curl.isEmpty()) {
        state.SkipWithError("no service or no curl");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        // Each iteration starts a new curl, so its time includes process start and a new TLS
        // connection. With --fail an HTTP error gives a non-zero exit code, which the check below
        // relies on.
        process.start(curl,
                      {"--silent", "--show-error", "--fail", "--cacert",
                       s.server.certificateAuthorityPath(), "-H",
                       "Authorization: Bearer " + QString::fromLatin1(s.token), "--output",
                       s.dir.filePath("curl-download"),
                       s.server.url("/sync/v3/files/" + QString::fromLatin1(s.hash)).toString()});
        // -1 waits without limit; the default would give up after 30 seconds.
        process.waitForFinished(-1);
        if (process.exitCode() != 0)
            state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * kBlobSize);
}
BENCHMARK(downloadCurlTool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
