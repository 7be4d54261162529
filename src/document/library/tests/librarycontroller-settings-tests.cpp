/*
 * Checks the controller's setters for page, zoom, view, name, pin and tags on a notebook with five
 * pages. Each setter returns a bool, and the tests read the stored value back from the library to
 * see whether it was really changed. Refusals come from bad values, from ids that lead to no
 * fitting entry and from locks held elsewhere; for the first two the log text is often checked as
 * well.
 */
#include "librarycontroller-test-support.h"

#include "testsupport/category-log.h"
#include "testsupport/qstring-print.h"

#include <algorithm>

using namespace pefm::libs::library;
using librarytest::LibraryControllerTest;

namespace {

class LibrarySettingsTest : public LibraryControllerTest
{
protected:
    // The notebook is made through the controller, so start() has to come before it. If the
    // assertion fails, GoogleTest skips the test body, which could do nothing without the
    // notebook.
    void SetUp() override
    {
        LibraryControllerTest::SetUp();
        start();
        notebook = controller->createDocument({}, QStringLiteral("Notes"));
        ASSERT_FALSE(notebook.isEmpty());
        // A new notebook has one page already, so four more make five, with the indexes 0 to 4.
        for (int i = 1; i < 5; ++i)
            addPage(documentOf(notebook));
    }

    static void addPage(const std::shared_ptr<Document> &document)
    {
        // Held until the function returns, so that reading the page list and writing it back
        // happen under one lock.
        const Locker<Document> lock(document);
        QStringList ids = document->pageIds();
        ids.append(entry::createUuidString());
        document->setPageAndTemplateLists(ids, {}, {});
    }

    entry::Id notebook;
};

TEST_F(LibrarySettingsTest, TheLastOpenedPageIsClampedToThePages)
{
    ASSERT_EQ(documentOf(notebook)->pageCount(), 5);
    // Pairs of the page asked for and the page stored. With five pages 1000 becomes 4, -3 becomes
    // 0 and 2 stays. A value out of range is corrected and still counts as success.
    for (const auto &[asked, stored] :
         std::vector<std::pair<int, int>> {{1000, 4}, {-3, 0}, {2, 2}}) {
        EXPECT_TRUE(controller->setLastOpenedPage(notebook, asked)) << asked;
        EXPECT_EQ(documentOf(notebook)->lastOpenedPage(), stored) << asked;
    }
}

TEST_F(LibrarySettingsTest, ZoomModesOutsideTheFourAreRefusedBeforeAnyLookUp)
{
    qztest::CategoryLogCapture log("qz.library.controller");
    // This id belongs to no entry, yet the log must hold nothing but the two zoom messages. The
    // range is therefore checked before the entry is looked up.
    EXPECT_FALSE(controller->setZoomMode(entry::Id("nothing"), 4));
    EXPECT_FALSE(controller->setZoomMode(notebook, -1));
    EXPECT_EQ(log.messages(),
              (std::vector<QString> {"Incorrect zoom mode set: 4", "Incorrect zoom mode set: -1"}));
    // The modes are passed as plain numbers, and 2 has to arrive as FitToHeight. Reordering the
    // enum would break this.
    EXPECT_TRUE(controller->setZoomMode(notebook, 2));
    EXPECT_EQ(documentOf(notebook)->zoomMode(), Document::ZoomMode::FitToHeight);
}

TEST_F(LibrarySettingsTest, ViewSettingsAreWrittenAndTheLockGivenBack)
{
    EXPECT_TRUE(controller->setOrientation(notebook, Qt::Horizontal));
    EXPECT_TRUE(controller->setCoverPageNumber(notebook, 3));
    EXPECT_TRUE(controller->setScrollPosition(notebook, 1, 0.25));
    // Also switches the zoom mode to CustomFit, which is checked below without a call to
    // setZoomMode.
    EXPECT_TRUE(controller->setCustomZoomFit(notebook, 1.5, {10, 20}, {300, 400}));
    const auto document = documentOf(notebook);
    EXPECT_EQ(document->orientation(), int(Qt::Horizontal));
    EXPECT_EQ(document->coverPageNumberSetting(), 3);
    // 0.25 and 1.5 can be held exactly in binary, so comparing them with plain equality works
    // here.
    EXPECT_EQ(document->scrollPosition(1), 0.25);
    EXPECT_EQ(document->zoomMode(), Document::ZoomMode::CustomFit);
    EXPECT_EQ(document->customZoomScale(), 1.5);
    EXPECT_EQ(document->lockLevel(), 0);
}

// One setter called with an id it cannot use, and the warning it must log.
struct MissingCase
{
    const char *name;
    // Takes the controller as an argument because the rows are built before any fixture exists.
    std::function<bool(LibraryController &, const entry::Id &)> call;
    // Compared in full, so the number of dots at the end matters. The start of the text also
    // decides which id the test passes in.
    const char *warning;
};

void PrintTo(const MissingCase &row, std::ostream *out)
{
    *out << row.name;
}

class MissingEntryTest : public LibrarySettingsTest,
                         public ::testing::WithParamInterface<MissingCase>
{ };

TEST_P(MissingEntryTest, WarnsAndRefuses)
{
    const MissingCase &row = GetParam();
    // A folder is no document: the document setters take it as missing.
    const entry::Id folder = library->createCollection({}, QStringLiteral("Folder"));
    // Warnings that begin with "no document" come from setters for documents only, and these get
    // the folder's id. The others accept any kind of entry, so they need an id that does not exist
    // at all.
    const bool documentsOnly = QString::fromUtf8(row.warning).startsWith("no document");
    // Started after the folder was made, so that only the setter's own messages are captured.
    qztest::CategoryLogCapture log("qz.library.controller");
    EXPECT_FALSE(row.call(*controller, documentsOnly ? folder : entry::Id("missing")));
    const auto messages = log.messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), QString::fromUtf8(row.warning)),
              messages.end());
}

