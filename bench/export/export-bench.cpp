// Exporting a notebook of 100 pages, each of 2,000 handwriting strokes of 40 points, as one
// PDF, as SVG files and as PNG files, the way the document worker drives the exporters: the
// PNG pages include rendering the page content, as the worker renders it for that exporter.
// Four distinct pages repeat through the notebook; every page is exported in full. Besides
// pages per second each reports the bytes written per page, since a smaller file of the same
// page is better. Every benchmark checks once that each page reached its file.
// Beside them, the PDF export of 10 pages of their own strokes (1 in a quick run) and
// Xournal++'s command-line PDF export of the same strokes, each with one width; and the
// memory a document worker takes while it exports a PDF of 100,000 pages (2,000 in a quick
// run) to PDF, and what it still holds once the export has ended.

#include "pdfexporter/pdfexporter.h"
#include "pngexporter/pngexporter.h"
#include "svgexporter/svgexporter.h"

#include "mupdf/pdfinternal-write.h"
#include "pdfiumwrapper/pdfiumdocument.h"
#include "pdfiumwrapper/pdfiumwrapper.h"

#include "worker/documentworker.h"
#include "worker/exporterregistration.h"
#include "worker/page/page.h"
#include "worker/pdfrenderer.h"
#include "worker/registries.h"

#include "entryfile/pagemap.h"

#include "crdt/uuid.h"

#include "pdf-test-files.h"
#include "testsupport/process-memory.h"

#include "benchsupport/quick.h"
#include "benchsupport/random-walk.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetree.h"
#include "scene/model/scenetreenode.h"
#include "scene/render/scenerendercontext.h"
#include "scene/render/strokecolor.h"

#include "filesystem/file-system.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

const int kPages = benchsupport::sized(100, 3);
const int kStrokes = benchsupport::sized(2000, 100);
constexpr int kDistinctPages = 4;
const int kPeerPages = benchsupport::sized(10, 1);
constexpr int kStrokePoints = 40;
const QRect kPageRect(-702, 0, 1404, 1872);

struct Notebook
{
    explicit Notebook(int distinctPages)
        : files(dir.path() + QLatin1Char('/'), entry::Id(QUuid::createUuid()))
    {
        std::mt19937 rng(20261217);
        std::uniform_real_distribution<float> x(-650, 650);
        std::uniform_real_distribution<float> y(60, 1800);
        for (int p = 0; p < distinctPages; ++p) {
            auto page = std::make_unique<Page>();
            page->lock();
            page->ensureScene(files, QUuid::createUuid().toString(QUuid::WithoutBraces));
            Scene &scene = page->scene();
            scene.ensureLayer();
            QList<SceneItemPtr> items;
            for (int s = 0; s < kStrokes; ++s) {
                Line line = benchsupport::randomWalkLine(rng, kStrokePoints, x(rng), y(rng),
                                                         {.tool = Line::Ballpointv2, .width = 3});
                line.color = s % 3 == 0 ? Line::Blue : Line::Black;
                items.append(std::make_shared<SceneLineItem>(line));
            }
            scene.tree().findNode(scene.layerIdAt(0))->appendItems(items);
            scene.updateBoundingRects(Scene::Items);
            pages.push_back(std::move(page));
        }
    }
    ~Notebook()
    {
        for (const auto &page : pages)
            page->unlock();
    }

    void prepare(DocumentExporter &exporter, const QString &out, int pageCount = kPages)
    {
        exporter.files = files;
        exporter.documentName = QStringLiteral("Notebook");
        exporter.baseName = exporter.documentName;
        exporter.fileType = QStringLiteral("notebook");
        exporter.settings.path = out;
        exporter.pages.clear();
        for (int i = 0; i < pageCount; ++i)
            exporter.pages.append(i);
    }

    Page &pageAt(int position) { return *pages.at(std::size_t(position) % pages.size()); }

    QImage render(int position)
    {
        QImage image(kPageRect.size(), QImage::Format_RGB32);
        SceneRenderContext context;
        context.targetImage = &image;
        context.targetRect = QRect(QPoint(0, 0), kPageRect.size());
        context.setTransform(QTransform::fromTranslate(-kPageRect.x(), -kPageRect.y()));
        context.fillColor = Qt::white;
        pageAt(position).scene().render(context);
        return image;
    }

