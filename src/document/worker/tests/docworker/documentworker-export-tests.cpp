#include "worker-test-support.h"

#include "worker/documentexporter.h"
#include "worker/notebookbackgroundrenderer.h"
#include "worker/registries.h"

#include "entry/documentchapter.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

using workertest::WorkerFixture;

// What the export did, in order, as the exporter and the worker's signals saw it.
struct ExportRecord
{
    void add(const QString &call)
    {
        std::lock_guard lock(mutex);
        calls.append(call);
    }

    // Guards the lists, which are written on the thread that runs the export and read by the test.
    // It is not recursive, so add must not be called with it held.
    std::mutex mutex;
    QStringList calls;
    QList<double> progress;
    QStringList started;
    QList<QStringList> finished;
    // The job each result names.
    QList<quint64> finishedJobs;
    QList<QRect> pageRects;
    QList<QImage> contentImages;
    // Set by a row before the export.
    bool beginSucceeds = true;
    // These choices are read without the mutex, so they have to be settled before the export is
    // queued.
    bool needsLines = false;
    bool needsContent = false;
    // Called at the end of each exportPage, still inside the export, so a row can act between two
    // pages.
    std::function<void()> afterPage;
};

class RecordingExporter : public DocumentExporter
{
public:
    // The record is shared because the worker owns the exporter and may destroy it before the test
    // has read the results.
    explicit RecordingExporter(std::shared_ptr<ExportRecord> record) : m_record(std::move(record))
    { }
    bool needsLines() override { return m_record->needsLines; }
    bool needsContentImage() override { return m_record->needsContent; }
    bool beginExport() override
    {
        m_record->add(QStringLiteral("begin %1").arg(baseName));
        return m_record->beginSucceeds;
    }
    void exportPage(Page *, int index) override
    {
        // The index is a position in the exporter's page list, not a page number: when pages 2, 7
        // and 0 are asked for, index 0 is recorded as "page 2".
        m_record->add(QStringLiteral("page %1").arg(pages.at(index)));
        {
            // Taken in a block of its own: add has already released the mutex, and afterPage must
            // run without it, since a signal it leads to may lock the mutex again in a
            // recordExport handler.
            std::lock_guard lock(m_record->mutex);
            m_record->pageRects.append(pageRect);
            m_record->contentImages.append(contentImage);
        }
        // No file is written. The path only has to come back in exportFinished, for example
        // "/out/2.svg" for page 2.
        exportedPaths.append(QStringLiteral("%1/%2.svg").arg(settings.path).arg(pages.at(index)));
        if (m_record->afterPage)
            m_record->afterPage();
    }
    void endExport() override { m_record->add(QStringLiteral("end")); }
    void cancelExport() override { m_record->add(QStringLiteral("cancel")); }

private:
    std::shared_ptr<ExportRecord> m_record;
};

// The registries hold only what a test put there, and nothing afterwards.
struct ScopedRegistries
{
    // The registries are global, so entries left by another test could otherwise answer for a key
    // this one expects to be missing. Declare this before adding anything.
    ScopedRegistries()
    {
        exporterRegistry.clear();
        rendererRegistry.clear();
    }
    ~ScopedRegistries()
    {
        exporterRegistry.clear();
        rendererRegistry.clear();
    }
};

