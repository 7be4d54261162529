// Pages per second of PDF rendering at the tablet's 227 dpi: the program's PDF renderer on
// one thread, the same from four workers at once (each thread keeps its own document in the
// wrapper's cache and renders through its own engine context), and MuPDF's command-line
// renderer drawing the same file at the same resolution with the same antialiasing into a
// discarded RGBA pixmap, as one process and as four at once. Three files: a book the
// benchmark writes (text and a picture on every page) and two real manuals from Debian's
// documentation, both set by TeX: libtasn1's (libtasn1-doc) and R's reference of 2,415 pages
// (r-doc-pdf), whose size is what four workers once fell behind on; tools/bench installs both.
//
// Each side is measured right after its peer on the same file, so that both see the same
// machine: "times_mutool" gives our pages per second over mutool's (four workers over four
// processes), "times_one" each four-fold run's throughput over its one-fold run's. Run on four
// cores (taskset -c with four of them), the latter show how far each side uses them.

#include "worker/pdfrenderer.h"

#include "filesystem/file-system.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "benchsupport/quick.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr int BookPages = 50;
constexpr int Dpi = 227;
constexpr int Workers = 4;

QImage picture(int seed)
{
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 400);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 160, 230));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int i = 0; i < 60; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xFF000000u));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(random.bounded(640), random.bounded(400)),
                            random.bounded(10, 60), random.bounded(10, 60));
    }
    return image;
}

// A book-like file: a heading, paragraphs of text and a picture on every page.
void writeDocument(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPainter painter(&writer);
    const QRect area = painter.viewport();
    const QString words = QStringLiteral(
        "The quick brown fox jumps over the lazy dog while the tablet draws another page of the "
        "book. Pages of text are what a reader turns most, so their speed is what counts. ");
    for (int page = 0; page < BookPages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.setFont(QFont(QStringLiteral("Lato"), 18, QFont::Bold));
        painter.drawText(QRect(area.left(), area.top(), area.width(), 120), Qt::AlignLeft,
                         QStringLiteral("Chapter %1").arg(page + 1));
        painter.drawImage(
            QRect(area.left(), area.top() + 150, area.width() * 2 / 3, area.width() * 5 / 12),
            picture(page));
        painter.setFont(QFont(QStringLiteral("Liberation Serif"), 10));
        const int textTop = area.top() + 200 + area.width() * 5 / 12;
        painter.drawText(QRect(area.left(), textTop, area.width(), area.bottom() - textTop),
                         Qt::TextWordWrap, words.repeated(14));
    }
}

enum DocumentKind { Book = 0, Manual = 1, Reference = 2, DocumentKinds = 3 };

struct Source
{
    const char *name;
    // Null for the book, which the benchmark writes.
    const char *path;
    const char *missing;
    // How often each mutool process draws the whole file: its start and its opening of the
    // file then weigh about as little as our renderer's one opening does. Once is enough for
    // the reference, which takes seconds.
    int mutoolRounds;
};

const std::array<Source, DocumentKinds> Sources {{
    {"book", nullptr, "the benchmark document could not be written", 4},
    {"manual", "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
     "the manual is missing (tools/bench installs libtasn1-doc)", 4},
    {"reference", "/usr/share/R/doc/manual/fullrefman.pdf",
     "the reference manual is missing (tools/bench installs r-doc-pdf)", 1},
}};

// One copy of the file per worker, so that four processes (or four workers with documents
// of their own) read files of their own.
struct Files
{
    explicit Files(DocumentKind kind)
    {
        for (int i = 0; i < Workers; ++i) {
            paths.push_back(folder.filePath(QStringLiteral("document-%1.pdf").arg(i)));
            if (i > 0)
                QFile::copy(paths[0], paths[std::size_t(i)]);
            else if (kind == Book)
                writeDocument(paths[0]);
            else
                QFile::copy(QString::fromLatin1(Sources[kind].path), paths[0]);
        }
    }

    bool present() const { return QFile::exists(paths.back()); }

    QTemporaryDir folder;
    std::vector<QString> paths;
};

