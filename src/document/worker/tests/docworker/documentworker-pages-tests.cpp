#include "worker-test-support.h"

#include "scene/pagefile/pagefile-header.h"

#include "testsupport/category-log.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

using workertest::WorkerFixture;
using Fs = fstest::FailingFileSystem::Operation;

// A store timeout of an hour: no edit but a stroke is stored by the timer while a test runs.
void startWithoutTimedStores(WorkerFixture &fixture)
{
    qputenv("PELLOMA_STORE_TIMEOUT", "3600000");
    fixture.make();
    fixture.worker->start();
    qunsetenv("PELLOMA_STORE_TIMEOUT");
}

TEST(DocumentWorkerPages, MissingPageFileLoadsAsAnEmptyReadyPage)
{
    WorkerFixture fixture;
    fixture.make();
    fixture.worker->start();
    const QString id = fixture.pageId(0);
    QSignalSpy ready(fixture.worker.get(), &DocumentWorker::pageLinesReady);
    fixture.worker->requestLoadLines(id);
    ASSERT_TRUE(fixture.worker->completeJobs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, 5000));
    EXPECT_EQ(fixture.worker->pageForId(id)->status().code, Page::StatusCode::Ready);
    // Loading a ready page again reads nothing.
    fixture.worker->requestLoadLines(id);
    ASSERT_TRUE(fixture.worker->completeJobs());
    QCoreApplication::processEvents();
    EXPECT_EQ(ready.count(), 1);
}

TEST(DocumentWorkerPages, EditsAreStoredOnceAfterTheStoreTimeout)
{
    constexpr int kTimeout = 800;
    qputenv("PELLOMA_STORE_TIMEOUT", QByteArray::number(kTimeout));
    WorkerFixture fixture;
    fixture.make();
    fixture.worker->start();
    qunsetenv("PELLOMA_STORE_TIMEOUT");
    const QString id = fixture.pageId(1);
    const auto token = fixture.worker->cachePage(id);
    QSignalSpy pending(fixture.worker.get(), &IDocumentWorker::hasPendingChanged);
    // Each edit comes well within the timeout of the one before and pushes the store back.
    QElapsedTimer sinceLastEdit;
    for (int i = 0; i < 4; ++i) {
        sinceLastEdit.start();
        ASSERT_TRUE(fixture.drawStroke(id, float(i * 10)));
        QTest::qWait(20);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.record.count("stored ") > 0; }, 10000));
    // The store timer is a coarse one, which may fire up to 5% early.
    EXPECT_GE(sinceLastEdit.elapsed(), kTimeout * 95 / 100);
    QTest::qWait(300);
    EXPECT_EQ(fixture.record.count("stored " + id), 1);
    EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, id), 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.count() >= 2; }, 5000));
    EXPECT_TRUE(pending.first().at(0).toBool());
    EXPECT_FALSE(pending.last().at(0).toBool());
}

// Strokes do not wait for the store timeout: with one of an hour, and strokes that come
// faster than any timeout, they are stored all the same, soon after the first of them.
TEST(DocumentWorkerPages, StrokesAreStoredSoonWhateverTheStoreTimeout)
{
    WorkerFixture fixture;
    startWithoutTimedStores(fixture);
    const QString id = fixture.pageId(0);
    const auto token = fixture.worker->cachePage(id);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(fixture.drawStroke(id, float(i * 10)));
        QTest::qWait(100);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.record.count("stored " + id) > 0; }, 30000));
    EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, id), 3);
}

TEST(DocumentWorkerPages, StoredPageNoViewHoldsIsWiped)
{
    WorkerFixture fixture;
    fixture.make();
    fixture.worker->start();
    const QString id = fixture.pageId(0);
    ASSERT_TRUE(fixture.drawStroke(id));
    fixture.worker->requestStoreLines(id);
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_EQ(fixture.record.count("stored " + id), 1);
    // Wiped after its store (its thumbnail job may load it again afterwards).
    EXPECT_EQ(fixture.record.count(QStringLiteral("status %1 0").arg(id)), 1);
    EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, id), 1);
}

