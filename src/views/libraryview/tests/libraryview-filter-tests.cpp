/*
 * Checks which entries a view lists for a given filter, tag list and age, and when it signals
 * changes. The filter tests go through one helper that makes a new view with a fixed clock, so
 * time windows do not depend on when the tests run. The remaining tests use their own view to
 * check setters, delayed updates, extra entry information and the loss of the library. An update
 * must run before a list is read, because changes to entries afterwards do not alter the ids
 * already published.
 */
#include "libraryview/librarynavigator.h"

#include "libraryview-test-support.h"

#include <QSignalSpy>
#include <QTest>

namespace {

using libraryviewtest::DocumentTraits;
using Filter = LibraryView::Filter;
using Filters = LibraryView::Filters;

constexpr qint64 kNow = 1'800'000'000'000; // milliseconds
// Seconds, unlike kNow; secondsAgo converts between the two.
constexpr qint64 kDay = 86400;

// Gives a modification time in milliseconds: one day ago is kNow - 86,400,000. A negative argument
// gives a time in the future.
qint64 secondsAgo(qint64 seconds)
{
    return kNow - seconds * 1000;
}

class LibraryViewFilterTest : public libraryviewtest::LibraryViewTest
{
protected:
    // Lists the names at the root for one filter. The view is new on each call, so no filter, tags
    // or list carry over from the row before, and the clock is set before the update that reads
    // it.
    QStringList listed(Filters filter, const QStringList &tags = {})
    {
        LibraryNavigator view;
        view.setClock([] { return kNow; });
        view.setSortOrder(LibraryView::SortOrder::Alphabetically);
        view.setFilter(filter);
        view.setFilterTags(tags);
        view.setLibrary(library.get());
        view.updateNow();
        return namesOf(view.idList());
    }
};

TEST_F(LibraryViewFilterTest, KindsPinsArchiveAndTags)
{
    addFolder(QStringLiteral("folder"));
    addFolder(QStringLiteral("pinned folder"), {}, true);
    addDocument({.name = QStringLiteral("notebook")});
    addDocument({.name = QStringLiteral("pinned notebook"), .pinned = true});
    addDocument({.name = QStringLiteral("pdf"), .type = Document::FileType::Pdf});
    addDocument({.name = QStringLiteral("ebook"), .type = Document::FileType::Ebook});
    addDocument({.name = QStringLiteral("archived"), .archived = true});

    // Kinds add up, whereas Pinned and ExcludeArchived narrow the result: Documents with Pinned
    // lists one document, not all documents plus the pinned folder. Folders come before documents,
    // with each group in alphabetical order. "archived" has the default notebook type, so it
    // counts as a native document until ExcludeArchived removes it.
    const struct
    {
        const char *name;
        Filters filter;
        QStringList expected;
    } rows[] = {
        {"none", Filter::None, {}},
        {"documents",
         Filter::Documents,
         {"archived", "ebook", "notebook", "pdf", "pinned notebook"}},
        {"all entries",
         Filter::AllEntries,
         {"folder", "pinned folder", "archived", "ebook", "notebook", "pdf", "pinned notebook"}},
        {"pinned folders", Filters(Filter::Collections) | Filter::Pinned, {"pinned folder"}},
        {"pinned documents", Filters(Filter::Documents) | Filter::Pinned, {"pinned notebook"}},
        {"notebooks and ebooks keep no pdf",
         Filters(Filter::NativeDocuments) | Filter::Ebooks,
         {"archived", "ebook", "notebook", "pinned notebook"}},
        {"imported documents", Filter::ImportedDocuments, {"ebook", "pdf"}},
        {"archived documents left out",
         Filters(Filter::NativeDocuments) | Filter::ExcludeArchived,
         {"notebook", "pinned notebook"}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(listed(row.filter), row.expected) << row.name;
    }
}

TEST_F(LibraryViewFilterTest, TagsMustAllBeCarried)
{
    addDocument({.name = QStringLiteral("abc"), .tags = {"a", "b", "c"}});
    addDocument({.name = QStringLiteral("a only"), .tags = {"a"}});
    addDocument({.name = QStringLiteral("A and b"), .tags = {"A", "b"}});
    addDocument({.name = QStringLiteral("untagged")});

    const Filters tagged = Filters(Filter::Documents) | Filter::Tags;
    // Both tags are required and their case matters: "a only" lacks b, and "A and b" carries A
    // rather than a.
    EXPECT_EQ(listed(tagged, {"a", "b"}), QStringList {"abc"});
    // With no tags given, carrying a tag of any name is enough; only "untagged" is left out.
    EXPECT_EQ(listed(tagged, {}), (QStringList {"A and b", "a only", "abc"}));
}

TEST_F(LibraryViewFilterTest, DateWindowsAreInclusive)
{
    // Neighbouring windows share their boundary: at exactly 604800 seconds, 7 * 86400, a document
    // is in both this week and last week. One second more leaves this week, one second less leaves
    // last week. A month is 2629746 seconds, a twelfth of the 31556952 in a year, so last month
    // runs from 2629746 to 5259492: 45 days (3888000) is inside, 20 days (1728000) too recent and
    // 70 days (6048000) too old.
    const struct
    {
        const char *name;
        Filter window;
        qint64 secondsBefore;
        bool listed;
    } rows[] = {
        {"this week, six days", Filter::ThisWeek, 6 * kDay, true},
        {"this week, eight days", Filter::ThisWeek, 8 * kDay, false},
        {"this week, in the future", Filter::ThisWeek, -kDay, true},
        {"this week, exactly one week", Filter::ThisWeek, 604800, true},
        {"this week, one second more", Filter::ThisWeek, 604801, false},
        {"last week, exactly one week", Filter::LastWeek, 604800, true},
        {"last week, one second less", Filter::LastWeek, 604799, false},
        {"last week, exactly two weeks", Filter::LastWeek, 2 * 604800, true},
        {"last month, 45 days", Filter::LastMonth, 45 * kDay, true},
        {"last month, 20 days", Filter::LastMonth, 20 * kDay, false},
        {"last month, 70 days", Filter::LastMonth, 70 * kDay, false},
        {"last month, exactly one month", Filter::LastMonth, 2629746, true},
        {"last month, exactly two months", Filter::LastMonth, 2 * 2629746, true},
        {"last month, two months and a second", Filter::LastMonth, 2 * 2629746 + 1, false},
        {"rest of this month, exactly one month", Filter::RestOfThisMonth, 2629746, true},
        {"rest of this year, exactly one year", Filter::RestOfThisYear, 31556952, true},
        {"last year, 500 days", Filter::LastYear, 500 * kDay, true},
    };
    for (const auto &row : rows) {
        const std::shared_ptr<Document> document = addDocument(
            {.name = QStringLiteral("dated"), .lastModified = secondsAgo(row.secondsBefore)});
        const QStringList expected = row.listed ? QStringList {"dated"} : QStringList {};
        EXPECT_EQ(listed(Filters(Filter::Documents) | row.window), expected)
            << row.name << " (" << row.secondsBefore << " s before now)";
        // Every row names its document "dated", so one left behind would show up in later rows.
        // The assertion therefore ends the test if the purge did not work.
        library->purgeEntry(document->id());
        ASSERT_FALSE(library->entry(document->id())) << row.name;
    }
}

TEST_F(LibraryViewFilterTest, SettersSignalOnlyOnChange)
{
    LibraryNavigator view;
    QSignalSpy filterSpy(&view, &LibraryView::filterChanged);
    QSignalSpy orderSpy(&view, &LibraryView::sortOrderChanged);
    QSignalSpy directorySpy(&view, &LibraryView::currentDirectoryChanged);
    QSignalSpy intervalSpy(&view, &LibraryView::updateIntervalChanged);
    QSignalSpy ignoreSpy(&view, &LibraryView::ignoreParentChanged);
    QSignalSpy tagsSpy(&view, &LibraryView::filterTagsChanged);
    // The first round changes each value and the second sets the same ones again, which must stay
    // silent.
    for (int round = 0; round < 2; ++round) {
        view.setFilter(Filter::Pinned);
        view.setSortOrder(LibraryView::SortOrder::Size);
        view.setCurrentDirectoryId(entry::Id("trash"));
        view.setUpdateInterval(50);
        view.setIgnoreParent(true);
        view.setFilterTags({"x"});
    }
    EXPECT_EQ(orderSpy.size(), 1);
    EXPECT_EQ(directorySpy.size(), 1);
    EXPECT_EQ(intervalSpy.size(), 1);
    EXPECT_EQ(ignoreSpy.size(), 1);
    EXPECT_EQ(tagsSpy.size(), 1);
    // A change of the tags also reports a change of the filter.
    EXPECT_EQ(filterSpy.size(), 2);
}

TEST_F(LibraryViewFilterTest, BurstOfRequestsGivesOneUpdateAfterTheFirstInterval)
{
    addDocument({.name = QStringLiteral("one")});
    LibraryNavigator view;
    view.setFilter(Filter::Documents);
    view.setUpdateInterval(100);
    view.setLibrary(library.get());
    view.updateNow();
    // Made after updateNow, so the first filling of the list is not counted.
    QSignalSpy spy(&view, &LibraryView::entryIdsChanged);
    QElapsedTimer clock;
    clock.start();
    view.scheduleUpdateEntries();
    QTest::qWait(10);
    // This second request comes about 10 ms into the 100 ms interval and must join the pending
    // update instead of adding one.
    view.scheduleUpdateEntries();
    EXPECT_TRUE(view.isUpdateRequested());
    ASSERT_TRUE(spy.wait(1000));
    // Coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), 90);
    EXPECT_LT(clock.elapsed(), 190);
    // Waits longer than another interval, so an extra update caused by the second request would be
    // seen in the count.
    QTest::qWait(150);
    EXPECT_EQ(spy.size(), 1);
}

TEST_F(LibraryViewFilterTest, ExtraInfoSkipsTrashedEntries)
{
    const auto document = addDocument({.name = QStringLiteral("kept"), .lastModified = 1234});
    const auto trashed = addDocument({.name = QStringLiteral("thrown")});
    LibraryNavigator view;
    view.setFilter(Filter::Documents);
    view.setSortOrder(LibraryView::SortOrder::Alphabetically);
    view.setLibrary(library.get());
    view.updateNow();
    // Trashed after the update, so the published list still holds both ids. The extra information
    // looks at the entries as they are now and leaves the trashed one out, giving one object
    // against two ids.
    trashed->setTrashed(true);
    const QJsonArray info = view.entryIdsWithExtraInfo();
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0].toObject().value("documentId").toString(), document->id().toString());
    EXPECT_EQ(info[0].toObject().value("timestamp").toInteger(), 1234);
    EXPECT_EQ(info[0].toObject().value("title").toString(), QStringLiteral("kept"));
    EXPECT_EQ(view.entryIds().size(), 2);
}

TEST_F(LibraryViewFilterTest, UpdateWithoutLibraryEmptiesOnlyTheRoot)
{
    const auto folder = addFolder(QStringLiteral("A"));
    LibraryNavigator view;
    view.setFilter(Filter::Documents);
    view.setLibrary(library.get());
    view.setCurrentDirectoryId(entry::Id("trash"));
    view.updateNow();
    EXPECT_EQ(view.rootDirectoryId(), entry::Id("trash"));
    // Without a library, the next update clears the root directory id that the previous one had
    // set to the trash.
    view.setLibrary(nullptr);
    view.updateNow();
    EXPECT_TRUE(view.rootDirectoryId().isEmpty());
}

} // namespace
