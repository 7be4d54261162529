/*
 * Checks what the library gathers from its entries' tags, the author id it derives from a device
 * id, and when it holds off sleep. The tag tests put tags straight into loaded entries and then
 * ask the library for labels and tagged pages. The sleep test follows one library from before
 * init() through pending stores to clear(), as the answer depends on that order. The last test
 * needs no library, only a task tracker.
 */
#include "library-test-support.h"

#include "library/slumberinhibit.h"

#include "entryfile/tagmoment.h"

#include "shared/tasktracker.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

using namespace pefm::libs::library;
using librarytest::LibraryTest;

namespace {

class LibraryTagsTest : public LibraryTest
{
protected:
    // Replaces the entry's whole tag list in memory, so a test knows exactly which tags it has.
    static void setEntryTags(Entry &entry, std::vector<TagMoment> tags)
    {
        entry.tags().replace(std::move(tags));
    }
};

TEST_F(LibraryTagsTest, LabelsComeNewestFirstEachOnce)
{
    const entry::Id a = writeDocument();
    const entry::Id b = writeFolder();
    const entry::Id t = writeEntry(QStringLiteral("TemplateType"), QStringLiteral("T"));
    auto library = loadLibrary();
    // A label used on several entries counts with its newest time: "work" has 20 here and 40 on
    // the folder, which puts it before "home" with 30.
    setEntryTags(*library->entry(a), {TagMoment("work", 20), TagMoment("a", 10)});
    setEntryTags(*library->entry(b), {TagMoment("work", 40), TagMoment("b", 10)});
    setEntryTags(*library->entry(t), {TagMoment("home", 30), TagMoment("Work", 5)});
    // Equal times: by name, descending; names differing in case are two labels.
    EXPECT_EQ(library->tagLabels(), (QStringList {"work", "home", "b", "a", "Work"}));
    // False leaves out the entries' own tags, and no page has any here.
    EXPECT_TRUE(library->tagLabels(false).isEmpty());
}

TEST_F(LibraryTagsTest, PageTagsCountWithoutEntryTagsAndTrashCountsNot)
{
    const entry::Id kept = writeDocument(QStringLiteral("Kept"));
    // The parent "trash" is what puts this document in the trash. Otherwise it gets the same
    // set-up as the kept one, with other labels.
    const entry::Id trashed = writeDocument(QStringLiteral("Binned"), entry::Id("trash"));
    auto library = loadLibrary();
    for (const entry::Id &id : {kept, trashed}) {
        auto document = std::static_pointer_cast<Document>(library->entry(id));
        // The pages have to be there first, as the tags below are set by page index.
        document->setPageAndTemplateLists(
            {entry::createUuidString(), entry::createUuidString(), entry::createUuidString()}, {},
            {});
        document->ensurePageMap();
        document->setPageCount(3);
        // Pages 0 and 2 are tagged and page 1 is not, so the result must name the right pages and
        // not just count them.
        document->setPageTags(QList<int> {0, 2},
                              {id == kept ? QStringLiteral("keep") : QStringLiteral("bin")}, {});
        setEntryTags(*document, {TagMoment(id == kept ? "entry" : "binnedEntry", 1)});
    }
    // "keep" is on two pages but is one label. Neither label of the trashed document shows up in
    // either list.
    EXPECT_EQ(library->tagLabels(false), QStringList {"keep"});
    EXPECT_EQ(library->tagLabels(true), (QStringList {"keep", "entry"}));

    // One object for each tagged page, so two here, both of the kept document.
    const QJsonArray pages = library->taggedPages();
    ASSERT_EQ(pages.size(), 2);
    QList<int> indices;
    for (const QJsonValue &value : pages) {
        const QJsonObject page = value.toObject();
        indices.append(page.value("page").toInt());
        EXPECT_EQ(page.value("documentId").toString(), kept.toString());
        EXPECT_EQ(page.value("title").toString(), QStringLiteral("Kept"));
        EXPECT_TRUE(page.value("isPage").toBool());
        EXPECT_EQ(page.value("tags").toArray(), QJsonArray {"keep"});
    }
    // The order of the pages is not part of the check, so they are sorted before comparing.
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (QList<int> {0, 2}));
}