// A store that cannot be written keeps the page's changes pending and tries again.
TEST(DocumentWorkerPages, RefusedOrFailedStoresStayPending)
{
    enum class Refusal { DocumentLock, Rename };
    for (const Refusal refusal : {Refusal::DocumentLock, Refusal::Rename}) {
        SCOPED_TRACE(refusal == Refusal::DocumentLock ? "document lock" : "rename");
        std::atomic<bool> lockGiven {true};
        WorkerFixture fixture;
        fixture.make([&](bool lock) { return !lock || lockGiven.load(); });
        fixture.worker->start();
        const QString id = fixture.pageId(0);
        const auto token = fixture.worker->cachePage(id);
        ASSERT_TRUE(fixture.drawStroke(id));
        if (refusal == Refusal::DocumentLock)
            lockGiven = false;
        else
            fixture.fileSystem.fail(Fs::Rename, ".qz.tmp");
        fixture.worker->requestStoreLines(id);
        fixture.worker->requestThreadCallback([] {});
        ASSERT_TRUE(fixture.worker->completeJobs());
        EXPECT_EQ(fixture.record.count("stored "), 0);
        EXPECT_EQ(fixture.worker->pendingStorePageIds(), QStringList({id}));
        EXPECT_FALSE(QFile::exists(fixture.files.pageLinesPath(id)));

        lockGiven = true;
        fixture.fileSystem.heal(Fs::Rename);
        ASSERT_TRUE(fixture.worker->completeJobs());
        EXPECT_EQ(fixture.record.count("stored " + id), 1);
        EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, id), 1);
        EXPECT_TRUE(fixture.worker->pendingStorePageIds().isEmpty());
    }
}

TEST(DocumentWorkerPages, TooNewPageFileIsReadOnlyAndNeverOverwritten)
{
    WorkerFixture fixture;
    fixture.make();
    const QString id = fixture.pageId(0);
    const QByteArray newer = scenefile::versionHeader(7) + QByteArray(64, '\x07');
    ASSERT_TRUE(FileSystem::instance().mkpath(fixture.files.documentPath()));
    ASSERT_TRUE(qztest::writeFile(fixture.files.pageLinesPath(id), newer));
    // An older copy left by an interrupted store must not stand in for it.
    const QString backup = fixture.files.pageLinesPath(id) + ".backup";
    ASSERT_TRUE(qztest::writeFile(backup, {}));
    // Written second, the backup would be newer than the page file whenever the clock ticked
    // between the writes, and a newer backup is the page to keep.
    QFile backupFile(backup);
    ASSERT_TRUE(backupFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(backupFile.setFileTime(
        QFileInfo(fixture.files.pageLinesPath(id)).lastModified().addSecs(-60),
        QFileDevice::FileModificationTime));
    backupFile.close();
    fixture.worker->start();
    fixture.worker->requestLoadLines(id);
    fixture.worker->onModifiedPageId(id);
    fixture.worker->requestStoreLines(id);
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_EQ(fixture.worker->pageForId(id)->status().code, Page::StatusCode::VersionError);
    EXPECT_EQ(qztest::readFile(fixture.files.pageLinesPath(id)), newer);
    EXPECT_EQ(fixture.record.count("stored "), 0);
}

TEST(DocumentWorkerPages, ConflictCopyIsMergedStoredAndRemoved)
{
    WorkerFixture fixture;
    fixture.make();
    const QString id = fixture.pageId(0);
    const QString remote = fixture.files.pageLinesPath(id) + ".remote";
    {
        // The other device's copy of the page: two strokes of its own author.
        pagetest::HeldPage other(fixture.files, id);
        other.page.scene().setAuthor(QUuid::createUuid(), false, true);
        pagetest::appendStrokes(other.page.scene(), 2, 8, 500);
        ASSERT_EQ(PageIO::storeLines(other.page, remote, 6), LinesWriteResult::Written);
    }
    fixture.worker->start();
    const auto token = fixture.worker->cachePage(id);
    ASSERT_TRUE(fixture.drawStroke(id));
    EXPECT_FALSE(fixture.worker->requestResolveConflict(pagetest::newId()));
    EXPECT_TRUE(fixture.worker->requestResolveConflict(id));
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_FALSE(QFile::exists(remote));
    EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, id), 3);

    qztest::CategoryLogCapture log("qz.docworker");
    EXPECT_TRUE(fixture.worker->requestResolveConflict(id));
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_FALSE(log.messages(QtWarningMsg)
                     .filter("No conflict file found when resolving conflict for")
                     .isEmpty());
}

