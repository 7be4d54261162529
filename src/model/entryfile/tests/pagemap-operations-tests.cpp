/*
 * Drives a PageMap through its public calls and checks the state that results: page order,
 * templates, redirections, timestamps, log messages and the worker's own counts and pointers. The
 * tests fill a fresh map of author 1, change it, and read it back through getters or toJson.
 * Comparing toJson before and after a call shows that neither values nor timestamps in the JSON
 * moved, which a check of page ids alone would miss. Where messages matter, the eftest::Log is
 * created before the call that is expected to write them.
 */
#include "entryfile/id-validation.h"
#include "entryfile/pagemap.h"

#include "pagemap-test-support.h"

#include <QDateTime>
#include <QJsonArray>

#include <gtest/gtest.h>

// The document worker's open page, which the page map only points to.
class Page
{ };

namespace {

using eftest::ids;
using eftest::page;
using eftest::uuid;

// The pages are uuid(0) to uuid(count - 1), so page n stands at index n until a test moves or
// deletes something. They have no template and redirection -1.
PageMap mapOf(int count)
{
    PageMap map = eftest::pageMapBy(1);
    for (int n = 0; n < count; ++n)
        map.addPage(uuid(n), QString(), -1, InsertMode::Normal);
    return map;
}

TEST(PageMapOperations, InitializeWithTooFewTemplates)
{
    PageMap map = eftest::pageMapBy(1);
    eftest::Log log("qz.pagemap");
    // Three ids meet two templates, so the third page gets "Blank". The empty redirection list
    // draws no warning: with the last argument true the pages are numbered 0, 1, 2, and the count
    // of -1 is replaced by the number of pages.
    map.initializePages({uuid(1), uuid(2), uuid(3)}, {"t1", "t2"}, {}, -1, true);
    EXPECT_EQ(log.warnings(), QStringList {"Inconsistent pagemap vs templatemap count (3 vs 2)"});
    EXPECT_EQ(map.templates(), (QList<QString> {"t1", "t2", "Blank"}));
    EXPECT_EQ(map.redirections(), (QList<int> {0, 1, 2}));
    EXPECT_EQ(map.originalPageCount(), 3);
}

TEST(PageMapOperations, InitializeWithoutRedirections)
{
    PageMap map = eftest::pageMapBy(1);
    // With the last argument false the given redirections 5 and 6 are ignored and the count stays
    // -1.
    map.initializePages({uuid(1), uuid(2)}, {"a", "b"}, {5, 6}, -1, false);
    EXPECT_EQ(map.redirections(), (QList<int> {-1, -1}));
    EXPECT_EQ(map.originalPageCount(), -1);

    PageMap counted = eftest::pageMapBy(1);
    eftest::Log log("qz.pagemap");
    // One redirection for two pages drops the whole list instead of filling it up: the result is
    // 0, 1 and the 5 is gone. The explicit count of 4 is kept although there are two pages.
    counted.initializePages({uuid(1), uuid(2)}, {"a", "b"}, {5}, 4, true);
    EXPECT_EQ(log.warnings(),
              QStringList {"Inconsistent pagemap vs redirection map count (2 vs 1)"});
    EXPECT_EQ(counted.redirections(), (QList<int> {0, 1}));
    EXPECT_EQ(counted.originalPageCount(), 4);
}

TEST(PageMapOperations, AKnownPageIsNotAddedAgain)
{
    PageMap map = mapOf(2);
    // Page 1 is now known only as a deleted page. Adding its id again must not revive it or
    // overwrite its values; restorePage is what brings it back.
    map.deletePage(1);
    const QJsonObject before = map.toJson();
    map.addPage(uuid(0), QStringLiteral("x"), 3, InsertMode::Normal);
    map.addPage(uuid(1), QStringLiteral("x"), 3, InsertMode::Normal);
    EXPECT_EQ(map.toJson(), before);
    EXPECT_TRUE(map.restorePage(uuid(1)));
    EXPECT_EQ(ids(map), (std::vector<std::string> {page(0), page(1)}));
}

TEST(PageMapOperations, NormalInsertsOutrankRecoveredOnes)
{
    PageMap map = eftest::pageMapBy(1);
    map.insertPage(0, uuid(1), QStringLiteral("t"), 2, InsertMode::Normal);
    map.insertPage(1, uuid(2), QStringLiteral("t"), 2, InsertMode::Recovered);
    const auto normal = std::static_pointer_cast<PageMap::PageData>(map.pages().at(0));
    const auto recovered = std::static_pointer_cast<PageMap::PageData>(map.pages().at(1));
    // The second number is the counter that decides a merge. Normal writes start at 2 and
    // recovered ones at 1, even though the recovered page is inserted later, so a normal value
    // wins over a recovered one whichever came first.
    EXPECT_EQ(normal->templateName.timestamp, crdt::Id(1, 2));
    EXPECT_EQ(normal->redir.timestamp, crdt::Id(1, 2));
    EXPECT_EQ(normal->position.timestamp, crdt::Id(1, 2));
    EXPECT_EQ(recovered->templateName.timestamp, crdt::Id(1, 1));
    EXPECT_EQ(recovered->position.timestamp, crdt::Id(1, 1));
    // An empty template stays unwritten.
    map.insertPage(2, uuid(3), QString(), -1, InsertMode::Normal);
    EXPECT_EQ(map.templateAt(2), QString());
    EXPECT_FALSE(map.toJson().value("pages").toArray()[2].toObject().contains("template"));
}

TEST(PageMapOperations, InvalidIndicesChangeNothing)
{
    PageMap map = mapOf(3);
    const QJsonObject before = map.toJson();
    // With three pages, index 3 would still be valid here and append; 4 is the first one past the
    // end. The same holds for the target of movePages, while page indices themselves end at 2.
    map.insertPage(4, uuid(9), QString(), -1, InsertMode::Normal);
    map.insertPage(-1, uuid(9), QString(), -1, InsertMode::Normal);
    map.deletePage(3);
    map.deletePage(-1);
    map.movePages({0}, 4);
    map.movePages({-1}, 0);
    map.movePages({3}, 0);
    map.movePages({}, 0);
    map.setTemplate(3, QStringLiteral("x"));
    map.setRedirection(-1, 2);
    map.setVerticalScroll(3, 1.0);
    EXPECT_EQ(map.toJson(), before);
    // Reads outside the range answer with a neutral value: an empty id, -1 or no scroll position.
    EXPECT_EQ(map.pageIdAt(3), QString());
    EXPECT_EQ(map.redirectionAt(-1), -1);
    EXPECT_EQ(map.verticalScrollAt(5), std::nullopt);
}

TEST(PageMapOperations, MovesKeepTheirOrderInTheGap)
{
    PageMap map = mapOf(5);
    // The target 4 is a gap counted before anything is taken out, so the pages land in front of
    // page 4. They keep their order in the map, 0 before 2, not the order of the list.
    map.movePages({2, 0}, 4);
    EXPECT_EQ(ids(map), (std::vector<std::string> {page(1), page(3), page(0), page(2), page(4)}));
}

TEST(PageMapOperations, DeletedPagesStayAsTombstones)
{
    PageMap map = mapOf(3);
    EXPECT_EQ(map.lastOpenedPage(), -1);
    map.setLastOpenedPage(1);
    EXPECT_EQ(map.lastOpenedPage(), 1);
    map.deletePage(1);
    EXPECT_EQ(map.indexOf(uuid(1)), -1);
    EXPECT_EQ(map.lastOpenedPage(), -1);
    EXPECT_TRUE(map.hasPages());
    // The JSON lists visible pages first: uuid(0) and uuid(2) take places 0 and 1, and the deleted
    // uuid(1) follows at 2.
    const QJsonArray pages = map.toJson().value("pages").toArray();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[2].toObject().value("id").toString(), uuid(1));
    EXPECT_TRUE(pages[2].toObject().value("deleted").toObject().value("value").toBool());
}