// Direct connections run the handlers on the emitting thread, so the record is complete once
// completeJobs returns and no event loop has to deliver anything. Call this before the export is
// queued, or early signals are missed.
void recordExport(DocumentWorker &worker, const std::shared_ptr<ExportRecord> &record)
{
    QObject::connect(
        &worker, &IDocumentWorker::exportProgress, &worker,
        [record](double progress) {
            std::lock_guard lock(record->mutex);
            record->progress.append(progress);
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &IDocumentWorker::exportStarted, &worker,
        [record](const QString &id) {
            std::lock_guard lock(record->mutex);
            record->started.append(id);
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &IDocumentWorker::exportFinished, &worker,
        [record](quint64 job, const entry::Id &, const QStringList &paths) {
            // The paths and the job are appended under one lock, so the same index in both lists
            // belongs to the same ending.
            std::lock_guard lock(record->mutex);
            record->finished.append(paths);
            record->finishedJobs.append(job);
        },
        Qt::DirectConnection);
}

// Whether any pixel within two of at is darker than mid grey.
bool darkNear(const QImage &image, QPoint at)
{
    // Searches a 5 by 5 square, which leaves room for smoothing and rounding where the stroke is
    // drawn. Points outside the image are skipped, so a spot at the edge is allowed.
    for (int y = at.y() - 2; y <= at.y() + 2; ++y) {
        for (int x = at.x() - 2; x <= at.x() + 2; ++x) {
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 128)
                return true;
        }
    }
    return false;
}

// A diagonal stroke from (0, 0) to (39, 39) on the page, through its undo stack.
bool drawDiagonal(WorkerFixture &fixture, const QString &id)
{
    return fixture.onScene(id, [](Scene &scene) {
        // The stroke is added to the first layer, so one has to exist before its id is asked for.
        scene.ensureLayer();
        (void)scene.addLine(scene.layerIdAt(0), pagetest::strokeOf(40));
    });
}

TEST(DocumentWorkerExport, PagesGoToTheExporterInTheAskedOrder)
{
    const QString out = QStringLiteral("/out");
    struct Row
    {
        const char *name;
        QList<int> pages;
        bool beginSucceeds;
        bool lockGiven;
        bool cancelAfterFirstPage;
        bool lowOnMemory;
        QStringList calls;
        QList<double> progress;
        QStringList finished;
    };
    // Progress is reported before each asked page, by its place among them. With pages 2, 7 and 0
    // the invalid 7 still takes its step, so there are three values, 0, 1/3 and 2/3, for two
    // exported pages. A refused start reports none.
    const std::vector<Row> rows = {
        {"every page when none are named",
         {},
         true,
         true,
         false,
         false,
         {"begin Notes", "page 0", "page 1", "page 2", "end"},
         {0.0, 1.0 / 3, 2.0 / 3},
         {out + "/0.svg", out + "/1.svg", out + "/2.svg"}},
        {"named pages in their order, an invalid one skipped",
         {2, 7, 0},
         true,
         true,
         false,
         false,
         {"begin Notes", "page 2", "page 0", "end"},
         {0.0, 1.0 / 3, 2.0 / 3},
         {out + "/2.svg", out + "/0.svg"}},
        {"a refused start exports no page",
         {},
         false,
         true,
         false,
         false,
         {"begin Notes", "end"},
         {},
         {}},
        {"a cancel stops before the next page",
         {},
         true,
         true,
         true,
         false,
         {"begin Notes", "page 0", "cancel"},
         {0.0},
         {}},
        {"low memory cancels before a page is read",
         {1},
         true,
         true,
         false,
         true,
         {"begin Notes", "cancel"},
         {0.0},
         {}},
        {"a refused document lock exports nothing", {}, true, false, false, false, {}, {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedRegistries registries;
        auto record = std::make_shared<ExportRecord>();
        record->beginSucceeds = row.beginSucceeds;
        // Only the low-memory row asks for the strokes of its pages; the other rows export without
        // them.
        record->needsLines = row.lowOnMemory;
        exporterRegistry.add(QStringLiteral("svg"),
                             [record] { return std::make_unique<RecordingExporter>(record); });
        DocumentWorkerSettings settings;
        if (row.lowOnMemory)
            settings.hasEnoughMemory = [] { return false; };
        const workertest::ScopedWorkerSettings scopedSettings(settings);
        WorkerFixture fixture(3);
        // Loading the renderer takes the lock too: only the export's own request is refused.
        std::atomic<bool> exporting {false};
        // Giving the lock back is always accepted. A request for it is turned down only in the row
        // that refuses it, and only once exporting is set.
        fixture.make([&](bool lock) { return !lock || row.lockGiven || !exporting.load(); });
        recordExport(*fixture.worker, record);
        DocumentWorker *worker = fixture.worker.get();
        // The cancel arrives while page 0 is being exported, so that page is finished and the
        // worker stops before page 1. The path already added for page 0 is not reported: the
        // finished list stays empty.
        if (row.cancelAfterFirstPage)
            record->afterPage = [worker] { worker->onExportCanceled(); };
        fixture.worker->start();
        fixture.worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
        ASSERT_TRUE(fixture.worker->completeJobs());
        // Set after completeJobs, when the load has had its answer about the lock, so the refusal
        // can only meet the export.
        exporting = true;

        DocumentWorkerExportSettings request;
        request.type = DocumentWorkerExportSettings::Type::Svg;
        request.pages = row.pages;
        request.path = out;
        request.name = QStringLiteral("Notes");
        const quint64 job = fixture.worker->requestExportDocument(request);
        ASSERT_TRUE(fixture.worker->completeJobs());

        std::lock_guard lock(record->mutex);
        EXPECT_EQ(record->calls, row.calls);
        EXPECT_EQ(record->progress, row.progress);
        // The start is announced as soon as the lock is given, even if beginExport then refuses.
        // The end is announced exactly once however the export went, so a caller can rely on it to
        // stop waiting.
        EXPECT_EQ(record->started.size(), row.lockGiven ? 1 : 0);
        ASSERT_EQ(record->finished.size(), 1);
        EXPECT_EQ(record->finished.front(), row.finished);
        EXPECT_EQ(record->finishedJobs.front(), job) << "every ending names its job";
    }
}

TEST(DocumentWorkerExport, MissingExporterFinishesWithNothing)
{
    const ScopedRegistries registries;
    WorkerFixture fixture(1);
    fixture.make();
    auto record = std::make_shared<ExportRecord>();
    recordExport(*fixture.worker, record);
    fixture.worker->start();
    // Opened before the request is queued, as the warning comes from the worker while it handles
    // the job.
    qztest::CategoryLogCapture log("qz.docworker");
    DocumentWorkerExportSettings request;
    request.type = DocumentWorkerExportSettings::Type::Png;
    fixture.worker->requestExportDocument(request);
    ASSERT_TRUE(fixture.worker->completeJobs());
    std::lock_guard lock(record->mutex);
    // No exporter means no start, but an empty result is still announced so that the caller is not
    // left waiting.
    ASSERT_EQ(record->finished.size(), 1);
    EXPECT_TRUE(record->finished.front().isEmpty());
    EXPECT_TRUE(record->started.isEmpty());
    // Looks for the message among the warnings instead of comparing the whole list, so other
    // warnings in this category do not matter.
    EXPECT_TRUE(
        log.messages(QtWarningMsg)
            .contains(QStringLiteral("Failed to create document exporter for type=png (1)")));
}

// A notebook page is exported as its paper, with the strokes in its picture.
TEST(DocumentWorkerExport, ContentPictureShowsThePage)
{
    const ScopedRegistries registries;
    auto record = std::make_shared<ExportRecord>();
    record->needsLines = true;
    record->needsContent = true;
    exporterRegistry.add(QStringLiteral("svg"),
                         [record] { return std::make_unique<RecordingExporter>(record); });
    WorkerFixture fixture(2);
    fixture.make();
    recordExport(*fixture.worker, record);
    fixture.worker->start();
    ASSERT_TRUE(drawDiagonal(fixture, fixture.pageId(1)));
    // Queued ahead of the export, so the stroke is stored before the export job comes up.
    fixture.worker->requestStoreLines(fixture.pageId(1));
    DocumentWorkerExportSettings request;
    request.type = DocumentWorkerExportSettings::Type::Svg;
    // Only the page with the stroke is exported, hence the single rectangle and picture below.
    request.pages = {1};
    fixture.worker->requestExportDocument(request);
    ASSERT_TRUE(fixture.worker->completeJobs());

    std::lock_guard lock(record->mutex);
    ASSERT_EQ(record->pageRects.size(), 1);
    // The page is centred on x = 0, so its left edge is at -702 and scene x = 0 falls on pixel 702
    // of the picture. The stroke's point (20, 20) is therefore looked for at (722, 20).
    EXPECT_EQ(record->pageRects.front(), QRect(-702, 0, 1404, 1872));
    const QImage &picture = record->contentImages.front();
    ASSERT_EQ(picture.size(), QSize(1404, 1872));
    EXPECT_TRUE(darkNear(picture, {702 + 20, 20}));
    // A spot far from the stroke must stay light, or a picture that is dark all over would pass
    // too.
    EXPECT_FALSE(darkNear(picture, {702 + 300, 600}));
}

// An export reads every page; afterwards the worker keeps loaded only what something holds:
// a page a view shows, and a page whose edit still waits for its store, which would lose
// that edit if emptied. The others go, as an export of 100,000 pages otherwise kept an empty
// scene for every page.
TEST(DocumentWorkerExport, OnlyHeldPagesStayLoadedAfterAnExport)
{
    const ScopedRegistries registries;
    auto record = std::make_shared<ExportRecord>();
    record->needsLines = true;
    exporterRegistry.add(QStringLiteral("svg"),
                         [record] { return std::make_unique<RecordingExporter>(record); });
    struct Row
    {
        const char *name;
        bool shown;
        // Drawn on and stored before the export, or drawn on with the store still waiting.
        bool stored;
        bool staysLoaded;
    };
    const std::vector<Row> rows = {
        {"a stored page no view shows", false, true, false},
        {"a page a view shows", true, true, true},
        {"a page whose edit waits for its store", false, false, true},
    };
    WorkerFixture fixture(int(rows.size()));
    fixture.make();
    recordExport(*fixture.worker, record);
    fixture.worker->start();
    // The tokens live until the end of the test, so a shown page is still held when the worker
    // decides what to drop after the export.
    std::vector<std::shared_ptr<DocumentWorker::PageCacheToken>> tokens;
    std::vector<std::weak_ptr<Page>> pages;
    for (int i = 0; i < int(rows.size()); ++i) {
        const QString id = fixture.pageId(i);
        if (rows[i].shown)
            tokens.push_back(fixture.worker->cachePage(id));
        ASSERT_TRUE(fixture.drawStroke(id)) << rows[i].name;
        if (rows[i].stored)
            fixture.worker->requestStoreLines(id);
        // A weak pointer tells whether the page is still loaded without keeping it loaded itself.
        pages.push_back(fixture.worker->pageAt(i));
    }
    DocumentWorkerExportSettings request;
    request.type = DocumentWorkerExportSettings::Type::Svg;
    request.path = QStringLiteral("/out");
    fixture.worker->requestExportDocument(request);
    ASSERT_TRUE(fixture.worker->completeJobs());
    {
        std::lock_guard lock(record->mutex);
        ASSERT_EQ(record->finished.size(), 1);
        // No pages were named, so all of them are exported, whether or not they stay loaded
        // afterwards.
        EXPECT_EQ(record->finished.front().size(), int(rows.size()));
    }
    for (int i = 0; i < int(rows.size()); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(!pages[i].expired(), rows[i].staysLoaded);
        // The stroke must be in the file for every row, including the one for which the test never
        // asks for a store.
        EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, fixture.pageId(i)), 1);
    }
}

// A PDF-backed document: pages show their source page, filled blue here.
class BlueDocument : public DummyDocumentRenderer
{
public:
    // Fills whatever size is asked for and ignores the page and the region, so a blue pixel in a
    // tile means that the source document was drawn there.
    RenderResult renderToImage(int, QSize size, const QPointF &, const QSizeF &) override
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return RenderResult(image);
    }
};

