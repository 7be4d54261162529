// Documents carried from one device of an account to a new one through a local cloud that the
// benchmark starts on 127.0.0.1, beside `rsync -a` of the same folders through rsync's daemon
// on 127.0.0.1 in the same run. Two cases, each at several library sizes: new documents from
// the first upload to the last download, and a library to a new device (then synced once more
// with nothing changed); outside a quick run, also the no-change sync alone on the largest
// library. Each row's time is the engine's; its counters give rsync's time for the same
// folders, the ratio between them, the requests the cloud answered (and how many of
// them asked for a path asked for before in the same sync) and the bytes of the documents.

#include "benchsupport/process-memory.h"
#include "benchsupport/quick.h"
#include "engine-bench-support.h"
#include "rsync-daemon.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSet>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

using namespace syncbench;

double secondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

// The documents' files of a library by their path, without what the engine keeps beside them
// (its tree, caches, the copy of synced metadata and the markers of documents it changed).
std::map<QString, QByteArray> documentFiles(const QString &root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        if (relative.startsWith(u'.') || relative.endsWith(QLatin1String(".dirty")))
            continue;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.emplace(relative, file.readAll());
    }
    return files;
}

// The sync ended well, and (checked once) left the second device's library equal to the
// first's; the benchmark skipped with the reason otherwise.
// What the service said last, which tells a failure of its own from the engine's.
void printFailure(const char *what, Status status, Cloud &cloud)
{
    const QByteArray log = cloud.server.log();
    fprintf(stderr, "%s: the sync ended with status %d; the service %s; its log ends:\n%s\n", what,
            int(status), cloud.server.isRunning() ? "runs" : "has ended",
            log.right(4000).constData());
}

bool endedEqual(benchmark::State &state, Status status, const QString &target,
                const QString &source, bool &checked, Cloud &cloud)
{
    if (status != Status::Success) {
        printFailure("a sync failed", status, cloud);
        state.SkipWithError("a sync failed");
        return false;
    }
    if (std::exchange(checked, true) || documentFiles(target) == documentFiles(source))
        return true;
    state.SkipWithError("the second device's library differs from the first's");
    return false;
}

// The service's setup and rsync's daemon, started once for every benchmark; null, and the
// benchmark skipped with the reason, when either is missing.
RsyncDaemon *peerOrSkip(benchmark::State &state)
{
    static RsyncDaemon daemon;
    static const bool running = daemon.start();
    const QString error = !setup().error.isEmpty() ? setup().error
        : running                                  ? QString()
                                                   : daemon.error();
    if (error.isEmpty())
        return &daemon;
    state.SkipWithError(error.toStdString().c_str());
    return nullptr;
}

struct Requests
{
    int total = 0;
    int repeated = 0;
    int roots = 0;
};

// The requests of one sync: a path asked for twice in it is a repeat (the cloud's log names
// no method, so an upload and a download of one blob look alike: they are counted per sync).
Requests countRequests(const QList<QByteArray> &paths)
{
    const QSet<QByteArray> distinct(paths.begin(), paths.end());
    // The root itself is asked for once a batch: it tells whether anything changed since.
    int roots = 0;
    for (const QByteArray &path : paths)
        roots += path == "/sync/v4/root" ? 1 : 0;
    return {static_cast<int>(paths.size()), static_cast<int>(paths.size() - distinct.size()),
            roots};
}

void reportAgainstRsync(benchmark::State &state, double engine, double rsync,
                        const Requests &requests, qint64 bytes)
{
    state.SetIterationTime(engine);
    state.counters["rsync_ms"] = rsync * 1000;
    state.counters["ratio_to_rsync"] = rsync > 0 ? engine / rsync : 0;
    state.counters["requests"] = requests.total;
    state.counters["repeated_requests"] = requests.repeated;
    state.counters["root_reads"] = requests.roots;
    state.counters["bytes"] = static_cast<double>(bytes);
}

