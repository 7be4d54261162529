// Hashing a library of 200 MB (files of 1 KiB to 20 MB) with the sync's file hasher, beside
// OpenSSL's command line on the same files, one core each.

#include "sync_core/node-hasher.h"

#include "filesystem/file-system.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The files both benchmarks hash, written on construction and deleted with the temporary
// directory. The fixed seed gives every run the same contents.
struct Library
{
    QTemporaryDir dir;
    QStringList files;
    qint64 bytes = 0;

    Library()
    {
        QRandomGenerator random(42);
        qint64 size = 1024;
        int index = 0;
        // The total is tested before each file, so the last one overshoots: 192 MiB after 26 files
        // still admits a 64 MiB one, ending near 256 MiB.
        while (bytes < 200LL * 1024 * 1024) {
            QByteArray data(size, Qt::Uninitialized);
            // Fills whole 32-bit words, which covers the buffer because every size is a multiple
            // of 4.
            random.fillRange(reinterpret_cast<quint32 *>(data.data()), size / 4);
            const QString path = dir.filePath(QStringLiteral("f%1").arg(index++));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(data);
            files.append(path);
            bytes += size;
            // The test sees the size just written, so 16 MiB is followed by 64 MiB, and only then
            // does the cycle restart at 1 KiB.
            size = size >= 20 * 1024 * 1024 ? 1024 : size * 4;
        }
    }
};

Library &library()
{
    // Built on the first call and shared afterwards; both benchmarks call this before their timed
    // loops, so writing the files is not measured.
    static Library instance;
    return instance;
}

void hashLibraryWithNodeHasher(benchmark::State &state)
{
    FileSystem fileSystem;
    Library &files = library();
    qzsync::NodeHasher hasher(0x20000);
    // Checked once, so that a wrong answer cannot be measured.
    {
        hasher.startHash(files.files.front());
        while (hasher.isHashing())
            hasher.hashChunk();
        QFile file(files.files.front());
        file.open(QIODevice::ReadOnly);
        if (hasher.result().bytes()
            != QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256))
            state.SkipWithError("wrong hash");
    }
    for (auto _ : state) {
        for (const QString &path : files.files) {
            hasher.startHash(path);
            while (hasher.isHashing())
                hasher.hashChunk();
            benchmark::DoNotOptimize(hasher.result());
        }
    }
    state.SetBytesProcessed(state.iterations() * files.bytes);
}
BENCHMARK(hashLibraryWithNodeHasher)->Unit(benchmark::kMillisecond)->UseRealTime();

void hashLibraryWithOpenSslCommand(benchmark::State &state)
{
    Library &files = library();
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        state.SkipWithError("openssl not installed");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        // One process takes all the files, so its start-up is paid once per iteration.
        process.start(openssl, QStringList {QStringLiteral("sha256")} + files.files);
        // -1 lifts QProcess's default limit of 30 seconds.
        process.waitForFinished(-1);
        if (process.exitCode() != 0)
            state.SkipWithError("openssl failed");
    }
    state.SetBytesProcessed(state.iterations() * files.bytes);
}
// The hashing runs in a child process, whose work this process's CPU time would miss, hence real
// time.
BENCHMARK(hashLibraryWithOpenSslCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
