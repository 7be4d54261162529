/*
 * Exercises DocumentSelection against a library holding one folder, one plain document and one
 * pinned document, which the fixture builds anew for each test. The tests drive the selection
 * through its public calls, then compare the flags, ids, stash contents and emitted signals. The
 * cached flags are the subtle part: changing a library entry does not refresh them, so
 * updateSelection() has to run before they are read.
 */
#include "library-test-support.h"

#include "library/documentselection.h"

#include "testsupport/qstring-print.h"

#include <QSignalSpy>

#include <memory>

using namespace pefm::libs::library;
using librarytest::LibraryTest;

namespace {

struct Flags
{
    // The order matters: flags() and the expected values fill these by position, and since they
    // are all bool, a swapped pair would still compile.
    bool downloading, exporting, folders, onlyPinned, documents;
    friend bool operator==(const Flags &, const Flags &) = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages, so
// a mismatch shows named flags.
void PrintTo(const Flags &flags, std::ostream *out)
{
    *out << "{downloading " << flags.downloading << ", exporting " << flags.exporting
         << ", folders " << flags.folders << ", onlyPinned " << flags.onlyPinned << ", documents "
         << flags.documents << "}";
}

class DocumentSelectionTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        // The items are written before the library is loaded, because the setPinned() call below
        // dereferences the entry looked up for pinned.
        folder = writeFolder();
        document = writeDocument();
        pinned = writeDocument(QStringLiteral("Pinned"));
        library = loadLibrary();
        library->entry(pinned)->setPinned(true);
        selection = std::make_unique<DocumentSelection>(library.get());
    }

    Flags flags() const
    {
        return {selection->includesDownloading(), selection->includesExporting(),
                selection->includesFolders(), selection->includesOnlyPinned(),
                selection->includesDocuments()};
    }

    entry::Id folder, document, pinned;
    // Declared before selection, which is built from its raw pointer: members are destroyed in
    // reverse order, so the selection goes first.
    std::unique_ptr<Library> library;
    std::unique_ptr<DocumentSelection> selection;
};

TEST_F(DocumentSelectionTest, FlagsDescribeTheSelectionAsLastWorkedOut)
{
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(flags(), (Flags {false, false, false, false, false}));
    selection->updateSelection();
    // With nothing selected, onlyPinned holds vacuously, but only once updateSelection() has run;
    // a new selection starts with it false.
    EXPECT_EQ(flags(), (Flags {false, false, false, true, false}));

    struct Row
    {
        const char *name;
        QList<entry::Id> ids;
        Flags expected;
    };
    // An unknown id sets neither folders nor documents and leaves onlyPinned true, yet still
    // counts towards size(). The default-constructed id counts as a folder.
    const std::vector<Row> rows {
        {"folderAndDocument", {folder, document}, {false, false, true, false, true}},
        {"onlyPinned", {pinned}, {false, false, false, true, true}},
        {"unknownId", {entry::Id("nothing")}, {false, false, false, true, false}},
        {"rootFolder", {entry::Id()}, {false, false, true, false, false}},
    };
    for (const Row &row : rows) {
        // Drops the previous row's ids, without which size() would exceed the row's own count.
        selection->reset();
        selection->add(row.ids);
        EXPECT_EQ(flags(), row.expected) << row.name;
        EXPECT_EQ(selection->size(), row.ids.size()) << row.name;
    }

    selection->replace({document.toString()});
    library->entry(document)->setDownloading(true);
    EXPECT_FALSE(selection->includesDownloading());
    selection->updateSelection();
    EXPECT_TRUE(selection->includesDownloading());
    library->entry(document)->setDownloading(false);
    // Not watched: the flag stays until the next recomputation, also across a clear.
    selection->clear();
    EXPECT_TRUE(selection->includesDownloading());
    selection->updateSelection();
    EXPECT_EQ(flags(), (Flags {false, false, false, true, false}));
}