TEST(PageMapOperations, LastOpenedPageOutOfRange)
{
    PageMap map = mapOf(2);
    map.setLastOpenedPage(0);
    eftest::Log log("qz.pagemap", true);
    // Valid values are 0 and 1. Others are turned down with a debug message, and the earlier
    // choice of page 0 survives.
    map.setLastOpenedPage(-1);
    map.setLastOpenedPage(2);
    EXPECT_EQ(log.messages(QtDebugMsg),
              (QStringList {"Invalid last page=-1 size=2", "Invalid last page=2 size=2"}));
    EXPECT_EQ(map.lastOpenedPage(), 0);
}

// Source pages 0, 1, 2 of a document of three pages, and one inserted page (redirection -1)
// between source pages 1 and 2.
PageMap mapWithInsertedPage()
{
    PageMap map = eftest::pageMapBy(1);
    map.initializePages({uuid(0), uuid(1), uuid(2)}, {"a", "b", "c"}, {}, 3, true);
    // Index 2 is behind source pages 0 and 1, so the redirections read 0, 1, -1, 2.
    map.insertPage(2, uuid(50), QString(), -1, InsertMode::Normal);
    return map;
}

// An inserted page keeps its share of source pages in front of it, here 2 of 3, whatever the new
// length. The count passed to resizePages covers source pages only, so 5 gives six entries.
TEST(PageMapOperations, ResizingKeepsInsertedPagesInPlace)
{
    PageMap grown = mapWithInsertedPage();
    grown.resizePages(5, true);
    // 2/3 of 5 rounds to 3: three source pages come before the inserted one.
    EXPECT_EQ(grown.redirections(), (QList<int> {0, 1, 2, -1, 3, 4}));
    EXPECT_EQ(grown.pageIdAt(3), uuid(50));
    EXPECT_EQ(grown.originalPageCount(), 5);

    PageMap shrunk = mapWithInsertedPage();
    shrunk.resizePages(2, true);
    // 2/3 of 2 rounds to 1.
    EXPECT_EQ(shrunk.redirections(), (QList<int> {0, -1, 1}));
    EXPECT_EQ(shrunk.pageIdAt(1), uuid(50));
    // The source page with the highest redirection goes, not the inserted page: uuid(0) and
    // uuid(1) remain, now on either side of uuid(50).
    EXPECT_EQ(shrunk.deletedPageIds(), QList<QString> {uuid(2)});
    EXPECT_EQ(shrunk.originalPageCount(), 2);
}

