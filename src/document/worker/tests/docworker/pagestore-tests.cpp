/*
 * Each test drives a PageStore against a fake host whose settings, lock hook, cache answer and
 * write result are plain fields set by the test. The store's calls back into the host are appended
 * as text to one list, which most checks compare entry by entry, so both the content and the order
 * of the notifications count. StoreFixture builds the library, host, store and locked page in that
 * order, and the tests then run load, store or update on the page. Real page files are written and
 * read unless a test forces a write result.
 */
#include "docworker/pagestore.h"

#include "../page/page-test-support.h"

#include "testsupport/fixtures.h"

#include "filesystem/file-system.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using pagetest::LibraryFixture;
using Code = Page::StatusCode;

// A document of one page as the store sees it, and a record of what the store tells.
class RecordingHost : public PageStore::Host
{
public:
    explicit RecordingHost(const entry::Files &files) : m_files(files) { }

    const entry::Files &files() const override { return m_files; }
    const DocumentWorkerSettings &settings() const override { return workerSettings; }
    QUuid author() const override { return pagetest::kAuthor; }
    // Handed out by reference, so a hook that a test assigns after the store was built is still
    // seen. It is empty by default, and loads are expected to succeed that way.
    const std::function<bool(bool lock)> &documentLockHook() const override { return lockHook; }
    // Answers the mark and clears it in one step: after pageDirty = true the first call gives true
    // and the next gives false.
    bool clearPageDirty(const QString &) override { return std::exchange(pageDirty, false); }
    std::optional<QSizeF> backingPageSize(int) override { return std::nullopt; }
    bool landscape() const override { return false; }
    bool isPageCached(const QString &) const override { return cached; }
    // Sets Ready straight on the page without going through statusChanged, which is why a good
    // load records "init" but no status entry.
    void initPage(Page &page, int, const QString &, bool) override
    {
        told.push_back(QStringLiteral("init"));
        page.setStatus({Code::Ready, {}});
    }
    // A forced result returns before anything is written, so those tests leave no page file;
    // without one the real write runs.
    PageIO::StorePageResult storePage(const PageHandle &handle) override
    {
        if (storeResult)
            return *storeResult;
        return PageIO::storePage(nullptr, handle);
    }
    void deferStore(const QString &) override { told.push_back(QStringLiteral("deferred")); }
    void statusChanged(const QString &, const Page::Status &status) override
    {
        told.push_back(QStringLiteral("status %1").arg(static_cast<int>(status.code)));
    }
    void linesReady(int index) override { told.push_back(QStringLiteral("ready %1").arg(index)); }
    void linesStored(int index, const QString &, qint64 size) override
    {
        told.push_back(QStringLiteral("stored %1").arg(index));
        storedSize = size;
    }
    void errorOccurred() override { told.push_back(QStringLiteral("error")); }
    void unsavedChangesChanged(bool unsaved) override
    {
        told.push_back(QStringLiteral("unsaved %1").arg(unsaved));
    }

    DocumentWorkerSettings workerSettings;
    std::function<bool(bool lock)> lockHook;
    bool pageDirty = false;
    bool cached = true;
    std::optional<PageIO::StorePageResult> storeResult;
    // Entries stay until a test clears them; tests clear the list after load() so that they
    // compare only what the store call adds.
    QStringList told;
    // Starts at -1, which no file size can equal, so a store that never reports its size is
    // noticed.
    qint64 storedSize = -1;

private:
    // A reference, not a copy: the files must outlive the host. StoreFixture ensures it by
    // declaring library before host.
    const entry::Files &m_files;
};

// Builds the same text as RecordingHost::statusChanged; the two formats must change together or
// every expected status entry stops matching.
QString status(Code code)
{
    return QStringLiteral("status %1").arg(static_cast<int>(code));
}

struct StoreFixture
{
    StoreFixture() : host(library.files), store(host)
    {
        EXPECT_TRUE(FileSystem::instance().mkpath(library.files.documentPath()));
        // The page stays locked for the whole life of the fixture. The destructor body unlocks it
        // before the members are destroyed, while the page still exists.
        page.lock();
    }
    ~StoreFixture() { page.unlock(); }