// Made on first use, so that a run filtered to one file copies only that one; four workers
// may ask at once.
const Files &files(DocumentKind kind)
{
    static std::mutex making;
    static std::array<std::unique_ptr<Files>, DocumentKinds> made;
    const std::lock_guard lock(making);
    if (!made[kind])
        made[kind] = std::make_unique<Files>(kind);
    return *made[kind];
}

const char *missing(DocumentKind kind)
{
    return Sources[kind].missing;
}

// The pages drawn of a file of pageCount pages: all of them, but only the first few in a
// quick run, where a sanitizer build takes minutes over the reference's 2,415. Each file is
// drawn fourteen times there (nine by ours, five by mutool): at 60 pages this program alone
// took half a minute of CI's processor time.
int pagesDrawn(int pageCount)
{
    return benchsupport::quickRun() ? std::min(pageCount, 12) : pageCount;
}

FileSystem &fileSystem()
{
    static FileSystem service;
    return service;
}

std::unique_ptr<PdfRenderer> openRenderer(const QString &path)
{
    fileSystem();
    auto renderer = std::make_unique<PdfRenderer>();
    renderer->setSourcePath(path);
    if (!renderer->initialize() || renderer->pageCount() <= 0)
        return nullptr;
    return renderer;
}

// The page at 227 dpi: the page size in page pixels is already at that resolution.
bool renderPage(PdfRenderer &renderer, int page, bool check)
{
    const QSizeF size = renderer.pageSize(page);
    const RenderResult result = renderer.renderToImage(page, size.toSize(), QPointF(), size);
    if (!result.hasImage())
        return false;
    benchmark::DoNotOptimize(result.image().constBits());
    if (!check)
        return true;
    // A page of either file at 227 dpi (A4 or US Letter), and drawn: not white all over.
    const QImage &image = result.image();
    if (image.size() != size.toSize() || image.width() < 1800 || image.height() < 2400)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] != 0xFFFFFFFFu)
                return true;
    }
    return false;
}

// The rates of each file, measured in the order the benchmarks are registered: a peer's
// before ours, one-fold before four-fold.
struct Rates
{
    double mutoolOne = 0;
    double mutoolFour = 0;
    double oneThread = 0;
};
std::array<Rates, DocumentKinds> s_rates;

void setRatio(benchmark::State &state, const char *name, double rate, double peer)
{
    if (peer > 0)
        state.counters[name] = benchmark::Counter(rate / peer);
}

// Every page of the document, again and again, with the pages per second as the counter.
// Returns this thread's pages per second, 0 on a failure.
double renderPages(benchmark::State &state, const QString &path)
{
    const std::unique_ptr<PdfRenderer> renderer = openRenderer(path);
    if (!renderer || !renderPage(*renderer, 0, true)) {
        state.SkipWithError("the benchmark document did not render");
        return 0;
    }
    const int pageCount = pagesDrawn(renderer->pageCount());
    std::int64_t pages = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int page = 0; page < pageCount; ++page)
            if (!renderPage(*renderer, page, false)) {
                state.SkipWithError("a page did not render");
                return 0;
            }
        pages += pageCount;
    }
    // Each thread's pages over its own wall time, summed over the threads: the run's
    // throughput. (The library's own rate of a threaded run divides by every thread's time.)
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const double rate = double(pages) / seconds.count();
    state.counters["pages_per_second"] = benchmark::Counter(rate);
    return rate;
}

void BM_PdfRenderOneThread(benchmark::State &state, DocumentKind kind)
{
    if (!files(kind).present()) {
        state.SkipWithError(missing(kind));
        return;
    }
    Rates &rates = s_rates[kind];
    rates.oneThread = renderPages(state, files(kind).paths[0]);
    setRatio(state, "times_mutool", rates.oneThread, rates.mutoolOne);
}

// Four document workers rendering pages at once, each with its own renderer, cached document
// and engine context. Argument 0: all of one file; 1: each of a file of its own.
void BM_PdfRenderFourWorkers(benchmark::State &state, DocumentKind kind)
{
    if (!files(kind).present()) {
        state.SkipWithError(missing(kind));
        return;
    }
    const std::size_t file = state.range(0) == 0 ? 0 : std::size_t(state.thread_index());
    const double rate = renderPages(state, files(kind).paths[file]);
    // Summed over the threads like the rate itself.
    const Rates &rates = s_rates[kind];
    setRatio(state, "times_one", rate, rates.oneThread);
    setRatio(state, "times_mutool", rate, rates.mutoolFour);
}