// With the flag false, pages with redirection -1 count as source pages too, so the count is that
// of all visible pages. New pages also get -1 and a generated id; surplus ones are deleted from
// the end.
TEST(PageMapOperations, ResizingWithoutInsertedPages)
{
    PageMap grown = mapOf(2);
    grown.resizePages(4, false);
    EXPECT_EQ(grown.redirections(), (QList<int> {-1, -1, -1, -1}));
    EXPECT_EQ(grown.pageIdAt(0), uuid(0));
    EXPECT_TRUE(entry::isValidPageId(grown.pageIdAt(3)));

    PageMap shrunk = mapOf(5);
    shrunk.resizePages(2, false);
    EXPECT_EQ(ids(shrunk), (std::vector<std::string> {page(0), page(1)}));
    EXPECT_EQ(shrunk.deletedPageIds().size(), 3);
}

// What a worker does each time it opens a document whose source kept its length: after the
// first load the page map stays as it is, stamps included.
TEST(PageMapOperations, ResizingAgainToTheSameCountChangesNothing)
{
    for (const bool keepInserted : {true, false}) {
        SCOPED_TRACE(keepInserted ? "keeping inserted pages" : "every page a source page");
        PageMap map = keepInserted ? mapWithInsertedPage() : mapOf(3);
        // The first call may still write, so the state to compare with is taken after it.
        map.resizePages(3, keepInserted);
        const PageMap loaded = map;
        const QJsonObject before = map.toJson();
        map.resizePages(3, keepInserted);
        EXPECT_EQ(map.toJson(), before);
        PageMap stored = loaded;
        // An empty merge result shows that the second resize left nothing for a stored copy to
        // take over.
        EXPECT_TRUE(stored.merge(map).empty());
    }
}

