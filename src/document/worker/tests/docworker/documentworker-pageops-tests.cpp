/*
 * Exercises page moves, copies, deletions, restores and additions on a running worker, as well as
 * the page file copying, the resource clean-up and the worker registration behind them. The worker
 * tests queue requests, wait for the queue, then compare the page order, the reported signals and
 * the files on disk. fixture.pageId(i) stays the id of the page that began at index i, which is
 * how a page is followed after its index has changed. The page copy tests work on the files alone,
 * without a worker.
 */
#include "worker-test-support.h"

#include "worker/page/pagecopyhelper.h"
#include "worker/workerregistration.h"

#include "scene/model/sceneitem-image.h"

#include "entryfile/helper-functions.h"

#include "testsupport/category-log.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

#include <gtest/gtest.h>

namespace {

using workertest::WorkerFixture;

// The last emission of a signal with a job id, taken on the worker thread.
struct PageSignals
{
    // The three signals share the fields: a move fills from and to, a copy to and sources, a
    // removal from and sources. A field that a signal does not carry keeps its earlier value, so a
    // test reads just the fields of the request it made.
    explicit PageSignals(DocumentWorker &worker)
    {
        QObject::connect(
            &worker, &DocumentWorker::pagesMoved, &worker,
            [this](qulonglong, const QList<int> &f, const QList<int> &t) {
                std::lock_guard lock(mutex);
                from = f;
                to = t;
            },
            Qt::DirectConnection);
        QObject::connect(
            &worker, &DocumentWorker::pagesCopied, &worker,
            [this](qulonglong, const QList<int> &pages, const QStringList &ids) {
                std::lock_guard lock(mutex);
                to = pages;
                sources = ids;
            },
            Qt::DirectConnection);
        QObject::connect(
            &worker, &DocumentWorker::pagesRemoved, &worker,
            [this](qulonglong, const QList<int> &pages, const QStringList &ids) {
                std::lock_guard lock(mutex);
                from = pages;
                sources = ids;
            },
            Qt::DirectConnection);
    }
    std::mutex mutex;
    QList<int> from;
    QList<int> to;
    QStringList sources;
};

TEST(DocumentWorkerPageOps, MovedPagesLandTogetherInTheirOrder)
{
    WorkerFixture fixture(4);
    fixture.make();
    PageSignals signals(*fixture.worker);
    fixture.worker->start();
    // The destination counts in the order before the move: 3 means in front of page 3. With pages
    // 0 and 1 taken out, that place is index 1, so they land at 1 and 2.
    fixture.worker->requestMovePages({0, 1}, 3);
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_EQ(signals.from, QList<int>({0, 1}));
    EXPECT_EQ(signals.to, QList<int>({1, 2}));
    EXPECT_EQ(
        fixture.worker->allPageIds(),
        QStringList({fixture.pageId(2), fixture.pageId(0), fixture.pageId(1), fixture.pageId(3)}));
}

TEST(DocumentWorkerPageOps, CopiedPagesGoToTheEndWithTheirFiles)
{
    WorkerFixture fixture(5);
    fixture.make();
    PageSignals signals(*fixture.worker);
    fixture.worker->start();
    ASSERT_TRUE(fixture.drawStroke(fixture.pageId(1)));
    // The copies follow document order and not the order of the request: page 1 goes to index 5
    // and page 3 to index 6. The destination 99 is cut to the end of the five pages.
    fixture.worker->requestCopyPages({3, 1}, 99);
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_EQ(signals.to, QList<int>({5, 6}));
    EXPECT_EQ(signals.sources, QStringList({fixture.pageId(1), fixture.pageId(3)}));
    const QStringList ids = fixture.worker->allPageIds();
    ASSERT_EQ(ids.size(), 7);
    // Index 5 is the copy of page 1, the one page with a stroke, which was drawn but not
    // explicitly stored before the copy was requested.
    EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, ids.at(5)), 1);
    // The work area may remain after a copy, but nothing may be left in it.
    EXPECT_FALSE(QDir(entry::file::workAreaPath(fixture.files.rootPath())).exists()
                 && !QDir(entry::file::workAreaPath(fixture.files.rootPath())).isEmpty());
}

TEST(DocumentWorkerPageOps, DeletedPagesReportedAscendingRemovedDescending)
{
    WorkerFixture fixture(3);
    fixture.make();
    PageSignals signals(*fixture.worker);
    fixture.worker->start();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(fixture.drawStroke(fixture.pageId(i)));
    fixture.worker->requestDeletePages({0, 2});
    ASSERT_TRUE(fixture.worker->completeJobs());
    // The two lists run in opposite directions: the indices are {0, 2}, while the ids are those of
    // page 2 and then page 0. Removing from the back keeps the lower indices valid. Don't pair the
    // lists by position.
    EXPECT_EQ(signals.from, QList<int>({0, 2}));
    EXPECT_EQ(signals.sources, QStringList({fixture.pageId(2), fixture.pageId(0)}));
    EXPECT_FALSE(QFile::exists(fixture.files.pageLinesPath(fixture.pageId(0))));
    EXPECT_TRUE(QFile::exists(fixture.files.pageLinesPath(fixture.pageId(1))));
}

