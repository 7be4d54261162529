// The page selection bound to a document of a library with its real worker: the selection
// follows its pages when the worker adds, deletes or moves pages, and numbers and ids given
// from outside are resolved through the worker's page map.

#include "documentsearch/pageselection.h"

#include "libraryview-test-support.h"

#include "worker/documentworker.h"
#include "worker/workerregistration.h"

#include "entry/documentworker.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using libraryviewtest::waitUntil;

class PageSelectionWithWorker : public libraryviewtest::LibraryViewTest
{
protected:
    void SetUp() override
    {
        registerDocumentWorker();
        document = addDocument({.name = QStringLiteral("Notes"), .pageCount = kPages});
        QStringList ids;
        for (int index = 0; index < kPages; ++index)
            ids.append(entry::Id::createUuid().toString());
        document->setPageAndTemplateLists(ids, QStringList(kPages, QString()), {});
        document->ensurePageMap();
        selection.setLibrary(library.get());
        selection.setDocumentId(document->id());
        worker = std::dynamic_pointer_cast<DocumentWorker>(
            document->acquireDocumentWorker(Document::WorkerAcquireBehavior::ExistingOnly));
        ASSERT_TRUE(worker);
        ASSERT_TRUE(waitUntil([&] { return worker->pageCount() == kPages; }));
        originalIds = worker->allPageIds();
    }

    void TearDown() override
    {
        worker.reset();
        setDocumentWorkerFactory({});
    }

    // Runs a page job and waits until the selection has taken the page change in.
    void runAndFollow(const std::function<void()> &job)
    {
        QSignalSpy changed(&selection, &PageSelection::selectionChanged);
        job();
        ASSERT_TRUE(waitUntil([&] { return !changed.isEmpty(); }));
    }

    static constexpr int kPages = 6;
    std::shared_ptr<Document> document;
    PageSelection selection;
    std::shared_ptr<DocumentWorker> worker;
    QStringList originalIds;
};

TEST_F(PageSelectionWithWorker, NumbersAndIdsAreResolvedThroughThePageMap)
{
    selection.setPageNumbers({5, 1, 9});
    EXPECT_EQ(selection.pages(), (QList<int> {1, 5}));
    EXPECT_EQ(selection.pageIds(), (QStringList {originalIds[1], originalIds[5]}));

    selection.setPageIds({originalIds[3], QStringLiteral("not-a-page"), originalIds[0]});
    EXPECT_EQ(selection.pages(), (QList<int> {0, 3}));

    selection.clear();
    selection.addRange(7, 2);
    EXPECT_EQ(selection.pages(), (QList<int> {2, 3, 4, 5}));
    QSignalSpy changed(&selection, &PageSelection::selectionChanged);
    selection.add(kPages);
    selection.add(-1);
    EXPECT_EQ(changed.size(), 0);
    EXPECT_FALSE(selection.containsOriginalPages());
    EXPECT_EQ(selection.notePageCount(), 4);
}

TEST_F(PageSelectionWithWorker, TheSelectionFollowsItsPagesThroughPageJobs)
{
    selection.add(2);
    selection.add(4);
    const QStringList selected {originalIds[2], originalIds[4]};

    // A page deleted before the selected ones moves them down.
    runAndFollow([&] { worker->requestDeletePages({0}); });
    EXPECT_EQ(selection.pages(), (QList<int> {1, 3}));
    EXPECT_EQ(selection.pageIds(), selected);

    // A page added in front moves them up again.
    runAndFollow([&] { worker->requestAddPage(0, {}); });
    EXPECT_EQ(selection.pages(), (QList<int> {2, 4}));
    EXPECT_EQ(selection.pageIds(), selected);

    // A selected page moved to the front keeps its place in the selection by id.
    runAndFollow([&] { worker->requestMovePages({4}, 0); });
    EXPECT_EQ(selection.pages(), (QList<int> {0, 3}));
    EXPECT_EQ(selection.pageIds(), (QStringList {originalIds[4], originalIds[2]}));

    // A selected page that is deleted leaves the selection.
    QSignalSpy counted(&selection, &PageSelection::countChanged);
    runAndFollow([&] { worker->requestDeletePages({0}); });
    EXPECT_EQ(selection.pages(), (QList<int> {2}));
    EXPECT_EQ(selection.pageIds(), QStringList {originalIds[2]});
    EXPECT_EQ(counted.size(), 1);
}

// What an undo brings back, or the order it puts back, moves the picked pages with it.
TEST_F(PageSelectionWithWorker, TheSelectionFollowsItsPagesThroughAnUndo)
{
    // Page 4 picked, pages 1 and 2 moved behind it: 0 3 4 1 2 5.
    selection.add(4);
    runAndFollow([&] { worker->requestMovePages({1, 2}, 5); });
    ASSERT_EQ(selection.pages(), QList<int> {2});

    // The order put back: page 4 is the fifth page again, not the third.
    runAndFollow([&] { worker->requestRestorePages({}, originalIds); });
    EXPECT_EQ(selection.pages(), QList<int> {4});
    EXPECT_EQ(selection.pageIds(), QStringList {originalIds[4]});

    // Pages before the pick deleted and brought back move it down and up again.
    runAndFollow([&] { worker->requestDeletePages({0, 1}); });
    EXPECT_EQ(selection.pages(), QList<int> {2});
    runAndFollow([&] { worker->requestRestorePages({originalIds[0], originalIds[1]}, {}); });
    EXPECT_EQ(selection.pages(), QList<int> {4});
    EXPECT_EQ(selection.pageIds(), QStringList {originalIds[4]});
}

} // namespace