    // The page file with count strokes, written as a store writes it.
    void writePageFile(int count)
    {
        // Uses a page object of its own, so the file changes while the fixture's page in memory
        // keeps its strokes and the host's mark stays as it was.
        pagetest::HeldPage held(library.files, library.pageId);
        pagetest::appendStrokes(held.page.scene(), count);
        ASSERT_EQ(PageIO::storePage(nullptr, {&held.page, {library.files, library.pageId}}),
                  PageIO::StorePageResult::AllStored);
    }

    bool load() { return store.load(page, 0, library.pageId); }

    LibraryFixture library;
    RecordingHost host;
    PageStore store;
    Page page;
};

// What goes wrong, the page's status after it and what the host is told.
struct FailureCase
{
    const char *name;
    // Runs before the load in the load test but after a successful load in the store test, where a
    // refused lock or low memory would otherwise spoil the setup.
    std::function<void(StoreFixture &)> arrange;
    Code code;
    QStringList told;
};

TEST(PageStore, AFirstLoadReadsThePageFileOrStartsAnEmptyPage)
{
    // With 0 strokes no page file is written and the load must still succeed with an empty page;
    // with 3 the strokes come from the file. The host is told the same in both cases.
    for (const int strokes : {0, 3}) {
        StoreFixture fixture;
        if (strokes > 0)
            fixture.writePageFile(strokes);
        fixture.host.pageDirty = true;
        ASSERT_TRUE(fixture.load()) << strokes;
        EXPECT_EQ(fixture.page.status().code, Code::Ready) << strokes;
        EXPECT_EQ(pagetest::strokeCount(fixture.page.scene()), strokes);
        EXPECT_EQ(fixture.host.told,
                  QStringList({QStringLiteral("ready 0"), QStringLiteral("init")}))
            << strokes;
        // The load took the page's changed-on-disk mark with it.
        EXPECT_FALSE(fixture.host.pageDirty) << strokes;
        // A Ready page is not read again.
        fixture.host.told.clear();
        ASSERT_TRUE(fixture.load());
        EXPECT_TRUE(fixture.host.told.isEmpty()) << strokes;
    }
}

// Only the unreadable file reports "error" as well, and does so before the status; a refused lock
// or low memory shows in the status alone.
TEST(PageStore, APageThatCannotBeLoadedSaysWhy)
{
    const std::vector<FailureCase> cases = {
        {"lock refused",
         [](StoreFixture &f) { f.host.lockHook = [](bool) { return false; }; },
         Code::Locked,
         {status(Code::Locked)}},
        {"low memory",
         [](StoreFixture &f) { f.host.workerSettings.hasEnoughMemory = [] { return false; }; },
         Code::LowMemoryError,
         {status(Code::LowMemoryError)}},
        {"broken file",
         [](StoreFixture &f) {
             // The file must exist with unusable contents: a page without a file loads as an empty
             // page and would not fail.
             ASSERT_TRUE(qztest::writeFile(f.library.pagePath(), QByteArray("not a page")));
         },
         Code::LoadError,
         {QStringLiteral("error"), status(Code::LoadError)}},
    };
    for (const FailureCase &c : cases) {
        StoreFixture fixture;
        c.arrange(fixture);
        EXPECT_FALSE(fixture.load()) << c.name;
        EXPECT_EQ(fixture.page.status().code, c.code) << c.name;
        EXPECT_EQ(fixture.host.told, c.told) << c.name;
    }
}

TEST(PageStore, AStoreWritesThePageAndLeavesOnlyAKeptPageLoaded)
{
    for (const bool cached : {true, false}) {
        StoreFixture fixture;
        fixture.host.cached = cached;
        ASSERT_TRUE(fixture.load());
        pagetest::appendStrokes(fixture.page.scene(), 2);
        fixture.host.told.clear();
        ASSERT_TRUE(fixture.store.store(fixture.page, 0, fixture.library.pageId)) << cached;
        // Counted through the files and id rather than the page object, which has been emptied by
        // now when cached is false.
        EXPECT_EQ(pagetest::loadedStrokeCount(fixture.library.files, fixture.library.pageId), 2);
        EXPECT_EQ(fixture.host.storedSize, FileSystem::instance().size(fixture.library.pagePath()));
        // A kept page stays Ready (and is told nothing new); another is emptied.
        const QStringList told = cached
            ? QStringList({QStringLiteral("stored 0")})
            : QStringList({status(Code::None), QStringLiteral("stored 0")});
        EXPECT_EQ(fixture.host.told, told) << cached;
        EXPECT_EQ(fixture.page.status().code, cached ? Code::Ready : Code::None);
    }
}