TEST_F(LibraryTagsTest, AnEmptyLibraryHasNoTags)
{
    auto library = loadLibrary();
    EXPECT_TRUE(library->tagLabels().isEmpty());
    EXPECT_TRUE(library->taggedPages().isEmpty());
}

TEST_F(LibraryTagsTest, TheAuthorIdIsANameBasedUuidOfTheDeviceId)
{
    auto library = makeLibrary();
    qztest::CategoryLogCapture log("qz.library");
    // The same id is given twice and then an empty one. The log shows that the repeat sets nothing
    // new, and the author id below that the empty one does not clear it.
    library->setDeviceId(QStringLiteral("device-1"));
    library->setDeviceId(QStringLiteral("device-1"));
    library->setDeviceId(QString());
    // The third group starts with 5, the mark of a version 5 UUID, which is a hash of a name: the
    // same device id gives the same author id on every run.
    EXPECT_EQ(library->authorId().toString(), QByteArray("3aecf190-e30a-57ff-9c9a-92817ed1a5c9"));
    EXPECT_EQ(log.messages(QtInfoMsg),
              (QStringList {"Setting authorId for deviceId=device-1",
                            "Set authorId to 3aecf190-e30a-57ff-9c9a-92817ed1a5c9",
                            "Setting authorId for deviceId=device-1",
                            "Empty deviceId reported, ignoring"}));
}

TEST_F(LibraryTagsTest, LoadedDocumentsCarryTheAuthorId)
{
    const entry::Id id = writeDocument();
    auto library = makeLibrary();
    // Set before init(), so that the author id is known when the documents are loaded.
    library->setDeviceId(QStringLiteral("device-1"));
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(entrytest::waitUntil([&] { return library->isReady(); }));
    EXPECT_EQ(std::static_pointer_cast<Document>(library->entry(id))->authorId(),
              library->authorId());
}

// The library's inhibitor: no sleep before the library is ready, nor while a document has
// page stores pending; reports are presence, not counts.
TEST_F(LibraryTagsTest, TheLibraryVetoesSleepUntilReadyAndWhileStoresArePending)
{
    auto library = makeLibrary();
    const ISlumberInhibit &inhibit = *library->slumberInhibit();
    EXPECT_EQ(inhibit.name(), "pelloma.library");
    EXPECT_FALSE(inhibit.canSlumber());
    ASSERT_TRUE(library->init());
    ASSERT_TRUE(entrytest::waitUntil([&] { return library->isReady(); }));
    EXPECT_TRUE(inhibit.canSlumber());

    const entry::Id a(entry::createUuidString());
    const entry::Id b(entry::createUuidString());
    struct Step
    {
        entry::Id id;
        bool pending;
        bool canSlumber;
    };
    // Store "a" is reported twice as pending, yet a single false clears it: after the fourth step
    // only "b" still blocks. The fifth step frees sleep, and a repeated false for "a" does no
    // harm.
    for (const Step &step : std::vector<Step> {{a, true, false},
                                               {b, true, false},
                                               {a, true, false},
                                               {a, false, false},
                                               {b, false, true},
                                               {a, false, true}}) {
        // The library's own signal is emitted, with ids that belong to no entry: the inhibitor
        // goes by the signal alone.
        Q_EMIT library->entryHasPendingStoreLines(step.id, step.pending);
        EXPECT_EQ(inhibit.canSlumber(), step.canSlumber)
            << step.id.toStdString() << " " << step.pending;
    }
    // No store is pending at this point, so the veto comes from the library no longer being ready.
    library->clear();
    EXPECT_FALSE(inhibit.canSlumber());
}

class BusyTask : public Task
{
public:
    // Does nothing and does not finish, so the task counts as running until the test calls
    // finish().
    void execute() override { }
};

TEST(ControllerSlumberInhibitTest, VetoesWhileTasksRun)
{
    TaskTracker tracker;
    // The inhibitor is given the tracker's address, so the tracker is declared first and destroyed
    // last.
    controller::SlumberInhibit inhibit(&tracker);
    EXPECT_EQ(inhibit.name(), "pelloma.library.controller");
    EXPECT_TRUE(inhibit.canSlumber());
    auto task = std::make_shared<BusyTask>();
    tracker.execute(task);
    EXPECT_FALSE(inhibit.canSlumber());
    task->finish();
    EXPECT_TRUE(inhibit.canSlumber());
}

} // namespace