TEST(PageMapOperations, RedirectionsFollowTheirPages)
{
    PageMap map = mapOf(3);
    map.resetRedirections();
    EXPECT_EQ(map.redirections(), (QList<int> {0, 1, 2}));
    EXPECT_EQ(map.originalPageCount(), 3);
    map.setRedirection(1, 7);
    // The first reset numbered pages that had no redirection; a second one must not renumber them,
    // or the 7 would turn back into 1.
    map.resetRedirections();
    EXPECT_EQ(map.redirectionAt(1), 7);
}

TEST(PageMapOperations, ScrollPositionsLastAWeek)
{
    PageMap map = mapOf(2);
    EXPECT_EQ(map.verticalScrollAt(0), std::nullopt);
    map.setVerticalScroll(0, 42.5);
    EXPECT_EQ(map.verticalScrollAt(0), 42.5);

    // setVerticalScroll takes no time, so an older scroll time is brought in through JSON. The
    // map's own "uuids" table goes along because the "1" in "1:9" is an index into it.
    const auto scrolledDaysAgo = [&](int days) {
        const QString time = QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate);
        PageMap other(map);
        other.loadJson(QJsonObject {
            {"pages",
             QJsonArray {QJsonObject {
                 {"id", uuid(1)},
                 {"verticalScroll", QJsonObject {{"timestamp", "1:9"}, {"value", 3.0}}},
                 {"scrollTime", QJsonObject {{"timestamp", "1:9"}, {"value", time}}}}}},
            {"uuids", map.toJson().value("uuids")}});
        return other.verticalScrollAt(1);
    };
    // Seven days is the last age that still counts; at eight the stored 3.0 is no longer returned.
    EXPECT_EQ(scrolledDaysAgo(7), 3.0);
    EXPECT_EQ(scrolledDaysAgo(8), std::nullopt);
}

TEST(PageMapOperations, ModificationTimesAreSetAsGiven)
{
    PageMap map = mapOf(1);
    map.setModifiedTime(uuid(0), 50);
    // A direct write takes the smaller time as well, unlike a merge, which keeps the larger one.
    map.setModifiedTime(uuid(0), 10);
    EXPECT_EQ(map.modifiedTime(uuid(0)), 10);
    eftest::Log log("qz.pagemap");
    map.setModifiedTime(uuid(9), 1);
    EXPECT_EQ(log.warnings(),
              QStringList {"Unknown page id " + uuid(9) + " when setting modified time"});
}

TEST(PageMapOperations, WorkerBookkeeping)
{
    PageMap map = mapOf(2);
    EXPECT_TRUE(map.retainPage(uuid(0)));
    map.retainPage(uuid(0));
    EXPECT_EQ(map.cacheCount(uuid(0)), 2);
    EXPECT_TRUE(map.isPageCached(0));
    // Only the release that ends the last retain returns true: 2 to 1 gives false, 1 to 0 gives
    // true, and a further call with nothing retained gives false again.
    EXPECT_FALSE(map.releaseRetain(uuid(0)));
    EXPECT_TRUE(map.releaseRetain(uuid(0)));
    EXPECT_FALSE(map.releaseRetain(uuid(0)));
    EXPECT_FALSE(map.isPageCached(0));
    EXPECT_FALSE(map.retainPage(uuid(9)));
    EXPECT_EQ(map.cacheCount(uuid(9)), 0);

    const auto loaded = std::make_shared<Page>();
    map.setLoadedPageAt(1, loaded);
    EXPECT_EQ(map.loadedPageAt(1), loaded);
    // Copies do not carry the worker's state.
    EXPECT_EQ(PageMap(map).loadedPageAt(1), nullptr);
    map.releaseLoadedPage(uuid(1));
    EXPECT_EQ(map.loadedPageAt(1), nullptr);
    map.setLoadedPageAt(1, loaded);
    map.deletePage(1);
    // Deleting the page must drop the map's reference too, although the page stays as a tombstone;
    // only the local pointer is left.
    EXPECT_EQ(loaded.use_count(), 1);
}

} // namespace
