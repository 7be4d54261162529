/*
 * Checks how a worker's page map changes when pages are copied in from another notebook and when a
 * map edited by another author is merged. The tests queue a request or set a pending map on a
 * running worker, wait with completeJobs, then read the page ids, templates and files. Signal
 * results are collected through direct connections, so they are recorded on the emitting thread,
 * under a mutex or in an atomic. Connections are made before the worker starts, so nothing it
 * sends is missed.
 */
#include "worker-test-support.h"

#include "entryfile/helper-functions.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using workertest::WorkerFixture;

// The merge tests give a copy of the worker's map this author before editing it, so that the edits
// count as coming from elsewhere and not from the worker.
const crdt::Uuid kOtherAuthor
    = crdt::Uuid::fromQUuid(QUuid("{3c0d7a51-92a4-4f7e-b1c2-6e8d9f0a1b2c}"));

// pagesCopied as the worker sent it.
struct CopiedPages
{
    explicit CopiedPages(DocumentWorker &worker)
    {
        // Direct, so the slot runs during the emission and the fields are filled without the
        // test's event loop having to run. That is also why they need the mutex.
        QObject::connect(
            &worker, &DocumentWorker::pagesCopied, &worker,
            [this](qulonglong, const QList<int> &pages, const QStringList &ids) {
                std::lock_guard lock(mutex);
                newPages = pages;
                sourceIds = ids;
                ++count;
            },
            Qt::DirectConnection);
    }
    std::mutex mutex;
    QList<int> newPages;
    QStringList sourceIds;
    int count = 0;
};

// How often the worker merged a pending page map, counted on its thread.
std::shared_ptr<std::atomic<int>> countMerges(DocumentWorker &worker)
{
    // The slot holds its own reference, so the counter lives as long as the connection does,
    // whatever the caller does with the returned pointer.
    auto count = std::make_shared<std::atomic<int>>(0);
    QObject::connect(
        &worker, &IDocumentWorker::pageMapMerged, &worker, [count] { ++*count; },
        Qt::DirectConnection);
    return count;
}

// Pages of another notebook, one stroke each on the first two and three on the last,
// stored.
struct SourceNotebook
{
    SourceNotebook() : fixture(3)
    {
        fixture.make();
        fixture.worker->start();
        for (int page = 0; page < 3; ++page) {
            // The counts 1, 1 and 3 differ between the first and last page, so a copy that got the
            // wrong page's file shows up when strokes are compared.
            for (int stroke = 0; stroke < (page == 2 ? 3 : 1); ++stroke)
                EXPECT_TRUE(fixture.drawStroke(fixture.pageId(page), float(stroke * 10)));
            fixture.worker->requestStoreLines(fixture.pageId(page));
        }
        // The copy reads the source's files, so the stores must have finished before a test uses
        // this notebook.
        EXPECT_TRUE(fixture.worker->completeJobs());
    }
    WorkerFixture fixture;
};