    QTemporaryDir dir;
    FileSystem fileSystem;
    entry::Files files;
    std::vector<std::unique_ptr<Page>> pages;
};

Notebook &notebook()
{
    static Notebook made(kDistinctPages);
    return made;
}

// Bytes and files below the folder.
std::pair<qint64, int> folderSize(const QString &folder)
{
    qint64 bytes = 0;
    int count = 0;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        bytes += QFileInfo(it.next()).size();
        ++count;
    }
    return {bytes, count};
}

int pdfPageCount(const QString &path)
{
    const auto held = PdfiumWrapper::instance().lock();
    auto document = PdfiumFileDocument::open(path);
    if (!document || !document->load(nullptr))
        return -1;
    return PdfInternal::pageCount(document->document);
}

void report(benchmark::State &state, qint64 bytesPerExport)
{
    state.counters["pages/s"] = benchmark::Counter(double(kPages) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["bytes/page"] = double(bytesPerExport) / kPages;
}

// The first pages of the book as one PDF; what went wrong, or nullptr. Its page count is
// checked when check is set.
const char *exportPdf(Notebook &book, const QString &out, int pageCount, bool check)
{
    PdfExporter exporter(false, {QStringLiteral("pdf"), QStringLiteral("epub")});
    book.prepare(exporter, out, pageCount);
    if (!exporter.beginExport())
        return "the PDF export did not begin";
    for (int i = 0; i < pageCount; ++i)
        exporter.exportPage(&book.pageAt(i), i);
    exporter.endExport();
    if (check && (exporter.exportedPaths.size() != 1 || pdfPageCount(out) != pageCount))
        return "the PDF does not hold every page";
    return nullptr;
}

void BM_ExportPdf(benchmark::State &state)
{
    Notebook &book = notebook();
    const QString out = book.dir.filePath(QStringLiteral("notebook.pdf"));
    qint64 bytes = 0;
    bool checked = false;
    for (auto _ : state) {
        if (const char *error = exportPdf(book, out, kPages, !checked)) {
            state.SkipWithError(error);
            return;
        }
        checked = true;
        bytes = QFileInfo(out).size();
    }
    report(state, bytes);
}

template<typename Exporter>
void exportFolder(benchmark::State &state, const char *name, bool rendersContent)
{
    Notebook &book = notebook();
    const QString out = book.dir.filePath(QString::fromLatin1(name));
    qint64 bytes = 0;
    bool checked = false;
    for (auto _ : state) {
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        Exporter exporter;
        book.prepare(exporter, out);
        exporter.DocumentExporter::pageRect = kPageRect;
        if (!exporter.beginExport()) {
            state.SkipWithError("the export did not begin");
            return;
        }
        for (int i = 0; i < kPages; ++i) {
            if (rendersContent)
                exporter.contentImage = book.render(i);
            exporter.exportPage(&book.pageAt(i), i);
        }
        exporter.endExport();
        const auto [size, files] = folderSize(out);
        bytes = size;
        if (!checked) {
            checked = true;
            if (files != kPages || exporter.exportedPaths.size() != kPages) {
                state.SkipWithError("a page did not reach its file");
                return;
            }
        }
    }
    report(state, bytes);
}

void BM_ExportSvg(benchmark::State &state)
{
    exportFolder<SvgExporter>(state, "svg", false);
}

void BM_ExportPng(benchmark::State &state)
{
    exportFolder<PngExporter>(state, "png", true);
}

// The peer's document: one page of the same size per page, in points as the PDF has them,
// each stroke with the colour ours draws and one width, its widest; without strokes when
// only the peer's start is timed.
bool writeXopp(Notebook &book, int pageCount, bool strokes, const QString &path)
{
    gzFile out = gzopen(QFile::encodeName(path).constData(), "wb6");
    if (out == nullptr)
        return false;
    constexpr double kPoints = 72.0 / 227.0;
    QByteArray xml = "<?xml version=\"1.0\" standalone=\"no\"?>\n"
                     "<xournal creator=\"bench\" fileversion=\"4\">\n";
    bool ok = true;
    auto flush = [&] {
        ok = ok && gzwrite(out, xml.constData(), unsigned(xml.size())) == int(xml.size());
        xml.clear();
    };
    for (int p = 0; p < pageCount; ++p) {
        xml += "<page width=\"" + QByteArray::number(kPageRect.width() * kPoints, 'f', 2)
            + "\" height=\"" + QByteArray::number(kPageRect.height() * kPoints, 'f', 2)
            + "\">\n<background type=\"solid\" color=\"#ffffffff\" style=\"plain\"/>\n<layer>\n";
        const Scene &scene = book.pageAt(p).scene();
        const QList<SceneItemPtr> none;
        const QList<SceneItemPtr> &items
            = strokes ? scene.tree().findNode(scene.layerIdAt(0))->items() : none;
        for (const SceneItemPtr &item : items) {
            const Line &line = static_cast<const SceneLineItem &>(*item).line;
            const std::uint32_t argb = lineColorArgb(SceneRenderContext::defaultPalette, line);
            char color[16];
            std::snprintf(color, sizeof color, "#%06x%02x", argb & 0xffffffu, argb >> 24);
            xml += "<stroke tool=\"pen\" color=\"" + QByteArray(color) + "\" width=\""
                + QByteArray::number(line.maxStrokeWidth(1) * kPoints, 'f', 2) + "\">";
            for (const LinePoint &point : line.points) {
                xml += QByteArray::number((point.x - kPageRect.x()) * kPoints, 'f', 2) + ' '
                    + QByteArray::number((point.y - kPageRect.y()) * kPoints, 'f', 2) + ' ';
            }
            xml += "</stroke>\n";
        }
        xml += "</layer>\n</page>\n";
        flush();
    }
    xml += "</xournal>\n";
    flush();
    return gzclose(out) == Z_OK && ok;
}

// Runs the peer's export of in to out; its wall-clock time in seconds, or a negative value.
double runPeer(const QString &peer, const QString &in, const QString &out)
{
    // It is a GTK program: Qt's platform choice means nothing to it, and --create-pdf needs
    // no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QFile::remove(out);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(peer, {QStringLiteral("--create-pdf=") + out, in});
    const bool done = process.waitForFinished(600000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (!done || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || QFileInfo(out).size() == 0)
        return -1;
    return seconds;
}

// Our PDF export of kPeerPages pages of their own strokes, and Xournal++'s of the same strokes
// in the same run: its time per page (its process start included, and the start alone, an
// export of one empty page) and its bytes per page as counters beside ours. Without the
// peer the label says so and only ours is measured.
void BM_ExportPdfBesidePeer(benchmark::State &state)
{
    static Notebook book(kPeerPages);
    const QString out = book.dir.filePath(QStringLiteral("peer-ours.pdf"));
    qint64 bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const char *error = exportPdf(book, out, kPeerPages, false);
        seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        if (error == nullptr && pdfPageCount(out) != kPeerPages)
            error = "the PDF does not hold every page";
        if (error != nullptr) {
            state.SkipWithError(error);
            return;
        }
        bytes = QFileInfo(out).size();
    }
    state.counters["ms/page"] = seconds * 1000 / kPeerPages;
    state.counters["bytes/page"] = double(bytes) / kPeerPages;

    const QString peer = QStandardPaths::findExecutable(QStringLiteral("xournalpp"));
    if (peer.isEmpty()) {
        state.SetLabel("xournalpp missing (tools/bench installs it): peer not measured");
        return;
    }
    const QString in = book.dir.filePath(QStringLiteral("peer.xopp"));
    const QString empty = book.dir.filePath(QStringLiteral("peer-empty.xopp"));
    const QString peerOut = book.dir.filePath(QStringLiteral("peer.pdf"));
    if (!writeXopp(book, kPeerPages, true, in) || !writeXopp(book, 1, false, empty)) {
        state.SetLabel("the peer's document could not be written: peer not measured");
        return;
    }
    const double start = runPeer(peer, empty, peerOut);
    const double peerSeconds = runPeer(peer, in, peerOut);
    if (start < 0 || peerSeconds < 0 || pdfPageCount(peerOut) != kPeerPages) {
        state.SetLabel("xournalpp's export failed: peer not measured");
        return;
    }
    state.counters["peer ms/page"] = peerSeconds * 1000 / kPeerPages;
    state.counters["peer start ms"] = start * 1000;
    state.counters["peer bytes/page"] = double(QFileInfo(peerOut).size()) / kPeerPages;
    state.SetLabel("beside xournalpp --create-pdf, constant widths");
}

const int kLongPdfPages = benchsupport::sized(100000, 2000);
// A fifth of it as well, which shows how the time grows with the pages.
const int kShorterLongPdfPages = benchsupport::sized(20000, 500);

// Resident memory in MiB.
double residentMiB(const char *field)
{
    return double(qztest::processStatusKiB(0, field).value_or(0)) / 1024;
}

// A PDF document of the argument's count of text pages, opened in a document worker and exported
// whole to PDF, as the program exports it: the memory resident before the export, the peak above
// that while it ran, and what it still holds above that once the export has reported its
// file and the worker has finished its jobs. The worker and its open document stay, as the
// program keeps them while the document is shown.
void BM_ExportLongPdfMemory(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    // The worker's files are reached through the instance, which stays for the benchmarks
    // after this one, as the notebooks' own do.
    static FileSystem fileSystem;
    QTemporaryDir dir;
    const entry::Files files(dir.path() + QLatin1Char('/'), entry::Id(QUuid::createUuid()));
    const crdt::Uuid author = crdt::Uuid::fromQUuid(QUuid::createUuid());
    // Empty: the load makes a page of each of the PDF's, as for a newly imported file.
    const PageMap pageMap(author);
    const QString source = files.externalDocumentPath(QStringLiteral("pdf"));
    QDir().mkpath(QFileInfo(source).path());
    {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdftest::simpleDocument(pages)) <= 0) {
            state.SkipWithError("the source PDF could not be written");
            return;
        }
    }
    registerDocumentExporters(false);
    rendererRegistry.add(QStringLiteral("pdf"), [] { return std::make_unique<PdfRenderer>(); });
    DocumentWorker worker;
    IDocumentWorker::Setup setup;
    setup.files = files;
    setup.fileType = QStringLiteral("pdf");
    setup.pageMap = pageMap;
    setup.author = author;
    worker.applySetup(setup);
    std::atomic<bool> finished = false;
    QStringList exported;
    QObject::connect(
        &worker, &IDocumentWorker::exportFinished, &worker,
        [&](quint64, const entry::Id &, const QStringList &paths) {
            exported = paths;
            finished = true;
        },
        Qt::DirectConnection);
    worker.start();
    worker.requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
    if (!worker.completeJobs()) {
        state.SkipWithError("the document did not load");
        return;
    }
    const QString out = dir.filePath(QStringLiteral("exported.pdf"));
    double before = 0;
    double peak = 0;
    double held = 0;
    for (auto _ : state) {
        malloc_trim(0);
        before = residentMiB("VmRSS");
        qztest::resetPeakResident(0);
        finished = false;
        DocumentWorkerExportSettings settings;
        settings.type = DocumentWorkerExportSettings::Type::Pdf;
        settings.path = out;
        worker.requestExportDocument(settings);
        const QDeadlineTimer deadline(std::chrono::minutes(10));
        while (!finished && !deadline.hasExpired())
            QThread::msleep(20);
        if (!finished || !worker.completeJobs() || exported != QStringList {out}) {
            state.SkipWithError("the export did not end with its file");
            return;
        }
        peak = residentMiB("VmHWM") - before;
        held = residentMiB("VmRSS") - before;
    }
    if (pdfPageCount(out) != pages) {
        state.SkipWithError("the exported PDF does not hold every page");
        return;
    }
    state.counters["pages"] = pages;
    state.counters["before MiB"] = before;
    state.counters["peak MiB"] = peak;
    state.counters["held MiB"] = held;
    state.SetLabel("memory above the open document's");
    exporterRegistry.clear();
    rendererRegistry.clear();
}

BENCHMARK(BM_ExportPdf)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ExportPdfBesidePeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_ExportLongPdfMemory)
    ->Arg(kShorterLongPdfPages)
    ->Arg(kLongPdfPages)
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_ExportSvg)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ExportPng)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