int mutoolRounds(DocumentKind kind)
{
    return benchsupport::sized(Sources[kind].mutoolRounds, 1);
}

// The pages both sides draw of the file.
int pageCountOf(DocumentKind kind)
{
    static std::array<int, DocumentKinds> counts {};
    int &count = counts[kind];
    if (count == 0) {
        const std::unique_ptr<PdfRenderer> renderer = openRenderer(files(kind).paths[0]);
        count = renderer ? pagesDrawn(renderer->pageCount()) : -1;
    }
    return count;
}

QStringList mutoolArguments(const QString &path, int pageCount, int roundCount)
{
    // The page list after the file: ranges joined by commas ("1-50,1-50"); a second
    // argument would name another file.
    QStringList rounds;
    for (int round = 0; round < roundCount; ++round)
        rounds.append(QStringLiteral("1-%1").arg(pageCount));
    return {QStringLiteral("draw"),       QStringLiteral("-q"),   QStringLiteral("-r"),
            QString::number(Dpi),         QStringLiteral("-A"),   QStringLiteral("8"),
            QStringLiteral("-c"),         QStringLiteral("rgba"), path,
            rounds.join(QLatin1Char(','))};
}

// MuPDF's own renderer over the same file, resolution and antialiasing, into RGBA pixmaps
// it throws away, as `processes` processes at once, each on a copy of its own; their start
// is part of each run. Returns the pages per second, 0 on a failure.
double drawWithMutool(benchmark::State &state, DocumentKind kind, int processes)
{
    const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (mutool.isEmpty()) {
        state.SkipWithError("mutool is missing (tools/bench installs mupdf-tools)");
        return 0;
    }
    if (!files(kind).present() || pageCountOf(kind) <= 0) {
        state.SkipWithError(missing(kind));
        return 0;
    }
    const int pageCount = pageCountOf(kind);
    std::int64_t pages = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < processes; ++i) {
            running.push_back(std::make_unique<QProcess>());
            running.back()->start(
                mutool,
                mutoolArguments(files(kind).paths[std::size_t(i)], pageCount, mutoolRounds(kind)));
        }
        for (const std::unique_ptr<QProcess> &process : running) {
            if (!process->waitForFinished(600000) || process->exitStatus() != QProcess::NormalExit
                || process->exitCode() != 0) {
                state.SkipWithError("mutool draw failed");
                return 0;
            }
        }
        pages += std::int64_t(pageCount) * mutoolRounds(kind) * processes;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const double rate = double(pages) / seconds.count();
    state.counters["pages_per_second"] = benchmark::Counter(rate);
    return rate;
}

void BM_MutoolDraw(benchmark::State &state, DocumentKind kind)
{
    s_rates[kind].mutoolOne = drawWithMutool(state, kind, 1);
}

void BM_MutoolDrawFourProcesses(benchmark::State &state, DocumentKind kind)
{
    Rates &rates = s_rates[kind];
    rates.mutoolFour = drawWithMutool(state, kind, Workers);
    setRatio(state, "times_one", rates.mutoolFour, rates.mutoolOne);
}

// Per file: the peer, then ours beside it. A few seconds each, so that one slow moment of a
// shared machine does not decide a ratio.
const bool s_registered = [] {
    for (const DocumentKind kind : {Book, Manual, Reference}) {
        const char *const name = Sources[kind].name;
        const auto add = [&](const char *benchmark, auto function) {
            return benchmark::RegisterBenchmark(
                       (std::string(benchmark) + '/' + name).c_str(),
                       [kind, function](benchmark::State &state) { function(state, kind); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(benchsupport::quickRun() ? 0.001 : 3.0);
        };
        add("BM_MutoolDraw", BM_MutoolDraw);
        add("BM_PdfRenderOneThread", BM_PdfRenderOneThread);
        add("BM_MutoolDrawFourProcesses", BM_MutoolDrawFourProcesses);
        add("BM_PdfRenderFourWorkers", BM_PdfRenderFourWorkers)->Arg(0)->Arg(1)->Threads(Workers);
    }
    return true;
}();

} // namespace