// Apart from the id the arguments are ordinary ones, such as the name "x", which is not blank. So
// the refusal is about the entry and not about the value.
INSTANTIATE_TEST_SUITE_P(
    Rows, MissingEntryTest,
    ::testing::Values(MissingCase {"lastOpenedPage",
                                   [](LibraryController &c, const entry::Id &id) {
                                       return c.setLastOpenedPage(id, 1);
                                   },
                                   "no document specified"},
                      MissingCase {"orientation",
                                   [](LibraryController &c, const entry::Id &id) {
                                       return c.setOrientation(id, Qt::Vertical);
                                   },
                                   "no document specified..."},
                      MissingCase {"customZoom",
                                   [](LibraryController &c, const entry::Id &id) {
                                       return c.setCustomZoomFit(id, 1, {}, {});
                                   },
                                   "no document specified..."},
                      MissingCase {"visibleName",
                                   [](LibraryController &c, const entry::Id &id) {
                                       return c.setVisibleName(id, QStringLiteral("x"));
                                   },
                                   "no entry specified..."},
                      MissingCase {"clearIsNew",
                                   [](LibraryController &c, const entry::Id &id) {
                                       return c.clearIsNew(id);
                                   },
                                   "no entry specified.."},
                      MissingCase {"entryTags",
                                   [](LibraryController &c, const entry::Id &id) {
                                       return c.setEntryTags(id, {}, {});
                                   },
                                   "entry missing does not exist"}),
    [](const auto &info) { return info.param.name; });

TEST_F(LibrarySettingsTest, NamesMustHoldMoreThanBlanksAndAreKeptAsGiven)
{
    EXPECT_FALSE(controller->setVisibleName(notebook, QStringLiteral("   ")));
    EXPECT_EQ(documentOf(notebook)->visibleName(), QStringLiteral("Notes"));
    // Blanks are ignored only when deciding whether the name is empty. The stored name keeps the
    // two in front and the one at the end.
    EXPECT_TRUE(controller->setVisibleName(notebook, QStringLiteral("  Plans ")));
    EXPECT_EQ(documentOf(notebook)->visibleName(), QStringLiteral("  Plans "));
}

TEST_F(LibrarySettingsTest, TogglePinnedPinsAllUnlessAllArePinned)
{
    const entry::Id other = controller->createDocument({}, QStringLiteral("Other"));
    // Leaves the selection mixed, one pinned and one not. The first toggle then pins both, and
    // only the second, with all of them pinned, unpins both.
    ASSERT_TRUE(controller->setPinned(notebook, true));
    EXPECT_TRUE(controller->togglePinned({notebook, other}));
    EXPECT_TRUE(library->entry(notebook)->isPinned());
    EXPECT_TRUE(library->entry(other)->isPinned());
    EXPECT_TRUE(controller->togglePinned({notebook, other}));
    EXPECT_FALSE(library->entry(notebook)->isPinned());
    EXPECT_FALSE(library->entry(other)->isPinned());
    // The missing id makes the call return false, but the entry that does exist is pinned all the
    // same.
    EXPECT_FALSE(controller->togglePinned({other, entry::Id("missing")}));
    EXPECT_TRUE(library->entry(other)->isPinned());
}

TEST_F(LibrarySettingsTest, AnEntryLockedElsewhereIsNotChanged)
{
    const auto holder = holdElsewhere(notebook);
    // With the lock held elsewhere the setter must both return false and leave the value as it
    // was; each is checked.
    EXPECT_FALSE(controller->setPinned(notebook, true));
    EXPECT_FALSE(library->entry(notebook)->isPinned());
    EXPECT_FALSE(controller->setEntryTags(notebook, {QStringLiteral("a")}, {}));
    EXPECT_TRUE(controller->tagsForPage(notebook, 0).isEmpty());
    // Not new: nothing to write, so the lock is not needed.
    library->entry(notebook)->setNew(false);
    EXPECT_TRUE(controller->clearIsNew(notebook));
}

TEST_F(LibrarySettingsTest, EntryTagsKeepWhatTheSelectionPartlyHas)
{
    ASSERT_TRUE(controller->setEntryTags(notebook, {QStringLiteral("b"), QStringLiteral("c")}, {}));
    // The notebook has b and c. The first list is what it shall have, the second what it may keep:
    // a is added, b stays, and c is in neither list and goes.
    ASSERT_TRUE(controller->setEntryTags(notebook, {QStringLiteral("a")}, {QStringLiteral("b")}));
    QStringList names = library->entry(notebook)->tagNames();
    // Sorted first, because the order of the tag names is not what is being checked.
    names.sort();
    EXPECT_EQ(names, (QStringList {"a", "b"}));
    // With both lists empty nothing is wanted and nothing kept, so this removes all tags.
    ASSERT_TRUE(controller->setEntryTags(notebook, {}, {}));
    EXPECT_TRUE(library->entry(notebook)->tagNames().isEmpty());
}

TEST_F(LibrarySettingsTest, PageTagsAreSetAndReadBack)
{
    // The list names single pages by index and is no range: 0 and 2 get the tag, and page 1
    // between them must stay without.
    ASSERT_TRUE(controller->setPageTags(notebook, {0, 2}, {QStringLiteral("todo")}, {}));
    EXPECT_EQ(controller->tagsForPage(notebook, 2), QStringList {"todo"});
    EXPECT_TRUE(controller->tagsForPage(notebook, 1).isEmpty());
    EXPECT_FALSE(controller->setPageTags(entry::Id("missing"), {0}, {}, {}));
}

} // namespace