// An undo of a deletion brings the pages back at their places with what was drawn on them
// and the page of the original file each one shows (a PDF's), also when every page went and
// a blank one took their place.
TEST(DocumentWorkerPageOps, DeletedPagesComeBackWithTheirStrokes)
{
    struct Row
    {
        const char *name;
        QList<int> deleted;
    };
    const std::vector<Row> rows {{"some pages", {1, 2}}, {"every page", {0, 1, 2, 3}}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WorkerFixture fixture(4);
        // Gives the pages different redirections, so that one restored with a neighbour's value,
        // or with none, fails the check at the end.
        for (int page = 0; page < 4; ++page)
            fixture.pageMap.setRedirection(page, page);
        fixture.make();
        PageSignals signals(*fixture.worker);
        fixture.worker->start();
        const QStringList original = fixture.worker->allPageIds();
        for (int page : row.deleted)
            ASSERT_TRUE(fixture.drawStroke(fixture.pageId(page)));
        fixture.worker->requestDeletePages(row.deleted);
        ASSERT_TRUE(fixture.worker->completeJobs());
        // Kept as the worker reported it, in the order of removal; this is the list that the
        // restore takes.
        const QStringList removed = signals.sources;
        ASSERT_EQ(removed.size(), row.deleted.size());
        // In the "every page" row this holds the id of the blank page that took their place, which
        // the original list lacks.
        const QStringList left = fixture.worker->allPageIds();

        QSignalSpy restored(fixture.worker.get(), &IDocumentWorker::pagesRestored);
        // The second argument is the page order to bring back; empty, it leaves the pages to
        // return to the places they had.
        fixture.worker->requestRestorePages(removed, {});
        ASSERT_TRUE(fixture.worker->completeJobs());
        ASSERT_TRUE(QTest::qWaitFor([&] { return restored.count() == 1; }, 5000));
        // Read with the blank page still in the list, since the reported places count it too.
        QStringList now = fixture.worker->allPageIds();
        QList<int> places;
        for (const QString &id : removed)
            places.append(static_cast<int>(now.indexOf(id)));
        // The ids come in order of removal, the reported places in ascending order.
        std::sort(places.begin(), places.end());
        EXPECT_EQ(restored.at(0).at(1).value<QList<int>>(), places);
        // The blank page that stood in for them stays until it is deleted in turn.
        for (const QString &id : left) {
            if (!original.contains(id))
                now.removeAll(id);
        }
        EXPECT_EQ(now, original);
        const PageMap map = fixture.worker->pageMapCopy();
        for (int page : row.deleted) {
            EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, fixture.pageId(page)), 1)
                << page;
            // The page is looked up by id, so this holds wherever a blank page has shifted the
            // indices.
            EXPECT_EQ(map.redirectionAt(map.indexOf(fixture.pageId(page))), page) << page;
        }
    }
}

// An undo of a move puts the pages back in the order they had; pages named that are gone
// are passed over.
TEST(DocumentWorkerPageOps, RestoredOrderPutsMovedPagesBack)
{
    WorkerFixture fixture(5);
    fixture.make();
    fixture.worker->start();
    const QStringList original = fixture.worker->allPageIds();
    // Moving pages 0 and 3 to the end of the five gives 1, 2, 4, 0, 3. The deletion runs after the
    // move, so its index 0 is the page that began at index 1.
    fixture.worker->requestMovePages({0, 3}, 5);
    fixture.worker->requestDeletePages({0});
    ASSERT_TRUE(fixture.worker->completeJobs());
    const QString gone = fixture.pageId(1);
    ASSERT_FALSE(fixture.worker->allPageIds().contains(gone));
    // No page is to be restored here, just the order. The list still names the deleted page, which
    // must neither come back nor upset the places of the others.
    fixture.worker->requestRestorePages({}, original);
    ASSERT_TRUE(fixture.worker->completeJobs());
    QStringList expected = original;
    expected.removeAll(gone);
    EXPECT_EQ(fixture.worker->allPageIds(), expected);
}