// A reload that finds a page file too new to read moves it aside as a conflict copy, but
// never over a conflict copy that still waits to be merged.
TEST(DocumentWorkerPages, ReloadKeepsAWaitingConflictCopy)
{
    WorkerFixture fixture;
    fixture.make();
    const QString id = fixture.pageId(0);
    const QString path = fixture.files.pageLinesPath(id);
    fixture.worker->start();
    const auto token = fixture.worker->cachePage(id);
    ASSERT_TRUE(fixture.drawStroke(id));
    fixture.worker->requestStoreLines(id);
    ASSERT_TRUE(fixture.worker->completeJobs());

    const QByteArray newer = scenefile::versionHeader(7) + QByteArray(64, '\x07');
    const QByteArray waiting = scenefile::versionHeader(6) + QByteArray(8, '\x01');
    ASSERT_TRUE(qztest::writeFile(path, newer));
    ASSERT_TRUE(qztest::writeFile(path + ".remote", waiting));
    ASSERT_TRUE(qztest::writeFile(fixture.files.dirtyPath(), {}));
    fixture.worker->requestUpdatePages({id});
    fixture.worker->requestStoreLines(id);
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_EQ(qztest::readFile(path), newer);
    EXPECT_EQ(qztest::readFile(path + ".remote"), waiting);
}

TEST(DocumentWorkerPages, UpdatesReloadOnlyCachedPages)
{
    WorkerFixture fixture(4);
    fixture.make();
    const auto first = fixture.worker->cachePage(fixture.pageId(0));
    const auto second = fixture.worker->cachePage(fixture.pageId(2));
    qztest::CategoryLogCapture log("qz.docworker");
    fixture.worker->requestUpdatePages(
        {pagetest::newId(), fixture.pageId(1), fixture.pageId(2), fixture.pageId(0)});
    EXPECT_EQ(fixture.worker->jobQueueSize(), 2);
    EXPECT_EQ(log.messages(QtWarningMsg).filter("Unable to find pageNo for id").size(), 1);
    EXPECT_EQ(log.messages(QtInfoMsg).filter("Skipping uncached page").size(), 1);
}

TEST(DocumentWorkerPages, CacheTokensKeepThePageUntilTheLastGoes)
{
    WorkerFixture fixture;
    fixture.make();
    fixture.worker->start();
    const QString id = fixture.pageId(0);
    EXPECT_EQ(fixture.worker->cachePage(pagetest::newId()), nullptr);
    auto first = fixture.worker->cachePage(id);
    auto second = fixture.worker->cachePage(id);
    fixture.worker->requestLoadLines(id);
    ASSERT_TRUE(fixture.worker->completeJobs());
    const std::weak_ptr<Page> page = fixture.worker->pageForId(id);
    first.reset();
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_FALSE(page.expired());
    second.reset();
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_TRUE(page.expired());
    EXPECT_FALSE(fixture.worker->isPageCached(id));
}

// An edit queued just before the last token goes is stored with the release, before the
// page is dropped; a deferred store after it would find only the file.
TEST(DocumentWorkerPages, EditsBeforeTheLastTokenGoesAreStored)
{
    WorkerFixture fixture;
    startWithoutTimedStores(fixture);
    const QString id = fixture.pageId(0);
    auto token = fixture.worker->cachePage(id);
    ASSERT_TRUE(fixture.drawStroke(id));
    // Still in the queue when the token goes, so that the flush of the deferred stores that
    // comes with it does not see it yet.
    fixture.worker->requestThreadSceneCallback(id, [](Scene *scene) {
        (void)scene->addLine(scene->layerIdAt(0), pagetest::strokeOf(6, 50));
        return true;
    });
    token.reset();
    // A job behind the release, on another page, so that nothing flushes the deferred stores.
    ASSERT_TRUE(fixture.onScene(fixture.pageId(1), [](Scene &) {}));
    EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, id), 2);
    EXPECT_FALSE(fixture.worker->pendingStorePageIds().contains(id));
}