// New documents written on one device, synced up by it and down by a new device of the
// same account: the time from the first upload to the last download.
void newDocumentsToAnotherDevice(benchmark::State &state)
{
    Setup &s = setup();
    RsyncDaemon *daemon = peerOrSkip(state);
    if (!daemon)
        return;
    const int documents = static_cast<int>(state.range(0));
    bool checked = false;
    for (auto _ : state) {
        const QString source = s.newFolder(QStringLiteral("new-%1").arg(documents));
        const QString target = source + QStringLiteral("-second");
        const QString copied = source + QStringLiteral("-rsync");
        for (int n = 1; n <= documents; ++n)
            writeDocument(source, n);
        daemon->empty();
        const auto pushed = daemon->push(source);
        const auto pulled = daemon->pull(copied);
        if (!pushed || !pulled) {
            state.SkipWithError(daemon->error().toStdString().c_str());
            break;
        }
        // A new account each time: a cloud of its own.
        Cloud cloud;
        if (!cloud.start()) {
            state.SkipWithError(cloud.error.toStdString().c_str());
            break;
        }
        auto first = cloud.account(s.owner);
        auto second = cloud.account(s.owner);
        cloud.requestPathsSince();
        QElapsedTimer timer;
        timer.start();
        const Status up = Setup::sync(*first, source);
        const double upload = secondsOf(timer);
        // Reading the cloud's log is the benchmark's own time.
        QElapsedTimer reading;
        reading.start();
        const QList<QByteArray> uploadPaths = cloud.requestPathsSince();
        const double read = secondsOf(reading);
        const Status down = up == Status::Success ? Setup::sync(*second, target) : up;
        const double engine = secondsOf(timer) - read;
        const QList<QByteArray> downloadPaths = cloud.requestPathsSince();
        if (!endedEqual(state, down, target, source, checked, cloud))
            break;
        Requests requests = countRequests(uploadPaths);
        const Requests downloads = countRequests(downloadPaths);
        requests.total += downloads.total;
        requests.repeated += downloads.repeated;
        requests.roots += downloads.roots;
        reportAgainstRsync(state, engine, *pushed + *pulled, requests, folderBytes(copied));
        // Flat when a document costs the same whatever the library's size.
        state.counters["ms_per_document"] = engine * 1000 / documents;
        state.counters["upload_ms"] = upload * 1000;
        state.counters["rsync_push_ms"] = *pushed * 1000;
    }
}
BENCHMARK(newDocumentsToAnotherDevice)
    ->Arg(benchsupport::sized(200, 20))
    ->Arg(benchsupport::sized(1000, 40))
    ->Arg(benchsupport::sized(5000, 60))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(benchsupport::sized(3, 1));

// A library of new documents, put in rsync's module and in the cloud by a first device, whose
// account is returned; null, and the benchmark skipped with the reason, when any of it failed.
std::unique_ptr<Account> putLibrary(benchmark::State &state, RsyncDaemon &daemon, Cloud &cloud,
                                    const QString &source, int documents)
{
    for (int n = 1; n <= documents; ++n)
        writeDocument(source, n);
    daemon.empty();
    if (!cloud.start() || !daemon.push(source)) {
        state.SkipWithError("no service, or rsync failed");
        return nullptr;
    }
    auto first = cloud.account(setup().owner);
    if (const Status status = Setup::sync(*first, source); status != Status::Success) {
        printFailure("the first upload failed", status, cloud);
        state.SkipWithError("the first upload failed");
        return nullptr;
    }
    return first;
}

// A library that a first device put in the cloud, synced to a new device
// with nothing yet; then that device synced again with nothing changed, beside rsync pulling
// the unchanged module once more. Its counters give the process's peak memory in each.
void libraryToANewDevice(benchmark::State &state)
{
    Setup &s = setup();
    RsyncDaemon *daemon = peerOrSkip(state);
    if (!daemon)
        return;
    const int documents = static_cast<int>(state.range(0));
    const QString source = s.newFolder(QStringLiteral("library-%1").arg(documents));
    Cloud cloud;
    const auto first = putLibrary(state, *daemon, cloud, source, documents);
    if (!first)
        return;
    int round = 0;
    bool checked = false;
    double unchanged = 0;
    double rsyncUnchanged = 0;
    for (auto _ : state) {
        const QString target = source + QStringLiteral("-second-%1").arg(++round);
        const QString copied = source + QStringLiteral("-rsync-%1").arg(round);
        const auto pulled = daemon->pull(copied);
        const auto pulledAgain = daemon->pull(copied);
        if (!pulled || !pulledAgain) {
            state.SkipWithError(daemon->error().toStdString().c_str());
            break;
        }
        auto second = cloud.account(s.owner);
        cloud.requestPathsSince();
        benchsupport::resetPeakResident();
        QElapsedTimer timer;
        timer.start();
        const Status down = Setup::sync(*second, target);
        const double engine = secondsOf(timer);
        const double downloadPeak = benchsupport::peakResidentMiB();
        const QList<QByteArray> paths = cloud.requestPathsSince();
        benchsupport::resetPeakResident();
        timer.restart();
        const Status again = down == Status::Success ? Setup::sync(*second, target) : down;
        unchanged += secondsOf(timer);
        const double openPeak = benchsupport::peakResidentMiB();
        rsyncUnchanged += *pulledAgain;
        if (!endedEqual(state, again, target, source, checked, cloud))
            break;
        reportAgainstRsync(state, engine, *pulled, countRequests(paths), folderBytes(copied));
        // Flat when a document costs the same whatever the library's size.
        state.counters["ms_per_document"] = engine * 1000 / documents;
        // What the download held at most, against the same library open and synced once
        // more with nothing changed, in the same process.
        state.counters["download_peak_mib"] = downloadPeak;
        state.counters["open_peak_mib"] = openPeak;
        state.counters["peak_to_open"] = openPeak > 0 ? downloadPeak / openPeak : 0;
    }
    const double rounds = std::max<double>(1, round);
    state.counters["unchanged_ms_per_document"] = unchanged / rounds * 1000 / documents;
    state.counters["rsync_unchanged_ms_per_document"] = rsyncUnchanged / rounds * 1000 / documents;
}
BENCHMARK(libraryToANewDevice)
    ->Arg(benchsupport::sized(200, 30))
    ->Arg(benchsupport::sized(1000, 50))
    ->Arg(benchsupport::sized(5000, 70))
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(benchsupport::sized(3, 1));