// The blank page that replaces the last deleted one is written only under the document
// lock.
TEST(DocumentWorkerPageOps, ReplacementOfTheLastPageIsStoredUnderTheLock)
{
    for (const bool lockGiven : {true, false}) {
        SCOPED_TRACE(lockGiven ? "lock given" : "lock refused");
        std::atomic<bool> locked {false};
        std::atomic<bool> storedOutsideLock {false};
        WorkerFixture fixture(2);
        // The worker calls this with true to take the document lock and with false to give it
        // back. locked mirrors the outcome, so a refused lock counts as not held.
        fixture.make([&](bool lock) {
            if (!lock) {
                locked = false;
                return true;
            }
            locked = lockGiven;
            return lockGiven;
        });
        // Direct, so that locked is read at the moment of the emission; a queued slot could run
        // after the lock was given back and report a store that was in order.
        QObject::connect(
            fixture.worker.get(), &IDocumentWorker::linesStored, fixture.worker.get(),
            [&] { storedOutsideLock = storedOutsideLock || !locked; }, Qt::DirectConnection);
        fixture.worker->start();
        fixture.worker->requestDeletePages({0, 1});
        fixture.worker->requestThreadCallback([] {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.worker->jobQueueSize() == 0; }, 5000));
        fixture.worker->requestThreadCallback([] {});
        QTest::qWait(50);
        const QStringList ids = fixture.worker->allPageIds();
        // A document is not left without pages: deleting both brings in one blank page, whose id
        // is new and has to be read from the worker.
        ASSERT_EQ(ids.size(), 1);
        // The file is there exactly when the lock was given.
        EXPECT_EQ(QFile::exists(fixture.files.pageLinesPath(ids.at(0))), lockGiven);
        EXPECT_FALSE(storedOutsideLock);
        // Without the lock the page waits to be stored.
        EXPECT_EQ(fixture.worker->pendingStorePageIds().contains(ids.at(0)), !lockGiven);
    }
}

TEST(DocumentWorkerPageOps, AddedPageTakesBlankAtTheStartAndIsStoredLater)
{
    WorkerFixture fixture(2);
    fixture.make();
    fixture.worker->start();
    // Left at its defaults: with no template named, the page gets "Blank".
    DocumentWorkerPageSettings first;
    fixture.worker->requestAddPage(0, first);
    DocumentWorkerPageSettings wished;
    // Asks for an id that the second page already has; the page must still be added, under another
    // id.
    wished.pageId = QUuid(fixture.pageId(1));
    wished.templateName = QStringLiteral("Lined");
    // -1 appends. With two pages to begin with and one added in front, this page ends up at index
    // 3.
    fixture.worker->requestAddPage(-1, wished);
    // The page count grows before an add's job has noted the page for its deferred store:
    // wait for the job queued behind both adds instead.
    auto drained = std::make_shared<std::atomic<bool>>(false);
    fixture.worker->requestThreadCallback([drained] { drained->store(true); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return drained->load(); }, 5000));
    ASSERT_EQ(fixture.worker->pageCount(), 4);
    const QStringList templates = fixture.worker->templateNames();
    EXPECT_EQ(templates.value(0), "Blank");
    EXPECT_EQ(templates.value(3), "Lined");
    // A wished id that the document has already is not taken.
    EXPECT_NE(fixture.worker->pageIdAt(3), fixture.pageId(1));
    // Both added pages are noted for a later store; completeJobs then writes them.
    EXPECT_EQ(fixture.worker->pendingStorePageIds().size(), 2);
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_TRUE(QFile::exists(fixture.files.pageLinesPath(fixture.worker->pageIdAt(0))));
}

TEST(PageCopy, RefusesPageIdsThatAreNoPageIds)
{
    // make() is not called, as the copying needs only the fixture's files and ids.
    WorkerFixture fixture(1);
    for (const QString &bad : {QStringLiteral(".."), QStringLiteral("../x"), QString()}) {
        // The bad id is tried first as the target and then as the source, since both become part
        // of a path. An empty id is refused as well.
        EXPECT_FALSE(pagecopy::copyPageFiles(fixture.files, fixture.pageId(0), fixture.files, bad))
            << bad.toStdString();
        EXPECT_FALSE(pagecopy::copyPageFiles(fixture.files, bad, fixture.files, pagetest::newId()))
            << bad.toStdString();
    }
    // The refusal comes before anything is created, so not even the work area may exist.
    EXPECT_FALSE(QFile::exists(entry::file::workAreaPath(fixture.files.rootPath())));
}

