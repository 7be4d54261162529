// Process start to the first frame of the main window, from an empty home folder each time
// (a first start: settings, client id and the update UUID are made), with an empty library
// and with one of 200 documents. The frame is seen as a person sees it: the window mapped and
// drawn on a private X server, where Xournal++'s first window, started right after each of
// the program's starts, is seen the same way.
//
// Qt Quick draws there through Mesa's llvmpipe, which compiles its shaders at a start that
// finds none in its cache: a first start on a machine, measured with an empty cache in each
// start's home; a person's later starts find the cache the first one left, measured with one
// cache kept through the run and filled by a start that is not measured.
//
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

#include <algorithm>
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

// Copies every file below one folder to the same place below another; a copy that fails
// ends the run, as a start from half a fixture would measure something else.
void copyFiles(const QString &from, const QString &to)
{
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(source, target))
            std::abort();
    }
}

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

    void copyTo(const QString &folder) const { copyFiles(m_dir.path(), folder); }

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

// The X server both programs draw on, with a client watching for their first windows.
// Null, with the reason said once, when it cannot start (tools/bench installs Xvfb).
startupbench::FirstWindowWatch *sharedScreen()
{
    static const auto watch = [] {
        auto made = std::make_unique<startupbench::FirstWindowWatch>();
        QString error;
        if (!made->start(error)) {
            std::fprintf(stderr, "no X server: %s\n", qPrintable(error));
            made.reset();
        }
        return made;
    }();
    return watch.get();
}

// Where Mesa keeps the shaders it compiled, and Qt the programs it linked from them: in the
// start's own home for a first start, as nothing is there yet, or kept for every start of the
// run, filled by a start that is not measured, as a person's second start finds them.
enum class ShaderCache { Empty, Kept };

const QString &keptShaderCache()
{
    static const QTemporaryDir folder;
    static const QString path = folder.path();
    return path;
}

// Qt keeps its linked programs in the user's cache folder itself, which each start's fresh
// home replaces: they are kept beside Mesa's cache and put into every kept start's home.
const QString &keptProgramCache()
{
    static const QTemporaryDir folder;
    static const QString path = folder.path();
    return path;
}

