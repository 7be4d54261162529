// Process start to the first frame of the main window, from an empty home folder each time
// (a first start: settings, client id and the update UUID are made), once with an empty
// library and once with a library of 200 documents. The program draws offscreen unless the
// benchmark runs under a display.
//
// Beside them, Xournal++'s first window, as a person would first see it. Measured back to back
// on four pinned cores of a machine loaded 9 to 12 by other builds, before and after the design
// tokens became plain objects and the dialogs were made on first use: an empty library 324 to
// 374 ms before, 234 to 265 ms after; 200 documents 337 to 357 ms before, 278 to 303 ms after;
// Xournal++ 269 to 402 ms in the same runs.

#include "benchsupport/library-files.h"
#include "benchsupport/quick.h"

#include "first-window.h"
#include "pdf-test-files.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kLibraryDocuments = 200;
constexpr int kNotebookPages = 5;
const crdt::Uuid kFixtureAuthor = crdt::Uuid::fromString("11111111-2222-3333-4444-555555555555");

// Half notebooks of five pages, half one-page PDFs, in the files the library reads: the
// metadata, the content with its page map, the local metadata, and the page files or the
// document's own copy of the PDF.
class FixtureLibrary
{
public:
    FixtureLibrary()
    {
        const QByteArray pdf = pdftest::simpleDocument(1);
        for (int i = 0; i < kLibraryDocuments; ++i) {
            const bool notebook = i % 2 == 0;
            const QString base = m_dir.filePath(entry::createUuidString());
            std::vector<QString> pages;
            const QJsonObject content = benchsupport::contentWithPages(
                kFixtureAuthor, notebook ? QStringLiteral("notebook") : QStringLiteral("pdf"),
                notebook ? kNotebookPages : 1, pages);
            benchsupport::writeOrAbort(
                base + ".metadata",
                benchsupport::compactJson({{"type", "DocumentType"},
                                           {"visibleName", QString::number(i)},
                                           {"lastModified", "1700000000000"},
                                           {"lastOpenedPage", 0}}));
            benchsupport::writeOrAbort(base + ".content", benchsupport::compactJson(content));
            benchsupport::writeOrAbort(base + ".local",
                                       benchsupport::compactJson({{"contentFormatVersion", 2}}));
            if (notebook) {
                QDir().mkpath(base);
                for (const QString &page : pages)
                    benchsupport::writeOrAbort(base + "/" + page + ".qz", "page");
            } else {
                benchsupport::writeOrAbort(base + ".pdf", pdf);
            }
        }
    }

    void copyTo(const QString &folder) const
    {
        QDirIterator files(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString source = files.next();
            const QString target = folder + source.mid(m_dir.path().size());
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(source, target))
                std::abort();
        }
    }

private:
    QTemporaryDir m_dir;
};

const FixtureLibrary &fixtureLibrary()
{
    static const auto made = std::make_unique<FixtureLibrary>();
    return *made;
}

// Reads the program's output until a line matches, looking first at the lines already read
// (kept in seen); the match, or an empty one when the program ended or fell silent first.
QRegularExpressionMatch waitForLine(QProcess &program, QStringList &seen,
                                    const QRegularExpression &pattern)
{
    for (const QString &line : std::as_const(seen)) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            return match;
    }
    for (;;) {
        while (program.canReadLine()) {
            seen.append(QString::fromUtf8(program.readLine()));
            const QRegularExpressionMatch match = pattern.match(seen.back());
            if (match.hasMatch())
                return match;
        }
        if (program.state() == QProcess::NotRunning || !program.waitForReadyRead(60000))
            return {};
    }
}