TEST(PageStore, AStoreThatCannotBeMadeKeepsTheChangesWaiting)
{
    const QString deferred = QStringLiteral("deferred");
    const std::vector<FailureCase> cases = {
        {"disk full",
         [](StoreFixture &f) { f.host.workerSettings.hasDiskSpace = [] { return false; }; },
         Code::StorageError,
         {status(Code::StorageError), deferred}},
        {"lock refused",
         [](StoreFixture &f) { f.host.lockHook = [](bool) { return false; }; },
         Code::Ready,
         {deferred}},
        // What was not written stays in memory and in the view, and is stored again.
        {"write failed",
         [](StoreFixture &f) { f.host.storeResult = PageIO::StorePageResult::OtherError; },
         Code::Ready,
         {QStringLiteral("error"), deferred, QStringLiteral("unsaved 1")}},
        // Too large stays too large until the next edit defers it anew.
        {"too large",
         [](StoreFixture &f) { f.host.storeResult = PageIO::StorePageResult::TooLargeError; },
         Code::TooLargeError,
         {QStringLiteral("error"), status(Code::TooLargeError)}},
    };
    for (const FailureCase &c : cases) {
        StoreFixture fixture;
        ASSERT_TRUE(fixture.load()) << c.name;
        fixture.host.told.clear();
        c.arrange(fixture);
        EXPECT_FALSE(fixture.store.store(fixture.page, 0, fixture.library.pageId)) << c.name;
        EXPECT_EQ(fixture.page.status().code, c.code) << c.name;
        EXPECT_EQ(fixture.host.told, c.told) << c.name;
        // The fixture never writes a file here, so one that exists would come from the failed
        // store. In the rows that force storeResult the host itself skips the write.
        EXPECT_FALSE(FileSystem::instance().exists(fixture.library.pagePath())) << c.name;
    }
}

TEST(PageStore, UnsavedChangesAreToldWhenTheFirstStoreFailsAndTheLastIsMade)
{
    StoreFixture fixture;
    ASSERT_TRUE(fixture.load());
    const QString id = fixture.library.pageId;
    fixture.host.storeResult = PageIO::StorePageResult::OtherError;
    EXPECT_FALSE(fixture.store.store(fixture.page, 0, id));
    EXPECT_FALSE(fixture.store.store(fixture.page, 0, id));
    // The list is not cleared between the two failed stores, so a count of 1 shows that the second
    // failure did not repeat the message.
    EXPECT_EQ(fixture.host.told.count(QStringLiteral("unsaved 1")), 1);
    // Without a forced result the host writes for real again, so the next store succeeds and ends
    // the unsaved state.
    fixture.host.storeResult.reset();
    fixture.host.told.clear();
    EXPECT_TRUE(fixture.store.store(fixture.page, 0, id));
    EXPECT_TRUE(fixture.host.told.contains(QStringLiteral("unsaved 0")));
    fixture.host.told.clear();
    // Nothing was unsaved before this store, so it must not announce the end of that state a
    // second time.
    EXPECT_TRUE(fixture.store.store(fixture.page, 0, id));
    EXPECT_FALSE(fixture.host.told.contains(QStringLiteral("unsaved 0")));
}

TEST(PageStore, APageChangedOnDiskIsReadAgainWhenItIsUpdated)
{
    StoreFixture fixture;
    fixture.writePageFile(1);
    ASSERT_TRUE(fixture.load());
    fixture.writePageFile(4);
    // Not marked as changed, the page stays as it is.
    EXPECT_TRUE(fixture.store.update(fixture.page, 0, fixture.library.pageId));
    EXPECT_EQ(pagetest::strokeCount(fixture.page.scene()), 1);
    // The file holds 4 strokes and the page 1; only this mark makes update() read the file, taking
    // the count from 1 to 4.
    fixture.host.pageDirty = true;
    EXPECT_TRUE(fixture.store.update(fixture.page, 0, fixture.library.pageId));
    EXPECT_EQ(pagetest::strokeCount(fixture.page.scene()), 4);
    EXPECT_EQ(fixture.page.status().code, Code::Ready);
}

} // namespace
