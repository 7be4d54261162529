// What a log statement and a fatal check cost: a disabled level and a passing check must
// cost one test and format nothing; an enabled line costs its formatting and the file write.

#include "pestd/assert.h"
#include "shared/log.h"
#include "shared/messagehandler.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcLogBench, "qz.logbench", QtInfoMsg)

// Counts how often it is formatted, so that a benchmark cannot pass while formatting.
struct FormatCounter
{
    int *count;
};

} // namespace

template<>
struct fmt::formatter<FormatCounter> : fmt::formatter<int>
{
    auto format(const FormatCounter &counter, format_context &context) const
    {
        ++*counter.count;
        return fmt::formatter<int>::format(*counter.count, context);
    }
};

namespace {

void BM_DisabledLogStatement(benchmark::State &state)
{
    int formatted = 0;
    for (auto _ : state)
        LOG_DEBUG(lcLogBench, "never shown {}", FormatCounter {&formatted});
    if (formatted != 0)
        state.SkipWithError("a disabled log statement formatted its arguments");
}
BENCHMARK(BM_DisabledLogStatement);

void BM_PassingFatalCheck(benchmark::State &state)
{
    int formatted = 0;
    // Read anew each time, so the check cannot be decided while compiling.
    volatile int source = 1;
    for (auto _ : state) {
        const int value = source;
        PESTD_ASSERT(value == 1, "value was {}", FormatCounter {&formatted});
    }
    if (formatted != 0)
        state.SkipWithError("a passing check formatted its message");
}
BENCHMARK(BM_PassingFatalCheck);

// Keeps the handler's console lines out of the benchmark's own output.
class StandardOutputSilenced
{
public:
    StandardOutputSilenced() : m_saved(::dup(STDOUT_FILENO))
    {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~StandardOutputSilenced()
    {
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

void ensureLogBenchApplication()
{
    static int argc = 1;
    static char name[] = "bench_logging";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The floor of an enabled line: the two lines the handler writes for a record, already
// formatted, written as it writes them (the console line to the unbuffered standard output,
// the file line to a buffered log file), and nothing else.
void BM_FwriteOfTheFormattedLines(benchmark::State &state)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("log.txt")));
    const QByteArray console = "07:58:01.123 \x1b[01;32mqz.logbench              page 12 stored "
                               "in 3 ms\x1b[0;37m (BM_EnabledLogLineToFile "
                               "/work/bench/logging/logging-bench.cpp:131)\x1b[0m\n";
    const QByteArray line = "Dec 17 07:58:01.123 Info: page 12 stored in 3 ms "
                            "(/work/bench/logging/logging-bench.cpp:131, "
                            "BM_EnabledLogLineToFile)\n";
    std::int64_t lines = 0;
    {
        const StandardOutputSilenced silenced;
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::FILE *file = std::fopen(path.constData(), "ab");
        if (!file) {
            state.SkipWithError("no log file could be opened");
            return;
        }
        for (auto _ : state) {
            std::fwrite(console.constData(), 1, size_t(console.size()), stdout);
            std::fwrite(line.constData(), 1, size_t(line.size()), file);
            ++lines;
        }
        std::fclose(file);
    }
    if (QFileInfo(QFile::decodeName(path)).size() != lines * line.size())
        state.SkipWithError("the log file does not hold every line");
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_FwriteOfTheFormattedLines);

void BM_EnabledLogLineToFile(benchmark::State &state)
{
    ensureLogBenchApplication();

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    std::int64_t lines = 0;
    {
        const StandardOutputSilenced silenced;
        MessageHandler handler(path);
        for (auto _ : state) {
            LOG_INFO(lcLogBench, "page {} stored in {} ms", 12, 3);
            ++lines;
        }
        MessageHandler::sync();
    }
    QFile file(path);
    QFile old(path + QStringLiteral(".old"));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no log file was written");
        return;
    }
    const QByteArray tail = file.readAll();
    if (lines > 0 && !tail.contains("Info: page 12 stored in 3 ms ("))
        state.SkipWithError("the log file does not hold the line");
    state.SetItemsProcessed(lines);
}
BENCHMARK(BM_EnabledLogLineToFile);

} // namespace
