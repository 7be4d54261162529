// Pages per second of PDF rendering at the tablet's 227 dpi: the program's PDF renderer on
// one thread, the same from four workers at once (each thread keeps its own document in the
// wrapper's cache and renders through its own engine context), and MuPDF's command-line
// renderer drawing the same file at the same resolution with the same antialiasing into a
// discarded RGBA pixmap, as one process and as four at once. The "times_one" counters give
// each four-fold run's throughput over its one-fold run's: run on four cores
// (taskset -c with four of them), they show how far each side uses them.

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

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int PageCount = 50;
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
    for (int page = 0; page < PageCount; ++page) {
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

struct Files
{
    Files()
    {
        for (int i = 0; i < Workers; ++i) {
            paths.push_back(folder.filePath(QStringLiteral("book-%1.pdf").arg(i)));
            if (i == 0)
                writeDocument(paths[0]);
            else
                QFile::copy(paths[0], paths[i]);
        }
    }

    QTemporaryDir folder;
    std::vector<QString> paths;
};

const Files &files()
{
    static const Files made;
    return made;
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
    if (!renderer->initialize() || renderer->pageCount() != PageCount)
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
    // An A4 page at 227 dpi, drawn: its picture leaves no doubt.
    const QImage &image = result.image();
    return qAbs(image.width() - 1877) <= 1 && qAbs(image.height() - 2654) <= 1
        && image.pixel(image.width() / 3, image.height() / 4) != 0xFFFFFFFFu;
}

// The one-fold rates, measured first (benchmarks run in the order they are registered).
double s_oneThreadRate = 0;
double s_oneProcessRate = 0;

// Every page of the document, again and again, with the pages per second as the counter.
// Returns this thread's pages per second, 0 on a failure.
double renderPages(benchmark::State &state, const QString &path)
{
    const std::unique_ptr<PdfRenderer> renderer = openRenderer(path);
    if (!renderer || !renderPage(*renderer, 0, true)) {
        state.SkipWithError("the benchmark document did not render");
        return 0;
    }
    std::int64_t pages = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int page = 0; page < PageCount; ++page)
            if (!renderPage(*renderer, page, false)) {
                state.SkipWithError("a page did not render");
                return 0;
            }
        pages += PageCount;
    }
    // Each thread's pages over its own wall time, summed over the threads: the run's
    // throughput. (The library's own rate of a threaded run divides by every thread's time.)
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const double rate = double(pages) / seconds.count();
    state.counters["pages_per_second"] = benchmark::Counter(rate);
    return rate;
}

void BM_PdfRenderOneThread(benchmark::State &state)
{
    s_oneThreadRate = renderPages(state, files().paths[0]);
}
BENCHMARK(BM_PdfRenderOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// Four document workers rendering pages at once. Argument 0: each with its own renderer of
// one document, which stays cached; 1: each with a document of its own, which the others
// evict from the wrapper's cache between its pages.
void BM_PdfRenderFourWorkers(benchmark::State &state)
{
    const std::size_t file = state.range(0) == 0 ? 0 : std::size_t(state.thread_index());
    const double rate = renderPages(state, files().paths[file]);
    // Summed over the threads like the rate itself.
    if (s_oneThreadRate > 0)
        state.counters["times_one"] = benchmark::Counter(rate / s_oneThreadRate);
}
BENCHMARK(BM_PdfRenderFourWorkers)
    ->Arg(0)
    ->Arg(1)
    ->Threads(Workers)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

QStringList mutoolArguments(const QString &path)
{
    return {QStringLiteral("draw"), QStringLiteral("-q"),   QStringLiteral("-r"),
            QString::number(Dpi),   QStringLiteral("-A"),   QStringLiteral("8"),
            QStringLiteral("-c"),   QStringLiteral("rgba"), path};
}

// MuPDF's own renderer over the same file, resolution and antialiasing, into RGBA pixmaps
// it throws away, as `processes` processes at once, each on a copy of its own; their start
// is part of each run. Returns the pages per second, 0 on a failure.
double drawWithMutool(benchmark::State &state, int processes)
{
    const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (mutool.isEmpty()) {
        state.SkipWithError("mutool is missing (tools/bench installs mupdf-tools)");
        return 0;
    }
    std::int64_t pages = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < processes; ++i) {
            running.push_back(std::make_unique<QProcess>());
            running.back()->start(mutool, mutoolArguments(files().paths[std::size_t(i)]));
        }
        for (const std::unique_ptr<QProcess> &process : running) {
            if (!process->waitForFinished(600000) || process->exitStatus() != QProcess::NormalExit
                || process->exitCode() != 0) {
                state.SkipWithError("mutool draw failed");
                return 0;
            }
        }
        pages += std::int64_t(PageCount) * processes;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const double rate = double(pages) / seconds.count();
    state.counters["pages_per_second"] = benchmark::Counter(rate);
    return rate;
}

void BM_MutoolDraw(benchmark::State &state)
{
    s_oneProcessRate = drawWithMutool(state, 1);
}
BENCHMARK(BM_MutoolDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MutoolDrawFourProcesses(benchmark::State &state)
{
    const double rate = drawWithMutool(state, Workers);
    if (s_oneProcessRate > 0)
        state.counters["times_one"] = benchmark::Counter(rate / s_oneProcessRate);
}
BENCHMARK(BM_MutoolDrawFourProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