// Copies the folders of Qt's program cache ("qtshadercache-...") from one cache folder to
// another, leaving the rest of the cache (the program's own files) behind.
void copyProgramCache(const QString &from, const QString &to)
{
    const QDir source(from);
    for (const QString &folder :
         source.entryList({QStringLiteral("qtshadercache-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        copyFiles(source.filePath(folder), to + QLatin1Char('/') + folder);
    }
}

QString cacheFolderOf(const QTemporaryDir &home)
{
    return home.path() + QStringLiteral("/XDG_CACHE_HOME");
}

struct Start
{
    QString program;
    QStringList arguments;
    QProcessEnvironment environment;
};

// Starts a program on the shared screen and waits for its first window drawn there: the
// time from exec to it in milliseconds, or a negative one when no window came. The program
// is left running for the caller to check and end.
double timeToDrawnWindow(QProcess &process, const Start &start)
{
    process.setProcessEnvironment(start.environment);
    QElapsedTimer timer;
    timer.start();
    process.start(start.program, start.arguments);
    if (!sharedScreen()->waitForDrawnWindow(std::chrono::seconds(60)))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

void endProcess(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(30000))
        process.kill();
    process.waitForFinished(30000);
}

QProcessEnvironment onSharedScreen(const QTemporaryDir &home, ShaderCache cache)
{
    QProcessEnvironment environment = firstStartEnvironment(home);
    environment.insert(QStringLiteral("DISPLAY"), sharedScreen()->display());
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("MESA_SHADER_CACHE_DIR"),
                       cache == ShaderCache::Kept
                           ? keptShaderCache()
                           : home.path() + QStringLiteral("/XDG_CACHE_HOME/mesa_shader_cache"));
    return environment;
}

// Xournal++'s first start, from exec to its first window drawn on the same screen, from a
// home of its own: milliseconds, 0 when it cannot be measured (not installed: tools/bench
// installs it), which is said once and fails nothing.
double peerFirstWindowMs(ShaderCache cache)
{
    static const QString peer = QStandardPaths::findExecutable(QStringLiteral("xournalpp"));
    static bool toldMissing = false;
    if (peer.isEmpty()) {
        if (!std::exchange(toldMissing, true))
            std::fprintf(stderr, "xournalpp is missing (tools/bench installs it): no peer\n");
        return 0.0;
    }
    QTemporaryDir home;
    QProcess program;
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    const double elapsed = timeToDrawnWindow(program, {peer, {}, onSharedScreen(home, cache)});
    endProcess(program);
    if (elapsed < 0)
        std::fprintf(stderr, "no peer: xournalpp showed no window\n");
    return std::max(elapsed, 0.0);
}

QProcessEnvironment programEnvironment(const QTemporaryDir &home, ShaderCache cache)
{
    QProcessEnvironment environment = onSharedScreen(home, cache);
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qz.peapp.info=true"));
    // Leaks are the tests' business; here only the time counts.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS"))
                           + QStringLiteral(":detect_leaks=0"));
    return environment;
}

// One start of the program that is not measured, so that the kept shader cache holds what
// its first frame compiles.
void fillKeptShaderCache()
{
    static const bool filled = [] {
        QTemporaryDir home;
        QProcess program;
        program.setStandardOutputFile(QProcess::nullDevice());
        program.setProcessChannelMode(QProcess::MergedChannels);
        const double elapsed = timeToDrawnWindow(program,
                                                 {QStringLiteral(QZ_CORVANTINE_PROGRAM),
                                                  {},
                                                  programEnvironment(home, ShaderCache::Kept)});
        endProcess(program);
        copyProgramCache(cacheFolderOf(home), keptProgramCache());
        return elapsed >= 0;
    }();
    (void)filled;
}

// One start per repetition, the program's and then the peer's, so that both see the
// machine in the same state; the aggregates give the median of each.
void startToFirstFrame(benchmark::State &state, const FixtureLibrary *library, ShaderCache cache)
{
    // A first start on a machine may compile its shaders; a later one should be as quick.
    state.SetLabel(library                           ? "target: at most 400 ms"
                       : cache == ShaderCache::Empty ? "target: times_xournalpp at most 1.3"
                                                     : "target: times_xournalpp at most 1.0");
    if (!sharedScreen()) {
        state.SkipWithError("no X server to draw on");
        return;
    }
    if (cache == ShaderCache::Kept)
        fillKeptShaderCache();
    static const QRegularExpression firstFrame(QStringLiteral("Main window shown"));
    static const QRegularExpression libraryReady(QStringLiteral("Library ready: (\\d+) documents"));
    double peer = 0;
    double own = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        if (library)
            library->copyTo(home.path() + QStringLiteral("/XDG_DATA_HOME/corvantine/desktop"));
        QProcess program;
        QStringList seen;
        if (cache == ShaderCache::Kept)
            copyProgramCache(keptProgramCache(), cacheFolderOf(home));
        program.setProcessChannelMode(QProcess::MergedChannels);
        const double elapsed = timeToDrawnWindow(
            program, {QStringLiteral(QZ_CORVANTINE_PROGRAM), {}, programEnvironment(home, cache)});
        if (elapsed < 0) {
            endProcess(program);
            state.SkipWithError("the main window never showed");
            break;
        }
        state.SetIterationTime(elapsed / 1e3);
        own = elapsed;
        // The window on the screen is the main window, and the library it shows is the
        // whole fixture.
        const bool mainWindow = waitForLine(program, seen, firstFrame).hasMatch();
        const QRegularExpressionMatch ready = waitForLine(program, seen, libraryReady);
        const int expected = library ? kLibraryDocuments : 0;
        if (!mainWindow || !ready.hasMatch() || ready.captured(1).toInt() != expected) {
            std::fprintf(stderr, "library: %s\n", qPrintable(ready.captured(0)));
            endProcess(program);
            state.SkipWithError("the library did not load every document");
            break;
        }
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        program.waitForFinished(30000);
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
            std::fprintf(stderr, "%s\n", program.readAll().right(2000).constData());
            state.SkipWithError("the program did not end with 0");
            break;
        }
        // Removing the home of 200 documents takes long enough to show in the peer's figure.
        home.remove();
        peer = peerFirstWindowMs(cache);
    }
    if (peer > 0) {
        state.counters["xournalpp_ms"] = benchmark::Counter(peer);
        state.counters["times_xournalpp"] = benchmark::Counter(own / peer);
    }
}

void BM_StartToFirstFrame(benchmark::State &state)
{
    startToFirstFrame(state, nullptr, ShaderCache::Empty);
}

void BM_StartToFirstFrameKeptShaderCache(benchmark::State &state)
{
    startToFirstFrame(state, nullptr, ShaderCache::Kept);
}

void BM_StartToFirstFrameWith200Documents(benchmark::State &state)
{
    startToFirstFrame(state, &fixtureLibrary(), ShaderCache::Kept);
}

// One start per repetition; a quick run only needs to see that one start works.
void oneStartPerRepetition(benchmark::internal::Benchmark *runs)
{
    runs->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(benchsupport::sized(7, 1))
        ->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_StartToFirstFrame)->Apply(oneStartPerRepetition);
BENCHMARK(BM_StartToFirstFrameKeptShaderCache)->Apply(oneStartPerRepetition);
BENCHMARK(BM_StartToFirstFrameWith200Documents)->Apply(oneStartPerRepetition);