TEST(PageCopy, InterruptedRenameIsUndoneOnTheNextStart)
{
    WorkerFixture fixture(1);
    const QString root = fixture.files.rootPath();
    // The page file lies at its final place while its metadata is still in the work area, under
    // the page's id and then the document's. mid() cuts off the root, because writeFile is given
    // paths relative to it.
    const QString page = pagetest::newId();
    // A rename that moved the page file but not its metadata.
    fixture.dir.writeFile(fixture.files.pageLinesPath(page).mid(root.size()), "moved");
    fixture.dir.writeFile(
        QStringLiteral(".workarea/%1/%2/%1-metadata.json").arg(page, fixture.files.id().toString()),
        "{}");
    // The marker names the document and page whose rename was under way; the clean-up is given the
    // root alone and has to learn them from there.
    ASSERT_TRUE(entry::file::setPageCopyMarker(root, {fixture.files.id(), page}));
    pagecopy::cleanUpAfterInterruptedRename(root);
    // A page file without its metadata is half a page, so it is removed again and not completed.
    EXPECT_FALSE(QFile::exists(fixture.files.pageLinesPath(page)));
}

// Resources pasted since the last store are in the scene only; the clean-up keeps them.
TEST(DocumentWorkerResources, CleanUpKeepsWhatTheLivePageHolds)
{
    WorkerFixture fixture(1);
    fixture.make();
    fixture.worker->start();
    const QString page = fixture.pageId(0);
    // Keeps the page loaded to the end of the test. Without it the scene could be dropped after
    // the store, and the image added later would have no live page to stay in.
    const auto token = fixture.worker->cachePage(page);
    const QUuid stored = QUuid::createUuid();
    const QUuid pasted = QUuid::createUuid();
    const auto nameOf = [](const QUuid &id) { return id.toString(QUuid::WithoutBraces) + ".png"; };
    // Adds both the image resource and an item that refers to it, so the image is in use on the
    // page and not merely registered. ensureLayer comes first because the item is appended to
    // layer 0.
    const auto addImage = [&](const QUuid &id) {
        return fixture.onScene(page, [&, id](Scene &scene) {
            scene.ensureLayer();
            ImageDesc desc;
            desc.name = {nameOf(id), crdt::Id(1, 12)};
            scene.resourceManager().addImage(id, desc);
            auto item = std::make_shared<SceneImageItem>();
            item->imageRef = {id, crdt::Id(1, 30)};
            scene.tree().findNode(scene.layerIdAt(0))->appendItems({item});
        });
    };
    ASSERT_TRUE(addImage(stored));
    // Both files are written now, but pasted joins the scene only after the store. The page file
    // therefore names stored alone, and pasted is known to the live scene alone.
    for (const QUuid &id : {stored, pasted})
        fixture.dir.writeFile(
            fixture.files.resourcePath(page, nameOf(id)).mid(fixture.files.rootPath().size()),
            "png");
    fixture.worker->requestStoreLines(page);
    ASSERT_TRUE(fixture.worker->completeJobs());
    ASSERT_TRUE(addImage(pasted));
    // Set after the store, so the page is marked as having stale resources when the clean-up runs.
    ASSERT_TRUE(fixture.files.setPageStaleMarker(page));
    // Named by neither the page file nor the scene, so this is the one file that the clean-up may
    // delete.
    const QString orphan = nameOf(QUuid::createUuid());
    fixture.dir.writeFile(
        fixture.files.resourcePath(page, orphan).mid(fixture.files.rootPath().size()), "png");

    QSignalSpy done(fixture.worker.get(), &IDocumentWorker::cleanupStaleResourcesCompleted);
    fixture.worker->requestCleanStaleResources({page});
    fixture.worker->requestThreadCallback([] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 5000));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_TRUE(QFile::exists(fixture.files.resourcePath(page, nameOf(stored))));
    EXPECT_TRUE(QFile::exists(fixture.files.resourcePath(page, nameOf(pasted))));
    EXPECT_FALSE(QFile::exists(fixture.files.resourcePath(page, orphan)));
    // The page file does not name the pasted image yet: the marker stays for the store.
    EXPECT_TRUE(fixture.files.pageHasStaleMarker(page));
}

TEST(DocumentWorkerRegistration, DocumentsGetTheRealWorker)
{
    registerDocumentWorker();
    WorkerFixture fixture(1);
    // The fixture lends its files and page map; its own worker is never made, so the one under
    // test comes from the registered factory.
    IDocumentWorker::Setup setup;
    setup.files = fixture.files;
    setup.fileType = QStringLiteral("notebook");
    setup.pageMap = fixture.pageMap;
    std::unique_ptr<IDocumentWorker> worker(createDocumentWorker(setup));
    // Gives null if the factory returned some other kind of worker. The unique_ptr keeps
    // ownership; real is only a view of it.
    auto *real = qobject_cast<DocumentWorker *>(worker.get());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->allPageIds(), fixture.pageMap.pageIds());
    // The factory outlives the test, so it is emptied again to keep later tests from getting the
    // real worker through it.
    setDocumentWorkerFactory({});
}

} // namespace
