/*
 * Runs the registered benchmarks inside a temporary folder of their own, with a Qt application
 * object alive around them when the build asks for one.
 */
#include "run-folder.h"

#if defined(QZ_BENCH_APP_gui)
#include <QGuiApplication>
#elif defined(QZ_BENCH_APP_core)
#include <QCoreApplication>
#endif

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    benchsupport::useRunFolder();
#if defined(QZ_BENCH_APP_gui)
    // Has to be set before QGuiApplication, which picks its platform when constructed; a value
    // already given wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#elif defined(QZ_BENCH_APP_core)
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
