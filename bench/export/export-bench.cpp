// Exporting a notebook of 100 pages, each of 2,000 handwriting strokes of 40 points, as one
// PDF, as SVG files and as PNG files, the way the document worker drives the exporters: the
// PNG pages include rendering the page content, as the worker renders it for that exporter.
// Four distinct pages repeat through the notebook; every page is exported in full. Besides
// pages per second each reports the bytes written per page, since a smaller file of the same
// page is better. Every benchmark checks once that each page reached its file.

#include "pdfexporter/pdfexporter.h"
#include "pngexporter/pngexporter.h"
#include "svgexporter/svgexporter.h"

#include "pdfiumwrapper/pdfinternal-write.h"
#include "pdfiumwrapper/pdfiumdocument.h"
#include "pdfiumwrapper/pdfiumwrapper.h"

#include "worker/page/page.h"

#include "benchsupport/quick.h"
#include "benchsupport/random-walk.h"

#include "scene/scene.h"
#include "scene/sceneitem-line.h"
#include "scene/scenerendercontext.h"
#include "scene/scenetree.h"
#include "scene/scenetreenode.h"

#include "filesystem/file-system.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

const int kPages = benchsupport::sized(100, 3);
const int kStrokes = benchsupport::sized(2000, 100);
constexpr int kDistinctPages = 4;
constexpr int kStrokePoints = 40;
const QRect kPageRect(-702, 0, 1404, 1872);

struct Notebook
{
    Notebook() : files(dir.path() + QLatin1Char('/'), entry::Id(QUuid::createUuid()))
    {
        std::mt19937 rng(20261217);
        std::uniform_real_distribution<float> x(-650, 650);
        std::uniform_real_distribution<float> y(60, 1800);
        for (int p = 0; p < kDistinctPages; ++p) {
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

    void prepare(DocumentExporter &exporter, const QString &out)
    {
        exporter.files = files;
        exporter.documentName = QStringLiteral("Notebook");
        exporter.baseName = exporter.documentName;
        exporter.fileType = QStringLiteral("notebook");
        exporter.settings.path = out;
        exporter.pages.clear();
        for (int i = 0; i < kPages; ++i)
            exporter.pages.append(i);
    }

    Page &pageAt(int position) { return *pages.at(std::size_t(position % kDistinctPages)); }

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
    static Notebook made;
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

void BM_ExportPdf(benchmark::State &state)
{
    Notebook &book = notebook();
    const QString out = book.dir.filePath(QStringLiteral("notebook.pdf"));
    qint64 bytes = 0;
    bool checked = false;
    for (auto _ : state) {
        PdfExporter exporter(false, {QStringLiteral("pdf"), QStringLiteral("epub")});
        book.prepare(exporter, out);
        if (!exporter.beginExport()) {
            state.SkipWithError("the PDF export did not begin");
            return;
        }
        for (int i = 0; i < kPages; ++i)
            exporter.exportPage(&book.pageAt(i), i);
        exporter.endExport();
        bytes = QFileInfo(out).size();
        if (!checked) {
            checked = true;
            if (exporter.exportedPaths.size() != 1 || pdfPageCount(out) != kPages) {
                state.SkipWithError("the PDF does not hold every page");
                return;
            }
        }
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

BENCHMARK(BM_ExportPdf)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ExportSvg)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ExportPng)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