// The no-change sync alone, at the library size where it falls behind rsync: a new device that
// synced the library down syncs it again with nothing changed, as libraryToANewDevice's second
// sync does, beside rsync pulling the unchanged module once more. Filling the cloud and the
// new device take minutes; the rounds after them about a second each, so that one run gives
// several of them.
void unchangedLibrary(benchmark::State &state)
{
    Setup &s = setup();
    RsyncDaemon *daemon = peerOrSkip(state);
    if (!daemon)
        return;
    const int documents = static_cast<int>(state.range(0));
    const QString source = s.newFolder(QStringLiteral("unchanged-%1").arg(documents));
    const QString copied = source + QStringLiteral("-rsync");
    Cloud cloud;
    const auto first = putLibrary(state, *daemon, cloud, source, documents);
    if (!first)
        return;
    if (!daemon->pull(copied)) {
        state.SkipWithError(daemon->error().toStdString().c_str());
        return;
    }
    const QString target = source + QStringLiteral("-second");
    auto device = cloud.account(s.owner);
    if (const Status status = Setup::sync(*device, target); status != Status::Success) {
        printFailure("the download to a new device failed", status, cloud);
        state.SkipWithError("the download to a new device failed");
        return;
    }
    double engine = 0;
    double rsync = 0;
    for (auto _ : state) {
        const auto pulledAgain = daemon->pull(copied);
        if (!pulledAgain) {
            state.SkipWithError(daemon->error().toStdString().c_str());
            break;
        }
        cloud.requestPathsSince();
        QElapsedTimer timer;
        timer.start();
        const Status again = Setup::sync(*device, target);
        const double round = secondsOf(timer);
        if (again != Status::Success) {
            printFailure("a sync failed", again, cloud);
            state.SkipWithError("a sync failed");
            break;
        }
        state.SetIterationTime(round);
        // The first, right after the download, as libraryToANewDevice measures it.
        if (engine == 0)
            state.counters["first_unchanged_ms_per_document"] = round * 1000 / documents;
        engine += round;
        rsync += *pulledAgain;
        state.counters["requests"] = static_cast<double>(cloud.requestPathsSince().size());
    }
    state.counters["unchanged_ms_per_document"] = engine / double(state.iterations()) * 1000 / documents;
    state.counters["rsync_unchanged_ms_per_document"]
        = rsync / double(state.iterations()) * 1000 / documents;
    state.counters["ratio_to_rsync"] = rsync > 0 ? engine / rsync : 0;
}

// The largest library, once: minutes a round. A quick run measures the small cases only.
const bool g_largest = [] {
    if (benchsupport::quickRun())
        return false;
    for (auto *run : {&newDocumentsToAnotherDevice, &libraryToANewDevice}) {
        benchmark::RegisterBenchmark(run == &newDocumentsToAnotherDevice
                                         ? "newDocumentsToAnotherDevice"
                                         : "libraryToANewDevice",
                                     run)
            ->Arg(20000)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1);
    }
    benchmark::RegisterBenchmark("unchangedLibrary", unchangedLibrary)
        ->Arg(20000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(5);
    return true;
}();

} // namespace