TEST(DocumentWorkerPageMap, PagesOfAnotherDocumentAreCopiedInWithTheirFiles)
{
    SourceNotebook source;
    const QString a = source.fixture.pageId(0);
    const QString c = source.fixture.pageId(2);
    struct Row
    {
        const char *name;
        QStringList sources;
        int destination;
        QList<int> newPages;
        QStringList copied;
    };
    // The target has two pages, so 99 and -1 both append at index 2. In the last row page a lands
    // at index 1, "../x" then ends the copy, and c is never reached although its id is good.
    const std::vector<Row> rows = {
        {"inserted at the front in their order", {c, a}, 0, {0, 1}, {c, a}},
        {"a destination past the end appends", {a}, 99, {2}, {a}},
        {"a destination below zero appends", {c}, -1, {2}, {c}},
        {"an id that is no page id stops the copy, the pages before stay",
         {a, "../x", c},
         1,
         {1},
         {a}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WorkerFixture target(2);
        target.make();
        CopiedPages signals(*target.worker);
        target.worker->start();
        const QStringList before = target.worker->allPageIds();
        QStringList templates;
        // Templates are matched to sources by position, so the two lists have the same length even
        // where the copy stops early.
        for (qsizetype i = 0; i < row.sources.size(); ++i)
            templates.append(QStringLiteral("Template %1").arg(i));
        target.worker->requestCopyExternalPages(source.fixture.files, row.sources, templates,
                                                row.destination);
        ASSERT_TRUE(target.worker->completeJobs());

        std::lock_guard lock(signals.mutex);
        // One signal reports the whole request, also when the copy stopped part of the way; it
        // then lists just the pages that were copied.
        EXPECT_EQ(signals.count, 1);
        EXPECT_EQ(signals.newPages, row.newPages);
        EXPECT_EQ(signals.sourceIds, row.copied);
        const QStringList ids = target.worker->allPageIds();
        ASSERT_EQ(ids.size(), before.size() + row.newPages.size());
        const QStringList names = target.worker->templateNames();
        for (qsizetype i = 0; i < row.newPages.size(); ++i) {
            const int index = row.newPages.at(i);
            const QString &copy = ids.at(index);
            // A copy gets an id of its own: neither one the target had nor that of its source.
            EXPECT_FALSE(before.contains(copy) || row.sources.contains(copy));
            EXPECT_EQ(names.at(index), templates.at(i));
            EXPECT_EQ(WorkerFixture::strokesInFile(target.files, copy),
                      WorkerFixture::strokesInFile(source.fixture.files, row.copied.at(i)));
        }
        // Nothing of a page that failed to copy is left in the document.
        const QStringList pageFiles
            = QDir(target.files.documentPath()).entryList({QStringLiteral("*.qz")}, QDir::Files);
        // The target's own two pages were never drawn on or stored, so the page files found here
        // can only be those of the copies.
        EXPECT_EQ(pageFiles.size(), row.newPages.size());
    }
}

TEST(DocumentWorkerPageMap, MergedDeletionsSpareWhatIsStillInUse)
{
    // What speaks for keeping a page that the merged map has deleted. Nothing is the one case in
    // which the deletion goes through.
    enum class Use { Nothing, StoredFile, PendingStore, OpenInView };
    struct Row
    {
        const char *name;
        Use use;
        bool stays;
    };
    const std::vector<Row> rows = {
        {"a page deleted elsewhere goes", Use::Nothing, false},
        {"a page whose file is on disk stays", Use::StoredFile, true},
        {"a page with a store pending stays", Use::PendingStore, true},
        {"a page open in a view stays and is stored", Use::OpenInView, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WorkerFixture fixture(3);
        fixture.make();
        const auto merged = countMerges(*fixture.worker);
        fixture.worker->start();
        const QString id = fixture.pageId(1);
        std::shared_ptr<DocumentWorker::PageCacheToken> token;
        switch (row.use) {
        case Use::Nothing:
            break;
        case Use::StoredFile:
            ASSERT_TRUE(fixture.drawStroke(id));
            fixture.worker->requestStoreLines(id);
            break;
        // Drawn on, but with no store requested, unlike the case above.
        case Use::PendingStore:
            ASSERT_TRUE(fixture.drawStroke(id));
            break;
        case Use::OpenInView:
            // The token stands for the view and must live until the merge is over, so it is
            // declared outside the switch. The empty callback reaches the page's scene without
            // changing it.
            token = fixture.worker->cachePage(id);
            ASSERT_TRUE(fixture.onScene(id, [](Scene &) {}));
            break;
        }
        ASSERT_TRUE(fixture.worker->completeJobs());
        // A page file would be a reason of its own to keep the page; the view's row must start
        // without one, or it would prove nothing about open pages.
        ASSERT_FALSE(QFile::exists(fixture.files.pageLinesPath(id)) && row.use == Use::OpenInView);

        // The map is copied only after the jobs are done, so the deletion of page 1 is the one
        // difference from what the worker holds.
        PageMap remote = fixture.worker->pageMapCopy();
        remote.setAuthor(kOtherAuthor);
        remote.deletePage(1);
        fixture.worker->setPendingPageMap(remote);
        ASSERT_TRUE(fixture.worker->completeJobs());

        EXPECT_EQ(merged->load(), 1);
        // A kept page is still at index 1 of three; a deleted one has no index, which is -1, and
        // leaves two pages.
        EXPECT_EQ(fixture.worker->pageIndexForId(id), row.stays ? 1 : -1);
        EXPECT_EQ(fixture.worker->pageCount(), row.stays ? 3 : 2);
        // Nothing was drawn on this page, so its file can only come from the merge, which stores a
        // page it keeps for a view.
        if (row.use == Use::OpenInView) {
            EXPECT_TRUE(QFile::exists(fixture.files.pageLinesPath(id)));
        }
    }
}

TEST(DocumentWorkerPageMap, PendingMapsMergeTheLastAndOnlyRealChanges)
{
    WorkerFixture fixture(2);
    fixture.make();
    const auto merged = countMerges(*fixture.worker);
    fixture.worker->start();

    // What the worker has already changes nothing.
    fixture.worker->setPendingPageMap(fixture.worker->pageMapCopy());
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_EQ(merged->load(), 0);

    // Of two maps set before the worker gets to them, the later is merged, once.
    PageMap first = fixture.worker->pageMapCopy();
    // -1 appends, so first has three pages. second starts as a copy of it and has four, with the
    // added page at index 3; merging second alone therefore brings in both pages.
    first.setAuthor(kOtherAuthor);
    first.addPage(pagetest::newId(), QStringLiteral("Blank"), -1, InsertMode::Normal);
    PageMap second = first;
    const QString added = pagetest::newId();
    second.addPage(added, QStringLiteral("Lines"), -1, InsertMode::Normal);
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Keeps the worker's thread busy until both maps are set; otherwise it could merge first
    // before second arrives and count two merges. The limit of five seconds lets the worker go on
    // even if release is never set.
    fixture.worker->requestThreadCallback([release] {
        QElapsedTimer waited;
        waited.start();
        while (!release->load() && waited.elapsed() < 5000)
            QThread::msleep(5);
    });
    fixture.worker->setPendingPageMap(first);
    fixture.worker->setPendingPageMap(second);
    release->store(true);
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_EQ(merged->load(), 1);
    EXPECT_EQ(fixture.worker->pageCount(), 4);
    EXPECT_EQ(fixture.worker->pageIndexForId(added), 3);
    EXPECT_EQ(fixture.worker->templateNames().value(3), QStringLiteral("Lines"));
}

} // namespace