// The environment of a first start: a home folder of its own, holding the XDG folders.
QProcessEnvironment firstStartEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    for (const char *folder :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.path() + QLatin1Char('/') + QString::fromLatin1(folder);
        QDir().mkpath(path);
        environment.insert(QString::fromLatin1(folder), path);
    }
    QFile::setPermissions(home.path() + QStringLiteral("/XDG_RUNTIME_DIR"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return environment;
}

// Xournal++'s first start, from exec to its first window mapped and drawn on a private X
// server, each from a home of its own as the program's own starts: the mean in milliseconds
// over the benchmark's number of starts, measured once for both benchmarks. 0 when it cannot
// be measured (not installed: tools/bench installs it), which is said once and fails nothing.
double peerFirstWindowMs(int starts)
{
    static const double measured = [starts] {
        const QString peer = QStandardPaths::findExecutable(QStringLiteral("xournalpp"));
        if (peer.isEmpty()) {
            std::fprintf(stderr, "xournalpp is missing (tools/bench installs it): no peer\n");
            return 0.0;
        }
        startupbench::FirstWindowWatch watch;
        QString error;
        if (!watch.start(error)) {
            std::fprintf(stderr, "no peer: %s\n", qPrintable(error));
            return 0.0;
        }
        double total = 0;
        for (int i = 0; i < starts; ++i) {
            QTemporaryDir home;
            QProcessEnvironment environment = firstStartEnvironment(home);
            environment.insert(QStringLiteral("DISPLAY"), watch.display());
            QProcess program;
            program.setProcessEnvironment(environment);
            program.setStandardOutputFile(QProcess::nullDevice());
            program.setStandardErrorFile(QProcess::nullDevice());
            QElapsedTimer timer;
            timer.start();
            program.start(peer, {});
            const bool shown = watch.waitForDrawnWindow(std::chrono::seconds(60));
            const qint64 elapsed = timer.nsecsElapsed();
            program.terminate();
            if (!program.waitForFinished(30000))
                program.kill();
            if (!shown) {
                std::fprintf(stderr, "no peer: xournalpp showed no window\n");
                return 0.0;
            }
            total += double(elapsed) / 1e6;
        }
        return total / starts;
    }();
    return measured;
}

void startToFirstFrame(benchmark::State &state, const FixtureLibrary *library)
{
    state.SetLabel(library ? "target: at most 400 ms" : "target: at most 300 ms");
    static const QRegularExpression firstFrame(QStringLiteral("Main window shown"));
    static const QRegularExpression libraryReady(QStringLiteral("Library ready: (\\d+) documents"));
    bool checked = false;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        QProcessEnvironment environment = firstStartEnvironment(home);
        if (library)
            library->copyTo(home.path() + QStringLiteral("/XDG_DATA_HOME/corvantine/desktop"));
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
        QStringList seen;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        state.ResumeTiming();

        program.start(QStringLiteral(QZ_CORVANTINE_PROGRAM), {});
        const bool shown = waitForLine(program, seen, firstFrame).hasMatch();

        state.PauseTiming();
        if (!shown) {
            state.SkipWithError("the main window never showed");
            break;
        }
        if (!checked) {
            // Once: the library the window shows is the whole fixture.
            const QRegularExpressionMatch ready = waitForLine(program, seen, libraryReady);
            const int expected = library ? kLibraryDocuments : 0;
            if (!ready.hasMatch() || ready.captured(1).toInt() != expected) {
                std::fprintf(stderr, "library: %s\n", qPrintable(ready.captured(0)));
                state.SkipWithError("the library did not load every document");
                break;
            }
            checked = true;
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        program.waitForFinished(30000);
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
            std::fprintf(stderr, "%s\n", program.readAll().right(2000).constData());
            state.SkipWithError("the program did not end with 0");
            break;
        }
        // Removing the home of 200 documents takes long enough to show in the next figure.
        home.remove();
        state.ResumeTiming();
    }
    if (const double peer = peerFirstWindowMs(int(state.max_iterations)); peer > 0)
        state.counters["xournalpp_ms"] = benchmark::Counter(peer);
}

void BM_StartToFirstFrame(benchmark::State &state)
{
    startToFirstFrame(state, nullptr);
}

void BM_StartToFirstFrameWith200Documents(benchmark::State &state)
{
    startToFirstFrame(state, &fixtureLibrary());
}

} // namespace

// Each iteration starts the program; a quick run only needs to see that one start works.
BENCHMARK(BM_StartToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::sized(5, 1));
BENCHMARK(BM_StartToFirstFrameWith200Documents)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchsupport::sized(5, 1));