TEST_F(DocumentSelectionTest, EveryChangeSignalsOnce)
{
    QSignalSpy changed(selection.get(), &DocumentSelection::selectionChanged);
    struct Step
    {
        const char *name;
        std::function<void()> act;
        int signals;
    };
    // The steps share one selection and run in order: addAgain needs addNew before it, and
    // pushEmpty needs the preceding clear. A call that leaves the contents unchanged, such as
    // adding an empty list, can still signal once, whereas push and pop with nothing to move stay
    // silent.
    const std::vector<Step> steps {
        {"addNew", [&] { selection->add(document); }, 1},
        {"addAgain", [&] { selection->add(document); }, 1},
        {"addList",
         [&] {
             selection->add(QList<entry::Id> {folder, pinned, document});
         },
         1},
        {"addEmptyList", [&] { selection->add(QList<entry::Id> {}); }, 1},
        {"removeAbsent", [&] { selection->remove(entry::Id("nothing")); }, 1},
        {"replaceWithDuplicates",
         [&] {
             selection->replace({document.toString(), document.toString()});
         },
         1},
        {"toggle", [&] { selection->toggle(folder); }, 1},
        {"clear", [&] { selection->clear(); }, 1},
        {"pushEmpty", [&] { selection->push(); }, 0},
        {"popEmptyStash", [&] { selection->pop(); }, 0},
        {"resetEmpty", [&] { selection->reset(); }, 1},
    };
    for (const Step &step : steps) {
        // Resets the spy so that the count covers this step alone.
        changed.clear();
        step.act();
        EXPECT_EQ(changed.size(), step.signals) << step.name;
    }
    // Two equal strings collapse into one id; the two toggles then add the folder and take it out
    // again, leaving just the document.
    selection->replace({document.toString(), document.toString()});
    EXPECT_EQ(selection->size(), 1);
    selection->toggle(folder);
    selection->toggle(folder);
    EXPECT_EQ(selection->ids(), QList<entry::Id> {document});
}

TEST_F(DocumentSelectionTest, TheStashIsAStackThatPopsOnlyIntoAnEmptySelection)
{
    EXPECT_TRUE(selection->stash().isEmpty());
    selection->add(folder);
    selection->push();
    EXPECT_FALSE(selection->hasContent());
    EXPECT_TRUE(selection->hasStash());
    EXPECT_EQ(selection->stash(), folder);

    // The stash now grows to two levels, folder below document, so the first pop brings back
    // document and folder returns only after the clear.
    selection->add(document);
    selection->push();
    selection->pop();
    EXPECT_EQ(selection->ids(), QList<entry::Id> {document});
    // B is selected again, so the older stash stays where it is.
    selection->pop();
    EXPECT_EQ(selection->ids(), QList<entry::Id> {document});
    selection->clear();
    selection->pop();
    EXPECT_EQ(selection->ids(), QList<entry::Id> {folder});
    EXPECT_FALSE(selection->hasStash());

    selection->push();
    // Unlike clear(), which left the stashed folder available above, reset() discards the stash as
    // well.
    selection->reset();
    EXPECT_FALSE(selection->hasStash());
    EXPECT_FALSE(selection->hasContent());
}

TEST_F(DocumentSelectionTest, SharingHandsOverTheIdsAndClears)
{
    QSignalSpy share(selection.get(), &DocumentSelection::requestShareSelected);
    // Sharing an empty selection still emits the request, with an empty id list.
    selection->shareSelected({}, {});
    ASSERT_EQ(share.size(), 1);
    EXPECT_TRUE(share.at(0).at(0).value<QList<entry::Id>>().isEmpty());

    selection->add(document);
    selection->shareSelected(QStringLiteral("a@b.c"), QStringLiteral("pdf"));
    // The spy is not cleared, so this second request sits at index 1. ASSERT stops the test before
    // at(1) could go out of range.
    ASSERT_EQ(share.size(), 2);
    EXPECT_EQ(share.at(1).at(0).value<QList<entry::Id>>(), QList<entry::Id> {document});
    EXPECT_EQ(share.at(1).at(1).toString(), QStringLiteral("a@b.c"));
    EXPECT_EQ(share.at(1).at(2).toString(), QStringLiteral("pdf"));
    EXPECT_FALSE(selection->hasContent());
}

} // namespace
