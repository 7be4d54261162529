#include "entryfile/pagemap.h"

#include "pagemap-test-support.h"

#include <gtest/gtest.h>

namespace {

using eftest::canonicalJson;
using eftest::ids;
using eftest::page;
using eftest::uuid;

// A map of author 1 and a copy of it that author 2 edits.
struct TwoCopies
{
    TwoCopies(int count = 4)
    {
        one = eftest::pageMapBy(1);
        for (int n = 0; n < count; ++n)
            one.addPage(uuid(n), QStringLiteral("T"), n, InsertMode::Normal);
        two = one;
        two.setAuthor(eftest::author(2));
    }
    PageMap one;
    PageMap two;
};

// A copy leaves out scroll positions and modification times; merging the original into
// it brings them back.
PageMap fullCopy(const PageMap &map)
{
    PageMap copy(map);
    copy.merge(map);
    return copy;
}

// Merges each into a copy of the other and checks both reach the same map.
void expectConvergence(const PageMap &a, const PageMap &b)
{
    PageMap ab = fullCopy(a);
    ab.merge(b);
    PageMap ba = fullCopy(b);
    ba.merge(a);
    EXPECT_EQ(canonicalJson(ab), canonicalJson(ba));
    EXPECT_EQ(ids(ab), ids(ba));
}

TEST(PageMapMerge, MergingACopyBack)
{
    TwoCopies maps;
    maps.one.setVerticalScroll(1, 5.0);
    maps.one.setModifiedTime(uuid(2), 99);
    const PageMap copy(maps.one);
    const auto before = ids(maps.one);
    EXPECT_TRUE(maps.one.merge(copy).empty());
    EXPECT_EQ(ids(maps.one), before);

    // The copy lacks scroll and modification times: the merge brings them in.
    PageMap into(copy);
    const auto result = into.merge(maps.one);
    EXPECT_EQ(result.changed, (std::vector<QString> {uuid(1), uuid(2)}));
    EXPECT_EQ(into.verticalScrollAt(1), 5.0);
    EXPECT_EQ(into.modifiedTime(uuid(2)), 99);
}

TEST(PageMapMerge, AnAppendedPageIsAdded)
{
    TwoCopies maps;
    maps.two.addPage(uuid(10), QString(), -1, InsertMode::Normal);
    const auto result = maps.one.merge(maps.two);
    EXPECT_EQ(result.added, std::vector<QString> {uuid(10)});
    EXPECT_EQ(ids(maps.one), ids(maps.two));
}

TEST(PageMapMerge, DeletedOnOneSideMovedOnTheOther)
{
    TwoCopies maps;
    maps.one.deletePage(0);
    maps.two.movePages({0}, 4);
    PageMap one(maps.one);
    const auto intoOne = one.merge(maps.two);
    EXPECT_TRUE(intoOne.deletionChanged.empty());
    PageMap two(maps.two);
    const auto intoTwo = two.merge(maps.one);
    EXPECT_EQ(intoTwo.deletionChanged, std::vector<QString> {uuid(0)});
    EXPECT_EQ(ids(one), (std::vector<std::string> {page(1), page(2), page(3)}));
    expectConvergence(maps.one, maps.two);
}

TEST(PageMapMerge, ConcurrentAppendsByTwoAuthors)
{
    TwoCopies maps;
    maps.one.addPage(uuid(10), QString(), -1, InsertMode::Normal);
    maps.two.addPage(uuid(20), QString(), -1, InsertMode::Normal);
    PageMap ab(maps.one);
    ab.merge(maps.two);
    EXPECT_EQ(ab.pageCount(), 6);
    expectConvergence(maps.one, maps.two);
}

TEST(PageMapMerge, ConcurrentEditsOfEveryKind)
{
    TwoCopies maps(6);
    maps.one.movePages({0, 5}, 3);
    maps.one.setTemplate(1, QStringLiteral("Grid"));
    maps.one.setVerticalScroll(2, 10.0);
    maps.one.setModifiedTime(uuid(3), 500);
    maps.one.insertPage(1, uuid(30), QString(), -1, InsertMode::Normal);
    maps.one.setLastOpenedPage(2);
    maps.two.deletePage(4);
    maps.two.setTemplate(1, QStringLiteral("Dots"));
    maps.two.setVerticalScroll(2, 20.0);
    maps.two.setModifiedTime(uuid(3), 700);
    maps.two.insertPage(1, uuid(40), QString(), -1, InsertMode::Normal);
    maps.two.resizePages(8, true);
    expectConvergence(maps.one, maps.two);

    PageMap merged = fullCopy(maps.one);
    merged.merge(maps.two);
    // The modification time merges to the larger one; registers by their timestamps.
    EXPECT_EQ(merged.modifiedTime(uuid(3)), 700);
    EXPECT_EQ(merged.originalPageCount(), 8);
}

TEST(PageMapMerge, DifferentNumberingGoesThroughJson)
{
    // Each map has its own author at index 1, so index 1 means another author in each.
    PageMap one = eftest::pageMapBy(1);
    PageMap two = eftest::pageMapBy(2);
    for (int n = 0; n < 3; ++n)
        one.addPage(uuid(n), QString(), -1, InsertMode::Normal);
    two.addPage(uuid(10), QStringLiteral("x"), -1, InsertMode::Normal);
    {
        eftest::Log log("qz.pagemap");
        PageMap merged(one);
        const auto result = merged.merge(two);
        EXPECT_TRUE(log.warnings().contains("UUID index maps not equal"));
        EXPECT_EQ(result.added, std::vector<QString> {uuid(10)});
        EXPECT_EQ(merged.pageCount(), 4);
    }
    expectConvergence(one, two);

    // Once numbered alike, the direct path gives the same as the JSON path did.
    PageMap viaJson(one);
    viaJson.merge(two);
    PageMap direct(viaJson);
    direct.merge(two);
    EXPECT_EQ(canonicalJson(direct), canonicalJson(viaJson));
}

TEST(PageMapMerge, LastOpenedStaysVisible)
{
    TwoCopies maps;
    maps.one.setLastOpenedPage(1);
    maps.two.deletePage(2);
    // Written twice, so newer than ours; page 3 there, the same id as here.
    maps.two.setLastOpenedPage(0);
    maps.two.setLastOpenedPage(2);
    maps.one.deletePage(3);
    // Other's last opened page is deleted here: back to ours, with a new write.
    eftest::Log log("qz.pagemap");
    maps.one.merge(maps.two);
    EXPECT_EQ(log.warnings(), QStringList {"Update last opened page to 1"});
    EXPECT_EQ(maps.one.pageIdAt(maps.one.lastOpenedPage()), uuid(1));
}

TEST(PageMapMerge, LastOpenedFallsBackToTheFirstPage)
{
    // Through JSON, where the other map's deletions arrive with its last opened page: when
    // ours is gone too, page 0 is chosen.
    PageMap one = eftest::pageMapBy(1);
    for (int n = 0; n < 4; ++n)
        one.addPage(uuid(n), QString(), -1, InsertMode::Normal);
    one.setLastOpenedPage(1);
    PageMap two = eftest::pageMapBy(2);
    two.loadJson(one.toJson());
    two.setLastOpenedPage(2);
    two.setLastOpenedPage(2);
    two.deletePage(1);
    two.deletePage(1);
    eftest::Log log("qz.pagemap");
    one.merge(two);
    EXPECT_TRUE(log.warnings().contains("Update last opened page to 0"));
    EXPECT_EQ(one.lastOpenedPage(), 0);
    EXPECT_EQ(ids(one), (std::vector<std::string> {page(0), page(3)}));
}

TEST(PageMapMerge, OtherDeletedTheLastOpenedPage)
{
    TwoCopies maps;
    maps.one.setLastOpenedPage(1);
    PageMap two(maps.one);
    two.setAuthor(eftest::author(2));
    two.deletePage(1);
    eftest::Log log("qz.pagemap");
    maps.one.merge(two);
    EXPECT_TRUE(log.warnings().isEmpty());
    EXPECT_EQ(maps.one.lastOpenedPage(), -1);
}

TEST(PageMapMerge, MergingTwiceReportsNothing)
{
    TwoCopies maps;
    maps.two.movePages({3}, 0);
    maps.two.setTemplate(0, QStringLiteral("x"));
    EXPECT_FALSE(maps.one.merge(maps.two).empty());
    EXPECT_TRUE(maps.one.merge(maps.two).empty());
}

} // namespace
