/*
 * Exercises DocumentPageList by itself, without a document around it. The list answers either from
 * plain lists of ids, templates and redirections or from a page map; hasPageMap() tells which, and
 * listedCount() falls to 0 once the page map has taken the ids over. The tests take lists from
 * JSON of the older format and from setLists() through resizing, moving into a page map, merging
 * and copying. Page ids are made anew on each run, so a test keeps the ids it made and compares
 * with those.
 */
#include "document/documentpagelist.h"

#include "entryfile/entry-id.h"
#include "entryfile/helper-functions.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <vector>

namespace {

const crdt::Uuid kAuthor = crdt::Uuid::fromString("11111111-2222-3333-4444-555555555555");

// Gives count new ids in page order, and an empty list for 0. Two calls share no id, so a test can
// tell appended pages from the first ones.
QStringList freshIds(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids.append(entry::createUuidString());
    return ids;
}

// The lists of format 1 as the content file holds them.
TEST(DocumentPageListAlone, ReadsTheOlderLists)
{
    const QStringList ids = freshIds(3);
    const QJsonArray pages = QJsonArray::fromStringList(ids);
    struct Case
    {
        const char *name;
        QJsonObject content;
        // Handed to readVersion1(). For a notebook the redirections in the content are ignored, as
        // the last case shows.
        bool notebook;
        int count;
        // The expected listedCount(), which also steers the checks below: 0 means no ids came in
        // and the read must answer false, and more than the three given ids means that some were
        // made.
        int listed;
        // One number for each page, or empty when there are none. In {0, -1, 1} the pages 0 and 2
        // stand on pages 0 and 1 of the import, and page 1 on none.
        QList<int> redirections;
        // -1 stands for no known count. Redirections of a wrong length take the count down with
        // them, while a notebook keeps it.
        int original;
    };
    // count and listed differ in the case of a zero pageCount: count() still gives one page
    // although no id is listed. With three ids and a pageCount of 5, two ids are made to fill the
    // gap.
    const Case cases[] = {
        {"as listed", {{"pages", pages}, {"pageCount", 3}}, true, 3, 3, {}, -1},
        {"no count: the listed ones", {{"pages", pages}}, true, 3, 3, {}, -1},
        {"a count of none: at least one", {{"pageCount", 0}}, true, 1, 0, {}, -1},
        {"a larger count gets ids", {{"pages", pages}, {"pageCount", 5}}, true, 5, 5, {}, -1},
        {"redirections of an import",
         {{"pages", pages},
          {"pageCount", 3},
          {"redirectionPageMap", QJsonArray {0, -1, 1}},
          {"originalPageCount", 2}},
         false,
         3,
         3,
         {0, -1, 1},
         2},
        {"redirections of another length are dropped",
         {{"pages", pages},
          {"pageCount", 3},
          {"redirectionPageMap", QJsonArray {0, 1}},
          {"originalPageCount", 2}},
         false,
         3,
         3,
         {},
         -1},
        {"a notebook has none",
         {{"pages", pages},
          {"pageCount", 3},
          {"redirectionPageMap", QJsonArray {0, -1, 1}},
          {"originalPageCount", 2}},
         true,
         3,
         3,
         {},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentPageList list(kAuthor);
        // The answer says whether the ids changed. The list starts empty, so anything listed is a
        // change.
        EXPECT_EQ(list.readVersion1(c.content, c.notebook), c.listed > 0) << "the ids changed";
        // Reading the older format leaves the lists in charge; the move into a page map is a step
        // of its own, ensurePageMap().
        EXPECT_FALSE(list.hasPageMap());
        EXPECT_EQ(list.count(), c.count);
        EXPECT_EQ(list.listedCount(), c.listed);
        // As vectors: Qt 6.4 compares two empty lists with a null and a kept buffer through
        // memcmp on the null one, which the undefined-behaviour sanitizer refuses.
        const QList<int> redirections = list.redirections();
        EXPECT_EQ(std::vector<int>(redirections.begin(), redirections.end()),
                  std::vector<int>(c.redirections.begin(), c.redirections.end()));
        EXPECT_EQ(list.originalPageCount(), c.original);
        // With nothing listed there is no id to look up. Page numbers start at 0, so the third id
        // belongs to page 2.
        if (c.listed > 0) {
            EXPECT_EQ(list.pageIdAt(1), ids.at(1));
            EXPECT_EQ(list.pageNumberFromId(ids.at(2)), 2);
        }
        // Ids made for a larger count are new on every read.
        if (c.listed <= ids.size()) {
            // The condition skips the case with 5 listed ids. The others, with 0 or 3, must find
            // the same ids again and answer false.
            EXPECT_FALSE(list.readVersion1(c.content, c.notebook)) << "read again, no change";
        }
    }
}

TEST(DocumentPageListAlone, TheOlderListsMoveIntoThePageMap)
{
    const QStringList ids = freshIds(3);
    DocumentPageList list(kAuthor);
    list.setLists(ids, {"Lined", "Grid", "Dots"}, {0, -1, 1});
    // The 2 is the last opened page, which the plain lists have no place for and which the new
    // page map takes over.
    list.ensurePageMap(false, 2);
    ASSERT_TRUE(list.hasPageMap());
    EXPECT_EQ(list.pageIds(), ids);
    EXPECT_EQ(list.templates(), (QStringList {"Lined", "Grid", "Dots"}));
    EXPECT_EQ(list.pageMap().lastOpenedPage(), 2);
    // Page 1 had the redirection -1, so it has no page of the import beneath it. That must survive
    // the move.
    EXPECT_TRUE(list.isNotepage(1));
    EXPECT_FALSE(list.isNotepage(0));
    // The count now comes from the page map: three pages, though nothing is listed any more.
    EXPECT_EQ(list.count(), 3);
    EXPECT_EQ(list.listedCount(), 0);

    // Pages found beside a page map join it, after its own.
    const QStringList more = freshIds(1);
    list.appendListedId(more.at(0));
    // A page map exists already, so the listed id is added to it: 3 + 1 = 4 pages. The plain list
    // is emptied again, or the page would be held twice.
    list.ensurePageMap(true, 0);
    EXPECT_EQ(list.pageIds(), ids + more);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.listedCount(), 0);
}

TEST(DocumentPageListAlone, ResizingGrowsWhicheverListAnswers)
{
    DocumentPageList lists(kAuthor);
    lists.setLists(freshIds(1), {"Grid"}, {});
    // This list already has a page id, so it grows as a plain list even though the document is of
    // the current format. From 1 to 3 pages, two ids are made and two blank templates added.
    lists.resize(3, true, false);
    EXPECT_FALSE(lists.hasPageMap());
    EXPECT_EQ(lists.count(), 3);
    EXPECT_EQ(lists.templates(),
              (QStringList {"Grid", entry::blankTemplateName(), entry::blankTemplateName()}));
    EXPECT_TRUE(lists.hasValidPageIdList());

    DocumentPageList map(kAuthor);
    // Nothing is held yet, so here the second argument decides between a page map and plain lists.
    map.resize(3, true, false);
    ASSERT_TRUE(map.hasPageMap()) << "a document of the current format gets a page map";
    map.resize(1, true, false);
    EXPECT_EQ(map.count(), 3) << "a smaller count removes no page";

    DocumentPageList older(kAuthor);
    older.resize(2, false, false);
    EXPECT_FALSE(older.hasPageMap());
    EXPECT_EQ(older.listedCount(), 2);
}

TEST(DocumentPageListAlone, ReadsThePageDataFile)
{
    struct Case
    {
        const char *name;
        QStringList lines;
        QStringList templates;
    };
    const QString blank = entry::blankTemplateName();
    // In the third case A goes to page 0, the empty line stops the reading before C, and A, the
    // last name read, fills pages 1 and 2. An empty file gives no name to repeat, so the blank
    // template is used. Spaces around a name are cut off.
    const Case cases[] = {
        {"one a line", {"A", " B ", "C"}, {"A", "B", "C"}},
        {"the last fills the rest", {"A", "B"}, {"A", "B", "B"}},
        {"an empty line ends it", {"A", "", "C"}, {"A", "A", "A"}},
        {"no more than pages", {"A", "B", "C", "D"}, {"A", "B", "C"}},
        {"an empty file", {""}, {blank, blank, blank}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DocumentPageList list(kAuthor);
        // The pages must exist before the read, because their number decides how many lines are
        // used and how many templates are filled in.
        list.resize(3, false, false);
        list.readPageData(c.lines);
        EXPECT_EQ(list.templates(), c.templates);
    }
}

TEST(DocumentPageListAlone, MergesTheHandedOverPageMap)
{
    DocumentPageList list(kAuthor);
    list.resize(1, true, false);
    EXPECT_FALSE(list.mergePending().merged) << "nothing handed over";

    // A copy, so the page added below is missing from the list's own page map until the merge.
    PageMap theirs = list.pageMap();
    theirs.addPage(entry::createUuidString(), QStringLiteral("Grid"), -1, InsertMode::Normal);
    list.setPending(theirs);
    // One page of its own and one from the other side make a pageCount of 2.
    const DocumentPageList::Merge merge = list.mergePending();
    EXPECT_TRUE(merge.merged);
    EXPECT_TRUE(merge.pagesChanged);
    EXPECT_TRUE(merge.templatesChanged);
    EXPECT_EQ(merge.pageCount, 2);
    EXPECT_EQ(list.pageIds(), theirs.pageIds());
    // The first merge uses the pending page map up, so a second call has nothing to do.
    EXPECT_FALSE(list.mergePending().merged) << "merged once";
}

TEST(DocumentPageListAlone, ACopyHasNewIdsForTheSamePages)
{
    DocumentPageList source(kAuthor);
    source.setLists(freshIds(2), {"Lined", "Grid"}, {});
    source.ensurePageMap(true, 1);
    DocumentPageList copy(kAuthor);
    // The answer maps each old page id to its new one, in case something else is named after the
    // old id.
    const std::map<QString, QString> renames = copy.copyWithNewIds(source);
    ASSERT_EQ(renames.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const QString old = source.pageIdAt(i);
        // Stops here on a missing id, since at() below would throw.
        ASSERT_TRUE(renames.count(old));
        EXPECT_EQ(copy.pageIdAt(i), renames.at(old));
        EXPECT_NE(copy.pageIdAt(i), old);
    }
    EXPECT_EQ(copy.templates(), source.templates());
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.pageMap().lastOpenedPage(), 1);
}

TEST(DocumentPageListAlone, DirtyPages)
{
    DocumentPageList list(kAuthor);
    // clearDirty() answers whether the id was marked. Marks go by id alone: this list has no page
    // called a, and still takes the mark.
    EXPECT_FALSE(list.clearDirty(QStringLiteral("a")));
    list.setDirty(QStringLiteral("a"));
    EXPECT_TRUE(list.isDirty(QStringLiteral("a")));
    EXPECT_FALSE(list.isDirty(QStringLiteral("b")));
    EXPECT_TRUE(list.clearDirty(QStringLiteral("a")));
    EXPECT_FALSE(list.isDirty(QStringLiteral("a")));
}

} // namespace
