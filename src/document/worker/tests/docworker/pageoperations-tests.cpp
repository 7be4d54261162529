#include "docworker/pageoperations.h"

#include "worker/page/page.h"

#include "../page/page-test-support.h"

#include "entryfile/helper-functions.h"

#include "filesystem/file-system.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The worker as its page operations see it: a page map, pages that load empty, and a
// document lock given or refused.
class MapHost : public PageOperations::Host
{
public:
    explicit MapHost(const entry::Files &files) : m_files(files)
    {
        m_lockHook = [this](bool lock) { return !lock || lockGiven; };
    }

    const entry::Files &files() const override { return m_files; }
    const DocumentWorkerSettings &settings() const override { return m_settings; }
    void withPageMap(const std::function<void(PageMap &)> &edit) override
    {
        std::lock_guard lock(m_mutex);
        edit(map);
    }
    std::shared_ptr<Page> pageAt(int) override { return nullptr; }
    QString pageIdAt(int index) const override
    {
        std::lock_guard lock(m_mutex);
        return map.pageIdAt(index);
    }
    bool loadLines(Page &, int, const QString &) override { return false; }
    void initPage(Page &, int, const QString &, bool) override { }
    const std::function<bool(bool)> &documentLockHook() const override { return m_lockHook; }
    PageIO::StorePageResult storePage(const PageHandle &) override
    {
        return PageIO::StorePageResult::AllStored;
    }
    void deferStore(const QString &) override { }
    void pageModified(const QString &) override { }
    quint64 runningJobId() const override { return 1; }

    void pageMapChanged(const PageMap &) override { }
    void pageAdded(quint64, int) override { }
    void pagesCopied(quint64, const QList<int> &, const QStringList &) override { }
    void pagesMoved(quint64, const QList<int> &, const QList<int> &) override { }
    void pagesRemoved(quint64, const QList<int> &, const QStringList &ids) override
    {
        removed = ids;
    }
    void pagesRestored(quint64, const QList<int> &, const QStringList &ids) override
    {
        restored = ids;
    }
    void pagesChanged() override { }

    PageMap map;
    bool lockGiven = true;
    QStringList removed;
    QStringList restored;

private:
    mutable std::mutex m_mutex;
    entry::Files m_files;
    DocumentWorkerSettings m_settings;
    std::function<bool(bool)> m_lockHook;
};

bool storeTwoStrokes(const entry::Files &files, const QString &pageId)
{
    pagetest::HeldPage held(files, pageId);
    pagetest::appendStrokes(held.page.scene(), 2);
    return PageIO::storePage(nullptr, {&held.page, {files, pageId}, false})
        == PageIO::StorePageResult::AllStored;
}

// A deleted page's files come back with it on an undo; without the document lock they
// cannot be brought back, and a page that would come back without its strokes stays deleted
// instead. A page that never had files (a page of the document's own file) has only its
// place to come back to.
TEST(PageOperations, aDeletedPageComesBackOnlyWithItsFiles)
{
    struct Row
    {
        const char *name;
        bool hasFiles;
        bool lockForDelete;
        bool lockForRestore;
        bool back;
        int strokesAfter;
    };
    const std::vector<Row> rows {
        {"files, lock given", true, true, true, true, 2},
        {"files, lock refused for the undo", true, true, false, false, -1},
        {"no files, lock refused for the undo", false, true, false, true, -1},
        {"files, lock refused for the deletion", true, false, true, true, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        pagetest::LibraryFixture library;
        MapHost host(library.files);
        const QString kept = pagetest::newId();
        host.map.addPage(kept, entry::blankTemplateName(), -1, InsertMode::Normal);
        host.map.addPage(library.pageId, entry::blankTemplateName(), -1, InsertMode::Normal);
        if (row.hasFiles) {
            ASSERT_TRUE(storeTwoStrokes(library.files, library.pageId));
        }
        PageOperations operations(host);

        host.lockGiven = row.lockForDelete;
        operations.remove({1});
        EXPECT_EQ(host.removed, QStringList {library.pageId});
        // Without the lock the files are not touched: they are where they were.
        EXPECT_EQ(FileSystem::instance().exists(library.pagePath()),
                  row.hasFiles && !row.lockForDelete);

        host.lockGiven = row.lockForRestore;
        operations.restore({{library.pageId}, {kept, library.pageId}});
        EXPECT_EQ(host.restored, row.back ? QStringList {library.pageId} : QStringList {});
        EXPECT_EQ(host.map.indexOf(library.pageId), row.back ? 1 : -1);
        EXPECT_EQ(pagetest::loadedStrokeCount(library.files, library.pageId), row.strokesAfter);
    }
}

} // namespace
