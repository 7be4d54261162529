// A durable whole-file write through the service beside the plain sequence it must keep up
// with: write a temporary file, fsync it, rename it over the target, fsync the folder. Both
// run alternately in one loop, so they share the disk's state; the counters give each one's
// mean time per write and the service's time over the plain one's.

#include "filesystem/file-system.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

using BenchClock = std::chrono::steady_clock;

bool plainDurableWrite(const QByteArray &folder, const QByteArray &target, const QByteArray &data)
{
    const QByteArray temporary = target + ".tmp";
    const int file = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    bool ok = ::write(file, data.constData(), size_t(data.size())) == data.size();
    ok = ::fsync(file) == 0 && ok;
    ok = ::close(file) == 0 && ok;
    ok = ok && ::rename(temporary.constData(), target.constData()) == 0;
    const int directory = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return false;
    ok = ::fsync(directory) == 0 && ok;
    ::close(directory);
    return ok;
}

double secondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

void BM_DurableWriteBesidePlain(benchmark::State &state)
{
    FileSystem fileSystem;
    QTemporaryDir folder;
    const QByteArray data(state.range(0), 'd');
    const QString servicePath = folder.filePath(QStringLiteral("service.json"));
    const QByteArray plainPath = QFile::encodeName(folder.filePath(QStringLiteral("plain.json")));
    const QByteArray folderPath = QFile::encodeName(folder.path());
    double serviceSeconds = 0;
    double plainSeconds = 0;
    bool ok = true;
    bool serviceFirst = true;
    for (auto _ : state) {
        // Each goes first every other time: a write can leave the journal busy for the next.
        for (int turn = 0; turn < 2; ++turn) {
            const auto start = BenchClock::now();
            if (serviceFirst == (turn == 0)) {
                ok = fileSystem.writeFileWithTemp(servicePath, data, 0) && ok;
                const double seconds = secondsSince(start);
                serviceSeconds += seconds;
                state.SetIterationTime(seconds);
            } else {
                ok = plainDurableWrite(folderPath, plainPath, data) && ok;
                plainSeconds += secondsSince(start);
            }
        }
        serviceFirst = !serviceFirst;
    }
    QFile service(servicePath);
    QFile plain(QFile::decodeName(plainPath));
    if (!ok || !service.open(QIODevice::ReadOnly) || service.readAll() != data
        || !plain.open(QIODevice::ReadOnly) || plain.readAll() != data) {
        state.SkipWithError("a durable write did not leave the data in place");
        return;
    }
    const double writes = double(state.iterations());
    state.counters["service_us"] = serviceSeconds / writes * 1e6;
    state.counters["plain_us"] = plainSeconds / writes * 1e6;
    state.counters["over_plain"] = plainSeconds > 0 ? serviceSeconds / plainSeconds : 0;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * data.size());
}
// An entry's small JSON file, and a larger document.
BENCHMARK(BM_DurableWriteBesidePlain)
    ->Arg(4 * 1024)
    ->Arg(1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
