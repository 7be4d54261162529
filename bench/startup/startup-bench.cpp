// Process start to the first frame of the main window, from an empty home folder each time
// (a first start: settings, client id and the update UUID are made). The program draws
// offscreen unless the benchmark runs under a display.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

namespace {

// True once the program reported its first frame.
bool waitForFirstFrame(QProcess &program)
{
    for (;;) {
        while (program.canReadLine()) {
            if (program.readLine().contains("Main window shown"))
                return true;
        }
        if (program.state() == QProcess::NotRunning || !program.waitForReadyRead(60000))
            return false;
    }
}

void BM_StartToFirstFrame(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        for (const char *folder :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = home.path() + QLatin1Char('/') + QString::fromLatin1(folder);
            QDir().mkpath(path);
            environment.insert(QString::fromLatin1(folder), path);
        }
        if (!environment.contains(QStringLiteral("DISPLAY")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("qz.peapp.info=true"));
        // Leaks are the tests' business; here only the time counts (Qt's software scene graph
        // of the offscreen platform leaves one texture behind at exit).
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS"))
                               + QStringLiteral(":detect_leaks=0"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        state.ResumeTiming();

        program.start(QStringLiteral(QZ_CORVANTINE_PROGRAM), {});
        const bool shown = waitForFirstFrame(program);

        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the main window never showed");
            break;
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        program.waitForFinished(30000);
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
            std::fprintf(stderr, "%s\n", program.readAll().right(2000).constData());
            state.SkipWithError("the program did not end with 0");
            break;
        }
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_StartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