TEST(DocumentWorkerPages, BlockingCallbackAnswersOrTimesOut)
{
    WorkerFixture fixture;
    fixture.make();
    fixture.worker->start();
    const QString id = fixture.pageId(0);
    const auto answer = blockingSceneCallback<bool>(
        *fixture.worker, id, [](Scene *scene) { return scene != nullptr; }, 5000);
    EXPECT_EQ(answer, std::optional<bool>(true));
    QElapsedTimer timer;
    timer.start();
    const auto missing = blockingSceneCallback<bool>(
        *fixture.worker, pagetest::newId(), [](Scene *) { return true; }, 5000);
    EXPECT_FALSE(missing.has_value());
    EXPECT_LT(timer.elapsed(), 4000);
    EXPECT_FALSE(blockingSceneCallback<bool>(
                     *fixture.worker, id, [](Scene *) { return true; }, 0)
                     .has_value());
    ASSERT_TRUE(fixture.worker->completeJobs());
}

// A dropped callback wakes its caller from whichever thread lets go of it last, the caller's
// own included; the caller once held the result's lock while posting, so that case hung.
TEST(DocumentWorkerPages, DroppedBlockingCallbacksNeverHoldTheirCaller)
{
    WorkerFixture fixture;
    fixture.make();
    fixture.worker->start();
    for (int i = 0; i < 300; ++i) {
        const auto missing = blockingSceneCallback<bool>(
            *fixture.worker, pagetest::newId(), [](Scene *) { return true; }, 5000);
        ASSERT_FALSE(missing.has_value()) << i;
    }
    ASSERT_TRUE(fixture.worker->completeJobs());
}

// A search of every page loads each page's scene in turn, and the worker kept each: a
// document of 100,000 pages grew by gigabytes and kept them while its worker lived. A walk
// over the pages keeps only the last pages it loaded, besides the pages a view holds and a
// page whose edit waits for its store, which are the same objects afterwards and keep the
// edit.
TEST(DocumentWorkerPages, AWalkOverEveryPageKeepsOnlyTheLastPagesItLoaded)
{
    constexpr int kKept = DocumentWorker::kWalkedPagesKept;
    constexpr int kPages = 2 * kKept + 100;
    WorkerFixture fixture(kPages);
    startWithoutTimedStores(fixture);
    const QString viewed = fixture.pageId(7);
    const QString edited = fixture.pageId(200);
    const auto token = fixture.worker->cachePage(viewed);
    ASSERT_TRUE(fixture.drawStroke(edited));
    const std::weak_ptr<Page> viewedBefore = fixture.worker->pageForId(viewed);
    const std::weak_ptr<Page> editedBefore = fixture.worker->pageForId(edited);

    const QStringList ids = fixture.worker->allPageIds();
    struct Walk
    {
        std::vector<std::weak_ptr<Page>> walked;
        int mostHeld = 0;
        int loaded = 0;
    };
    const auto walk = [&] {
        auto result = std::make_shared<Walk>();
        auto done = std::make_shared<std::atomic<bool>>(false);
        fixture.worker->requestThreadMultipleSceneCallback(
            [&ids, result, done](SceneProvider *provider) {
                for (const QString &id : ids) {
                    LockedPage locked = provider->lockedPage(id);
                    if (!locked)
                        continue;
                    ++result->loaded;
                    result->walked.push_back(locked.page());
                    const int held
                        = int(std::count_if(result->walked.begin(), result->walked.end(),
                                            [](const auto &page) { return !page.expired(); }));
                    result->mostHeld = std::max(result->mostHeld, held);
                }
                done->store(true);
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done->load(); }, 60000));
        EXPECT_TRUE(fixture.worker->completeJobs());
        return result;
    };
    const auto held = [](const Walk &walk) {
        return int(std::count_if(walk.walked.begin(), walk.walked.end(),
                                 [](const auto &page) { return !page.expired(); }));
    };
    const auto first = walk();
    EXPECT_EQ(first->loaded, kPages);
    // The pages last walked, the one a view holds and the edited one.
    EXPECT_LE(first->mostHeld, kKept + 2);
    EXPECT_EQ(held(*first), kKept + 2);
    EXPECT_EQ(fixture.worker->pageForId(viewed), viewedBefore.lock());
    EXPECT_EQ(fixture.worker->pageForId(edited), editedBefore.lock());
    EXPECT_EQ(WorkerFixture::strokesInFile(fixture.files, edited), 1);
    // A second walk finds what the first kept loaded, and keeps as much.
    const auto second = walk();
    EXPECT_EQ(second->loaded, kPages);
    EXPECT_LE(second->mostHeld, kKept + 2);
    EXPECT_EQ(held(*second), kKept + 2);
}

} // namespace