// Pages of a PDF-backed document with their source pages (-1: a note page of its own).
void addPages(WorkerFixture &fixture, const QList<int> &sources)
{
    // The page map's order follows this list, so the position of a number is the page and its
    // value the source page: {-1, 0, 2, 1} puts source page 2 on page 2 and source page 1 on page
    // 3.
    for (int source : sources)
        fixture.pageMap.addPage(pagetest::newId(), QStringLiteral("Blank"), source,
                                InsertMode::Normal);
}

TEST(DocumentWorkerTiles, TilesShowTheDocumentPageUnderTheStrokes)
{
    const ScopedRegistries registries;
    rendererRegistry.add(QStringLiteral("pdf"), [] { return std::make_unique<BlueDocument>(); });
    WorkerFixture fixture(0);
    addPages(fixture, {0, -1});
    std::atomic<bool> refuseLock {false};
    fixture.make([&](bool lock) { return !lock || !refuseLock.load(); });
    // The file type is the key under which the renderer was registered above; with another one
    // BlueDocument would not be made.
    fixture.worker->setFileType(QStringLiteral("pdf"));
    fixture.worker->start();
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(drawDiagonal(fixture, fixture.pageId(i)));

    // Scene point (0, 0) at pixel (100, 100); the stroke runs to (139, 139).
    DocumentWorker::TileRequest base;
    base.transform = QTransform::fromTranslate(100, 100);
    base.size = QSize(200, 200);
    base.format = QImage::Format_RGB32;
    struct Row
    {
        const char *name;
        int page;
        // Left empty when the row uses the base request as it is.
        std::function<void(DocumentWorker::TileRequest &)> change;
        bool lockRefused;
        // Format_Invalid marks a row that expects no tile at all; its background is then not
        // looked at.
        QImage::Format format;
        QColor background;
    };
    const std::vector<Row> rows = {
        {"the source page under the stroke", 0, {}, false, QImage::Format_RGB32, Qt::blue},
        {"without the background", 0,
         [](DocumentWorker::TileRequest &r) { r.renderBackground = false; }, false,
         QImage::Format_RGB32, Qt::white},
        {"a note page of the document has none", 1, {}, false, QImage::Format_RGB32, Qt::white},
        {"an unknown format draws in the default one", 0,
         [](DocumentWorker::TileRequest &r) { r.format = QImage::Format_Indexed8; }, false,
         QImage::Format_ARGB32_Premultiplied, Qt::blue},
        {"a refused document lock gives no tile", 0, {}, true, QImage::Format_Invalid, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        DocumentWorker::TileRequest request = base;
        // Calling an empty std::function throws, so rows without a change have to be passed over.
        if (row.change)
            row.change(request);
        // The refusal covers this one render and is lifted right after it, before the checks that
        // may leave the loop body early.
        refuseLock = row.lockRefused;
        const QImage tile = fixture.renderTile(fixture.pageId(row.page), request);
        refuseLock = false;
        if (row.format == QImage::Format_Invalid) {
            EXPECT_TRUE(tile.isNull());
            continue;
        }
        ASSERT_EQ(tile.size(), QSize(200, 200));
        EXPECT_EQ(tile.format(), row.format);
        // Pixel (180, 30) is well away from the stroke's diagonal, so it shows the background
        // alone. Comparing rgb values lets the tile's format differ between rows.
        EXPECT_EQ(tile.pixelColor(180, 30).rgb(), row.background.rgb());
        EXPECT_TRUE(darkNear(tile, {120, 120}));
    }
}

TEST(DocumentWorkerTableOfContents, ChaptersPointAtThePagesShowingTheirSource)
{
    const auto chapter = [](const QString &name, int page) {
        DocumentChapter entry;
        entry.name = name;
        entry.page = page;
        return entry;
    };
    struct Row
    {
        const char *name;
        QString fileType;
        bool rendererLoads;
        // Chapters A, B and C start at source pages 0, 1 and 2, which are shown on pages 1, 3 and
        // 2. D starts at source page 5, which no page shows, so it keeps its 5.
        QList<int> expected;
    };
    const std::vector<Row> rows = {
        // Pages: a note page, then source pages 0, 2 and 1; source page 5 is not shown.
        {"a reordered PDF", QStringLiteral("pdf"), true, {1, 3, 2, 5}},
        {"a PDF that cannot be opened", QStringLiteral("pdf"), false, {}},
        {"a notebook has no chapters", QStringLiteral("notebook"), true, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedRegistries registries;
        const bool loads = row.rendererLoads;
        const QList<DocumentChapter> chapters
            = {chapter("A", 0), chapter("B", 1), chapter("C", 2), chapter("D", 5)};
        // The worker calls this factory later, on its own terms, so the chapters and the flag are
        // captured by value.
        rendererRegistry.add(QStringLiteral("pdf"), [chapters, loads] {
            // A local class cannot use the variables of the function around it, so the flag is
            // handed over through a member after construction.
            struct Chapters : BlueDocument
            {
                // Returning false plays a document that cannot be opened; its chapters are set all
                // the same, and must not be reported.
                bool initialize() override { return loads; }
                bool loads = true;
            };
            auto renderer = std::make_unique<Chapters>();
            renderer->loads = loads;
            renderer->chapterList = chapters;
            return renderer;
        });
        WorkerFixture fixture(0);
        addPages(fixture, {-1, 0, 2, 1});
        fixture.make();
        fixture.worker->setFileType(row.fileType);
        // The list is kept together with the mutex that guards it, and shared so that the handler
        // and the test both own it.
        auto results = std::make_shared<std::pair<std::mutex, QList<QList<DocumentChapter>>>>();
        QObject::connect(
            fixture.worker.get(), &DocumentWorker::tableOfContentsUpdated, fixture.worker.get(),
            [results](const QList<DocumentChapter> &chapters) {
                std::lock_guard lock(results->first);
                results->second.append(chapters);
            },
            Qt::DirectConnection);
        fixture.worker->start();
        // No document load is requested first, so the worker has to get the renderer it needs as
        // part of this job.
        fixture.worker->requestLoadTableOfContents();
        ASSERT_TRUE(fixture.worker->completeJobs());
        std::lock_guard lock(results->first);
        // One update is due in every row, with an empty list where there are no chapters, so a
        // receiver can tell an empty result from one still to come.
        ASSERT_EQ(results->second.size(), 1);
        QList<int> pages;
        for (const DocumentChapter &entry : results->second.front())
            pages.append(entry.page);
        EXPECT_EQ(pages, row.expected);
    }
}

} // namespace
