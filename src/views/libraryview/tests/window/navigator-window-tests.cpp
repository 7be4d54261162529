// The navigator in a real window: a library of folders and documents in memory is shown
// in the grid, a folder opens on a double click and the breadcrumbs follow, the sort choice
// reorders the grid, the search finds a document by name, the tags view lists tagged pages
// and permanent deletion asks first. Pictures of the grid, the list and the search are
// compared with references committed beside the tests (checked by eye; QZ_UPDATE_REFERENCES=1
// rewrites them).

#include "navigator-window-fixture.h"

#include "entry/documentio.h"
#include "entryfile/id-validation.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

namespace {

using namespace navigatorwindowtest;
using libraryviewtest::waitUntil;

// Acts on the fixture's library by mouse, keys and model calls, then reads the outcome from items
// found by object name and from the calls recorded in the root's controllerCalls. Most effects
// arrive through bindings and the event loop, so they are waited for before anything that depends
// on them is checked or clicked. The order checked here, two folders and then three documents from
// the newest down, is the start that later tests count on when they expect five names or step with
// the arrow keys. Pictures are compared after settle(). The tests of the all-tags route and the
// page error overlay use no fixture: each builds its own engine and root from QML text.
TEST_F(NavigatorWindow, GridShowsFoldersThenDocumentsNewestFirst)
{
    EXPECT_EQ(gridNames(),
              (QStringList {"Projects", "Recipes", "Zebra journal", "Alpha notes", "Budget"}));
    EXPECT_TRUE(find("pathItem:My files"));
    EXPECT_FALSE(find("backButton")->isVisible());
    settle();
    EXPECT_TRUE(qztest::matchesReference(window->grabWindow(),
                                         QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-grid.png"));
}

// The mode is set on the navigator itself, not through a button. Which entries the rows show is
// left to the picture; the code checks just that the list is visible.
TEST_F(NavigatorWindow, ListModeShowsTheSameEntriesAsRows)
{
    navigator->setProperty("listMode", true);
    settle();
    EXPECT_TRUE(find("entryList")->isVisible());
    EXPECT_TRUE(qztest::matchesReference(window->grabWindow(),
                                         QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-list.png"));
}

// A name as long as a name may be stays inside its row, elided, instead of running over the
// rows beside it and out of the window.
TEST_F(NavigatorWindow, ListModeElidesALongNameInsideItsRow)
{
    // A run of one wide letter has no space to break at, so the name can fit its row only by being
    // elided.
    const QString name(entry::MaxVisibleNameLength, u'w');
    tagged->setVisibleName(name);
    navigator->setProperty("listMode", true);
    settle();
    QQuickItem *shown = nullptr;
    // Walks all items below the given one and keeps the last visible match. It is a std::function
    // because a lambda held by "auto" could not call itself by name here.
    const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
        // An elided item still holds the full name in "text"; only what is painted is cut.
        // Comparing with the whole name therefore finds it.
        if (item->isVisible() && item->property("text").toString() == name)
            shown = item;
        for (QQuickItem *child : item->childItems())
            look(child);
    };
    look(find("entryList"));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->property("truncated").toBool());
    // Being truncated does not prove that the item itself ends inside the window, so its right
    // edge is measured too, in scene coordinates to match the window's width.
    const QRectF onScreen = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
    EXPECT_LE(onScreen.right(), window->width()) << onScreen.right();
}

TEST_F(NavigatorWindow, FolderOpensOnDoubleClickAndTheBreadcrumbsFollow)
{
    doubleClick(cell(QStringLiteral("Projects")));
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Plan"}; }))
        << joined(gridNames());
    EXPECT_EQ(entryModel->currentDirectoryId(), projects->id());
    EXPECT_TRUE(find("pathItem:My files"));
    EXPECT_TRUE(find("pathItem:Projects"));
    EXPECT_TRUE(find("backButton")->isVisible());

    // The click goes to the first child of the breadcrumb, so a breadcrumb item has to keep its
    // clickable part first among its children.
    click(find("pathItem:My files")->childItems().first());
    // Five names are the two folders and three documents at the top of the library.
    ASSERT_TRUE(waitUntil([&] { return gridNames().size() == 5; })) << joined(gridNames());
    // The top of the library has no folder of its own: its id is empty.
    EXPECT_TRUE(entryModel->currentDirectoryId().isEmpty());
}

TEST_F(NavigatorWindow, SortChoiceReordersTheGrid)
{
    click(find("sortOrderButton"));
    QQuickItem *alphabetical = waitForShown(QStringLiteral("sortChoice:Alphabetical (A-Z)"));
    ASSERT_TRUE(alphabetical);
    settle();
    click(alphabetical);
    // The folders stay ahead of the documents in this order too: sorting all five names together
    // would put Alpha notes first.
    ASSERT_TRUE(waitUntil([&] {
        return gridNames()
            == QStringList {"Projects", "Recipes", "Alpha notes", "Budget", "Zebra journal"};
    })) << joined(gridNames());
    EXPECT_EQ(entryModel->sortOrder(), LibraryView::SortOrder::Alphabetically);
    // The button shows the chosen order followed by a small downward triangle.
    EXPECT_EQ(find("sortOrderButton")->property("text").toString(),
              QStringLiteral("Alphabetical (A-Z) \u25be"));
}

// The sort button sits at the right edge: its drop-down opens leftwards, inside the window.
TEST_F(NavigatorWindow, TheSortMenuStaysInsideTheWindow)
{
    click(find("sortOrderButton"));
    QQuickItem *choice = waitForShown(QStringLiteral("sortChoice:Alphabetical (A-Z)"));
    ASSERT_TRUE(choice);
    settle();
    // The rectangle is taken in scene coordinates, where 0 is the window's left edge and its width
    // the right one, so both sides can be checked.
    const QRectF shown = choice->mapRectToScene(QRectF(0, 0, choice->width(), choice->height()));
    EXPECT_GE(shown.left(), 0);
    EXPECT_LE(shown.right(), window->width());
    QTest::keyClick(window, Qt::Key_Escape);
}

TEST_F(NavigatorWindow, SearchFindsADocumentByName)
{
    click(find("searchButton"));
    QQuickItem *field = find("searchField");
    // Typed keys go to whichever item has the focus; typing before the field has it would lose the
    // letters.
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    typeText("budg");
    QQuickItem *results = find("searchResultsGrid");
    // The names are read from the results grid, not from the grid of the folder behind it. The
    // lower-case "budg" has to find "Budget", so case must not matter.
    ASSERT_TRUE(waitUntil([&] { return gridNames(results) == QStringList {"Budget"}; }))
        << joined(gridNames(results));
    settle();
    EXPECT_TRUE(qztest::matchesReference(window->grabWindow(),
                                         QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-search.png"));

    // A term that matches nothing says so.
    typeText("zz");
    // The letters were added to those already in the field, so the term is now "budgzz".
    ASSERT_TRUE(waitUntil([&] { return find("searchNoResults")->isVisible(); }));

    // Opening a document found in another folder goes to that folder with it selected.
    field->setProperty("text", QStringLiteral("pla"));
    // The text is replaced as a whole this time. Plan lies inside Projects while the navigator is
    // at the top, so the search has to reach into folders.
    ASSERT_TRUE(waitUntil([&] { return gridNames(results) == QStringList {"Plan"}; }));
    doubleClick(cell(QStringLiteral("Plan")));
    // The folder is compared after the search has closed, since both follow from the same double
    // click.
    ASSERT_TRUE(waitUntil([&] { return !find("contentSearch")->isVisible(); }));
    EXPECT_EQ(entryModel->currentDirectoryId(), projects->id());
}

TEST_F(NavigatorWindow, TagsViewListsTaggedPages)
{
    click(find("sidebar:Tags"));
    // The tagged page's item may not exist yet right after the click, so the lookup is repeated
    // and null means "not yet".
    ASSERT_TRUE(waitUntil([&] {
        auto *page = findQuietly(QStringLiteral("taggedPage:Alpha notes:1"));
        return page && page->isVisible();
    }));
    EXPECT_FALSE(find("contentEntries")->isVisible());
    EXPECT_EQ(find("pagesTab")->property("text").toString(), QStringLiteral("Pages (1)"));
}

// The tag bar's "All tags" opens the window of every tag through the window's navigator; a
// click there selects a tag in the view, a second one unselects it, and the view keeps what
// was chosen once the window closes.
TEST_F(NavigatorWindow, TheAllTagsWindowSelectsTheViewsTags)
{
    click(find("sidebar:Tags"));
    ASSERT_TRUE(clickWhenShown(QStringLiteral("allTagsButton")));
    QQuickItem *view = find("tagsView");
    QQuickItem *work = clickWhenShown(QStringLiteral("allTags:work"));
    ASSERT_TRUE(work);
    // The click lands in one window and the selection belongs to a view in another, so the view's
    // own property is awaited before the two marks, the one in the window and the chip in the tag
    // bar, are compared with it.
    ASSERT_TRUE(waitUntil(
        [&] { return view->property("selectedTags").toStringList() == QStringList {"work"}; }));
    EXPECT_TRUE(work->property("checked").toBool());
    EXPECT_TRUE(findQuietly(QStringLiteral("tagChip:work"))->property("checked").toBool());
    click(work);
    ASSERT_TRUE(waitUntil([&] { return view->property("selectedTags").toStringList().isEmpty(); }));
    EXPECT_FALSE(work->property("checked").toBool());
    // A third click selects the tag again, so that closing the window has a choice to keep.
    click(work);
    click(find("allTagsClose"));
    // Closing may destroy the window's items or just hide them; both count as closed. The item is
    // looked up anew because the earlier pointer may no longer be valid.
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *shown = findQuietly(QStringLiteral("allTags:work"));
        return !shown || !shown->isVisible();
    }));
    EXPECT_EQ(view->property("selectedTags").toStringList(), QStringList {"work"});
}

// The page actions and the tag bar take turns: the selection of a page swaps one for the other and
// cancelling swaps them back. Both are checked at each end, so neither can stay behind.
TEST_F(NavigatorWindow, SelectedPagesShowThePageActions)
{
    click(find("sidebar:Tags"));
    QQuickItem *page = waitForShown(QStringLiteral("taggedPage:Alpha notes:1"));
    ASSERT_TRUE(page);
    settle();
    EXPECT_FALSE(find("pageActionBar")->isVisible());
    click(page);
    ASSERT_TRUE(waitUntil([&] { return find("pageActionBar")->isVisible(); }));
    EXPECT_FALSE(find("tagBar")->isVisible());
    EXPECT_TRUE(find("actionRow:tag")->isVisible());
    // The bar offers pages fewer actions than it has rows for: the delete row exists but stays
    // hidden.
    EXPECT_FALSE(find("actionRow:delete")->isVisible());
    click(find("actionRow:tag"));
    EXPECT_EQ(root->property("triggeredActions").toStringList(), QStringList {"tag"});
    // Triggering the tag action leaves the bar open; it is the cancel button that closes it.
    click(find("pageActionCancel"));
    ASSERT_TRUE(waitUntil([&] { return !find("pageActionBar")->isVisible(); }));
    EXPECT_TRUE(find("tagBar")->isVisible());
}

// Follows one deletion from the trash through the question to the controller. The title and the
// text are in the singular because one document is selected.
TEST_F(NavigatorWindow, PermanentDeletionAsksFirst)
{
    click(find("sidebar:Trash"));
    ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Old draft"}; }))
        << joined(gridNames());
    EXPECT_TRUE(find("pathItem:Trash"));
    click(cell(QStringLiteral("Old draft")));
    ASSERT_TRUE(waitUntil([&] { return find("deleteButton")->isVisible(); }));
    click(find("deleteButton"));
    ASSERT_TRUE(waitUntil([&] { return find("deleteConfirmation")->isVisible(); }));
    EXPECT_EQ(find("deleteConfirmationTitle")->property("text").toString(),
              QStringLiteral("Delete item permanently?"));
    EXPECT_EQ(
        find("deleteConfirmationText")->property("text").toString(),
        QStringLiteral("The item will be deleted permanently across all your synced devices."));
    EXPECT_EQ(find("deleteConfirmationAccept")->property("text").toString(),
              QStringLiteral("Delete"));
    // While the question is open nothing has been asked of the controller, so the record must
    // still be empty.
    EXPECT_TRUE(root->property("controllerCalls").toStringList().isEmpty());

    click(find("deleteConfirmationAccept"));
    ASSERT_TRUE(waitUntil([&] { return !find("deleteConfirmation")->isVisible(); }));
    // Comparing the whole record shows that accepting makes one call, for the selected document
    // and nothing else.
    EXPECT_EQ(root->property("controllerCalls").toStringList(),
              QStringList {"deleteEntries [\"" + thrown->id().toString() + "\"]"});
}

// The opposite of deletion in the trash: no question is asked, and the two selected documents go
// in one call.
TEST_F(NavigatorWindow, DeletingOutsideTheTrashMovesToTheTrash)
{
    click(cell(QStringLiteral("Budget")));
    click(cell(QStringLiteral("Zebra journal")), Qt::ControlModifier);
    click(find("deleteButton"));
    EXPECT_FALSE(find("deleteConfirmation")->isVisible());
    const QStringList calls = root->property("controllerCalls").toStringList();
    // Two selected documents must give one call, not one each. The check also guards the access to
    // the first call below. Of that call just the name is compared, not the ids.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("moveEntriesToTrash")))
        << calls[0].toStdString();
}

TEST_F(NavigatorWindow, DocumentCellsShowTheirCoverPageThumbnail)
{
    QQuickItem *budget = cell(QStringLiteral("Budget"));
    ASSERT_TRUE(budget);
    QQuickItem *thumbnail = nullptr;
    // Thumbnails in different cells share one object name, so Budget's is picked by the cell it
    // lies in.
    for (QQuickItem *item : findAll(QStringLiteral("coverThumbnail"))) {
        if (budget->isAncestorOf(item))
            thumbnail = item;
    }
    ASSERT_TRUE(thumbnail);
    // The cover page is the last opened page while the document names none; a stamp of the
    // thumbnail file follows. Image URLs name their provider in lower case.
    const QString provider = QStringLiteral("image://testthumbnail/");
    // The source has the form provider, document id, page index, stamp. The stamp changes with the
    // file, so the comparison stops at the "/0/" before it.
    const QString source = thumbnail->property("source").toUrl().toString();
    EXPECT_TRUE(source.startsWith(provider + entryIdOf(QStringLiteral("Budget")) + "/0/"))
        << source.toStdString();
    // Status 1 is Image.Ready in QML: the picture has been loaded.
    ASSERT_TRUE(waitUntil([&] { return thumbnail->property("status").toInt() == 1; }));
    EXPECT_TRUE(thumbnails->requested().contains(source.mid(provider.size())))
        << thumbnails->requested().join(u' ').toStdString();
}

// Each row sets the error before the folder is opened, so the cell has to show it from the start,
// and clears it while the cell is in view, so the text has to follow the change as well.
TEST_F(NavigatorWindow, ALoadErrorCoversTheThumbnail)
{
    const struct
    {
        DocumentIO::LoadErrorType error;
        const char *text;
    } rows[] = {
        {DocumentIO::LoadErrorType::UnsupportedFormatVersion, "Update software to view"},
        {DocumentIO::LoadErrorType::LegacyLinesConversionFailed, "Unable to view"},
    };
    for (const auto &row : rows) {
        plan->setLoadError(row.error);
        entryModel->navigateTo(projects->id());
        ASSERT_TRUE(waitUntil([&] { return gridNames() == QStringList {"Plan"}; }));
        QQuickItem *text = nullptr;
        // The lookup is repeated because the cell for Plan may not be there yet after the folder
        // has changed; the item found last is the one that must hide further down.
        ASSERT_TRUE(waitUntil([&] {
            text = findQuietly(QStringLiteral("thumbnailErrorText"));
            return text && text->isVisible();
        })) << row.text;
        EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(row.text));
        plan->clearLoadError();
        ASSERT_TRUE(waitUntil([&] { return !text->isVisible(); })) << row.text;
        // Back to the five entries at the top, so that the next row opens the folder afresh.
        entryModel->navigateUp();
        ASSERT_TRUE(waitUntil([&] { return gridNames().size() == 5; }));
    }
}

// Takes one document through an upload, a sync error and a logout, and checks the icon and the
// badge that share one place in its cell. The steps build on each other: the badge is found beside
// the icon, and the logout is tried while the error is still set.
TEST_F(NavigatorWindow, StatusIconsFollowTransfers)
{
    const std::shared_ptr<Entry> zebra
        = library->entry(entry::Id(entryIdOf(QStringLiteral("Zebra journal"))));
    ASSERT_TRUE(zebra);
    QQuickItem *zebraCell = cell(QStringLiteral("Zebra journal"));
    // The document's icon, not the one of the cell's hidden folder tile.
    const auto iconOf = [&]() -> QQuickItem * {
        for (QQuickItem *item : findAll(QStringLiteral("entryStatusIcon"))) {
            // The icon itself is hidden before any transfer, so its own visibility cannot tell the
            // two apart. The tile two levels up can: it is visible for the kind of entry the cell
            // shows.
            if (zebraCell->isAncestorOf(item) && item->parentItem()->parentItem()->isVisible())
                return item;
        }
        return nullptr;
    };
    QQuickItem *icon = iconOf();
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->isVisible());

    zebra->setUploading(true);
    ASSERT_TRUE(waitUntil([&] { return icon->isVisible(); }));
    // The upload is shown by an upward arrow; the check mark that follows is another text of the
    // same item.
    EXPECT_EQ(icon->property("text").toString(), QStringLiteral("\u21e1"));

    // After the upload the check mark shows for a second.
    zebra->setUploading(false);
    ASSERT_TRUE(
        waitUntil([&] { return icon->property("text").toString() == QStringLiteral("\u2713"); }));
    EXPECT_TRUE(icon->isVisible());
    // 700 milliseconds lie well inside the second, so a mark that merely flashes fails here, while
    // the wait after it catches one that never goes.
    QTest::qWait(700);
    EXPECT_TRUE(icon->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !icon->isVisible(); }));

    // A sync error shows the error badge in the icon's place, and nothing shows while
    // logged out.
    QQuickItem *badge = nullptr;
    // Searched among the icon's siblings, which keeps the badge in the same visible tile as the
    // icon.
    for (QQuickItem *item : icon->parentItem()->childItems()) {
        if (item->objectName() == QStringLiteral("entryErrorIcon"))
            badge = item;
    }
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->isVisible());
    // The reason the sync left, as it leaves one for a file the cloud refuses.
    const QString reason = QStringLiteral("The file is too large for the cloud (80.0 MB)");
    {
        // The file object ends with this block, which closes the file and flushes the text to disk
        // before the error is set and the reason is wanted.
        QFile failure(zebra->files().failurePath());
        ASSERT_TRUE(failure.open(QIODevice::WriteOnly));
        // write() returns the number of bytes, so the size compared is that of the UTF-8 text, not
        // of the string.
        ASSERT_EQ(failure.write(reason.toUtf8()), reason.toUtf8().size());
    }
    zebra->setSyncError(true);
    ASSERT_TRUE(waitUntil([&] { return badge->isVisible(); }));
    EXPECT_FALSE(icon->isVisible());
    // Pointing at the badge says why.
    const auto shownText = [&]() -> QQuickItem * {
        // The explanation need not lie inside the cell, so the walk starts from the window's root
        // item. It uses a list as a stack and goes below hidden items too, though a match itself
        // has to be visible.
        QList<QQuickItem *> items {window->contentItem()};
        while (!items.isEmpty()) {
            QQuickItem *item = items.takeLast();
            if (item->isVisible() && item->property("text").toString() == reason)
                return item;
            items.append(item->childItems());
        }
        return nullptr;
    };
    // The reason must not be on screen before the pointer arrives, or finding it afterwards would
    // prove nothing.
    EXPECT_FALSE(shownText());
    QTest::mouseMove(window, qztest::centreOf(badge));
    EXPECT_TRUE(waitUntil([&] { return shownText() != nullptr; }));
    // The pointer leaves the badge before the logout, so what is checked next does not depend on
    // hovering.
    QTest::mouseMove(window, QPoint(2, 2));
    // The document keeps its sync error here; it is the logout alone that has to hide the badge.
    navigator->setProperty("loggedIn", false);
    ASSERT_TRUE(waitUntil([&] { return !badge->isVisible(); }));
    navigator->setProperty("loggedIn", true);
    zebra->setSyncError(false);
    QFile::remove(zebra->files().failurePath());
}

// One walk with the keys through the three documents, the folders, the breadcrumbs and the
// sidebar. Each step starts where the one before left the focus, so a step put in between changes
// what all later ones expect.
TEST_F(NavigatorWindow, ArrowKeysMoveTheFocusAndTheSelection)
{
    click(cell(QStringLiteral("Zebra journal")));
    EXPECT_EQ(selectedNames(), QStringList {"Zebra journal"});
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(selectedNames(), QStringList {"Alpha notes"});
    EXPECT_TRUE(cell(QStringLiteral("Alpha notes"))->hasActiveFocus());
    // Shift extends the selection from Alpha notes to Budget, and the focus moves on to Budget.
    QTest::keyClick(window, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(selectedNames(), (QStringList {"Alpha notes", "Budget"}));
    // From Budget the first Left reaches Alpha notes and the second Zebra journal. Without Shift
    // the selection shrinks to the focused entry again, which leaves one name.
    QTest::keyClick(window, Qt::Key_Left);
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_EQ(selectedNames(), QStringList {"Zebra journal"});

    // Up from the documents reaches the folder above; up from the folders leaves the grid
    // for the breadcrumbs and ends the selection.
    QTest::keyClick(window, Qt::Key_Up);
    // The size is checked first because first() on an empty list is not allowed.
    ASSERT_EQ(selectedNames().size(), 1);
    EXPECT_EQ(selectedNames().first(), QStringLiteral("Projects"));
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_TRUE(selectedIds().isEmpty());
    EXPECT_TRUE(find("contentEntriesHeader")->hasActiveFocus());

    // Down gives the grid back its first item; left from the first column goes to the sidebar.
    QTest::keyClick(window, Qt::Key_Down);
    // The selection was empty, so Projects comes from the grid's first position, not from a
    // remembered one.
    EXPECT_EQ(selectedNames(), QStringList {"Projects"});
    QTest::keyClick(window, Qt::Key_Left);
    EXPECT_TRUE(find("sidebar")->hasActiveFocus());
}

TEST_F(NavigatorWindow, RenamingInPlaceCommitsOnReturnAndRestoresOnEscape)
{
    // The id is read before any renaming, as it is looked up by the name that the test is about to
    // change.
    const QString budget = entryIdOf(QStringLiteral("Budget"));
    click(cell(QStringLiteral("Budget")));
    click(find("renameButton"));
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = findQuietly(QStringLiteral("renameField"));
        return field && field->isVisible() && field->hasActiveFocus();
    }));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("Budget"));
    // The whole name is selected when the field opens, so typing replaces it: "costs" is sent
    // further down, not "Budgetcosts".
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("Budget"));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !field->isVisible(); }));
    // Escape must leave no call behind. The full comparison at the end relies on that too, as the
    // record is not emptied in between.
    EXPECT_TRUE(controllerCalls().isEmpty());

    click(find("renameButton"));
    // The second renaming is expected to show the same field item again, so the pointer found the
    // first time is used.
    ASSERT_TRUE(waitUntil([&] { return field->isVisible() && field->hasActiveFocus(); }));
    typeText("costs");
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !field->isVisible(); }));
    EXPECT_EQ(controllerCalls(), QStringList {"setVisibleName [\"" + budget + "\",\"costs\"]"});
}

// The field takes the name's place only: the page count under it stays in view.
TEST_F(NavigatorWindow, TheRenameFieldLeavesThePageCountInView)
{
    QQuickItem *budget = cell(QStringLiteral("Budget"));
    ASSERT_TRUE(budget);
    QQuickItem *subtext = budget->findChild<QQuickItem *>(QStringLiteral("entrySubtext"));
    ASSERT_TRUE(subtext);
    click(budget);
    click(find("renameButton"));
    QQuickItem *field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        field = findQuietly(QStringLiteral("renameField"));
        return field && field->isVisible() && field->hasActiveFocus();
    }));
    // The field and the page count may have different parents, so both are mapped to the scene
    // before their edges are compared. Touching edges are allowed.
    const QRectF fieldShown = field->mapRectToScene(QRectF(0, 0, field->width(), field->height()));
    const QRectF countShown
        = subtext->mapRectToScene(QRectF(0, 0, subtext->width(), subtext->height()));
    EXPECT_TRUE(subtext->isVisible());
    EXPECT_LE(fieldShown.bottom(), countShown.top())
        << "field " << fieldShown.top() << "-" << fieldShown.bottom() << ", page count "
        << countShown.top() << "-" << countShown.bottom();
    QTest::keyClick(window, Qt::Key_Escape);
}

// A page's new thumbnail takes a moment to draw; until it is there the cell shows the one
// before (its coloured band), not a blank cover.
TEST_F(NavigatorWindow, ARewrittenThumbnailKeepsTheOneBeforeUntilItIsDrawn)
{
    QQuickItem *budget = cell(QStringLiteral("Budget"));
    ASSERT_TRUE(budget);
    auto *thumbnail = budget->findChild<QQuickItem *>(QStringLiteral("coverThumbnail"));
    ASSERT_TRUE(thumbnail);
    auto *previous = thumbnail->findChild<QQuickItem *>(QStringLiteral("previousThumbnail"));
    ASSERT_TRUE(previous);
    // Status 1 is Image.Ready; the 2 further down is Image.Loading.
    const auto ready = [&] { return thumbnail->property("status").toInt() == 1; };
    // Shown for a while: the picture that would stand in for it is drawn too.
    ASSERT_TRUE(waitUntil([&] { return ready() && previous->property("status").toInt() == 1; }));
    settle();
    // The middle of the band that the test thumbnails draw at a third of their height.
    const QPoint band = thumbnail
                            ->mapToScene(QPointF(thumbnail->width() / 2,
                                                 thumbnail->height() * (1.0 / 4 + 1.0 / 12)))
                            .toPoint();
    // 1/4 + 1/12 is 1/3 of the height, so a thumbnail 240 pixels high is sampled at 80. The colour
    // must not be white: on a white spot a blank cover would pass for the kept picture.
    const QColor before = window->grabWindow().pixelColor(band);
    ASSERT_NE(before, QColor(Qt::white));

    // Invoking the signal by name emits it as if page 0, the cover page, had been drawn again.
    QObject *document = thumbnail->property("document").value<QObject *>();
    ASSERT_TRUE(document);
    QMetaObject::invokeMethod(document, "thumbnailUpdated", Q_ARG(int, 0));
    // Still loading: nothing has let the new picture in yet.
    ASSERT_EQ(thumbnail->property("status").toInt(), 2);
    // The picture is grabbed before any wait. A wait would run the event loop, the new thumbnail
    // could arrive, and the moment this test is about would be over.
    EXPECT_EQ(window->grabWindow().pixelColor(band), before);
    EXPECT_TRUE(waitUntil(ready));
}

// Zooms in one step, then on to the limit of two columns, then past it and one step back. A turn
// of 1 makes the cells larger and so takes a column away.
TEST_F(NavigatorWindow, CtrlWheelZoomsTheGridWithinItsColumnLimits)
{
    const int columns = grid->property("columnCount").toInt();
    // More than three columns leave room for the first step and at least one more before the
    // limit. From 5 the count goes 4, 3, 2.
    ASSERT_GT(columns, 3);
    ctrlWheel(grid, 1);
    EXPECT_EQ(grid->property("columnCount").toInt(), columns - 1);
    // The zoom is also written to the settings, and after one step from the start it is 1.
    EXPECT_EQ(root->property("settingsValues").toMap().value("gridViewZoomFactor").toInt(), 1);
    // The bound of 20 steps ends the loop if the count never gets down to two; the check after it
    // then reports the failure.
    for (int step = 0; step < 20 && grid->property("columnCount").toInt() > 2; ++step)
        ctrlWheel(grid, 1);
    ASSERT_EQ(grid->property("columnCount").toInt(), 2);
    // At two columns a step that would make the cells larger again is refused.
    const double zoom = navigator->property("gridZoomFactor").toDouble();
    ctrlWheel(grid, 1);
    // An exact comparison of doubles is right here: a refused step must leave the factor
    // untouched, not merely close.
    EXPECT_EQ(navigator->property("gridZoomFactor").toDouble(), zoom);
    ctrlWheel(grid, -1);
    EXPECT_EQ(grid->property("columnCount").toInt(), 3);
    // The factor before the last step is the one held at two columns, as that was the value when
    // the step back began.
    EXPECT_EQ(navigator->property("gridZoomFactorPrev").toDouble(), zoom);
}

// Opens the menu twice, on two entries, to show that its commands act on the entry under the
// pointer and not on one chosen earlier.
TEST_F(NavigatorWindow, TheContextMenuActsOnTheEntry)
{
    QQuickItem *budget = cell(QStringLiteral("Budget"));
    QTest::mouseClick(window, Qt::RightButton, {}, qztest::centreOf(budget));
    QQuickItem *copy = waitForShown(QStringLiteral("contextMenu:copy"));
    ASSERT_TRUE(copy);
    // The right click selected the entry as well, with no left click before it.
    EXPECT_EQ(selectedNames(), QStringList {"Budget"});
    settle();
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-context-menu.png"));
    click(copy);
    // The outcome of the copy is read from the selection object, which counts one copied entry.
    QObject *selection = navigator->property("selection").value<QObject *>();
    ASSERT_TRUE(waitUntil([&] { return selection->property("copyCount").toInt() == 1; }));

    QTest::mouseClick(window, Qt::RightButton, {},
                      qztest::centreOf(cell(QStringLiteral("Zebra journal"))));
    QQuickItem *rename = waitForShown(QStringLiteral("contextMenu:rename"));
    ASSERT_TRUE(rename);
    settle();
    click(rename);
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem *field = findQuietly(QStringLiteral("renameField"));
        return field && field->isVisible();
    }));
    // Budget was the entry of the first menu, so this would fail if the rename went to the earlier
    // selection.
    EXPECT_EQ(selection->property("renameId").toString(),
              entryIdOf(QStringLiteral("Zebra journal")));
}

// The record names the moved entries as a list, followed by the target folder: the ids must not
// change places.
TEST_F(NavigatorWindow, ADocumentDraggedOntoAFolderMovesThere)
{
    dragFromTo(cell(QStringLiteral("Zebra journal")), cell(QStringLiteral("Recipes")));
    ASSERT_TRUE(waitUntil([&] { return !controllerCalls().isEmpty(); }));
    EXPECT_EQ(controllerCalls(),
              QStringList {"moveEntries [[\"" + entryIdOf(QStringLiteral("Zebra journal"))
                           + "\"],\"" + entryIdOf(QStringLiteral("Recipes")) + "\"]"});
}

// Ticks a tag in the popup and ends with "Done". The chip answers at once, while the change
// reaches the controller when the popup is done.
TEST_F(NavigatorWindow, TaggingTheSelectionThroughThePopup)
{
    const QString budget = entryIdOf(QStringLiteral("Budget"));
    click(cell(QStringLiteral("Budget")));
    click(find("tagButton"));
    QQuickItem *work = waitForShown(QStringLiteral("tagChoice:work"));
    ASSERT_TRUE(work);
    EXPECT_FALSE(work->property("checked").toBool());
    settle();
    click(work);
    EXPECT_TRUE(work->property("checked").toBool());
    click(find("tagPopupDone"));
    ASSERT_TRUE(waitUntil([&] { return !controllerCalls().isEmpty(); }));
    // There is one call in all, so ticking the chip makes none of its own. The selected document
    // comes first, then the list holding the ticked tag.
    EXPECT_EQ(controllerCalls(), QStringList {"setEntryTags [\"" + budget + "\",[\"work\"],[]]"});
    // "Done" ends the selection along with the popup.
    EXPECT_TRUE(selectedIds().isEmpty());
}

// A name typed into the popup's field becomes a tag of the selection, whether the person
// ends it with Return, with "Add" or goes straight to "Done", or closes the popup with a
// click outside it; a name that is already a tag marks that tag instead of making it twice.
TEST_F(NavigatorWindow, ATagTypedIntoThePopupIsCreated)
{
    // One way of typing a name and closing the popup, with the list of tags the controller should
    // get. The list is written as JSON text because that is how the recorded call shows it.
    struct Row
    {
        const char *name;
        const char *typed;
        // How the name is added before "Done": Return, the "Add" button, or not at all.
        enum class Then { Return, AddButton, Nothing } then;
        const char *tags;
        // Closed with a click outside the popup instead of "Done".
        bool clickOutside = false;
    };
    // The rows run one after another in the same window. In the third, " travel " with spaces
    // around it has to arrive as "travel", so the name is trimmed before it becomes a tag.
    for (const Row &row : {
             Row {"ended with Return", "travel", Row::Then::Return, R"(["travel"])"},
             Row {"added with the button", "travel", Row::Then::AddButton, R"(["travel"])"},
             Row {"left in the field", " travel ", Row::Then::Nothing, R"(["travel"])"},
             Row {"an existing tag", "work", Row::Then::Return, R"(["work"])"},
             Row {"ended with Return, closed outside", "travel", Row::Then::Return, R"(["travel"])",
                  true},
             Row {"left in the field, closed outside", "travel", Row::Then::Nothing,
                  R"(["travel"])", true},
         }) {
        SCOPED_TRACE(row.name);
        // Emptied for each row: otherwise the wait for a call would end at once on the record of
        // the row before.
        root->setProperty("controllerCalls", QStringList());
        const QString budget = entryIdOf(QStringLiteral("Budget"));
        click(cell(QStringLiteral("Budget")));
        click(find("tagButton"));
        QQuickItem *field = waitForShown(QStringLiteral("tagPopupNewTag"));
        ASSERT_TRUE(field);
        settle();
        click(field);
        typeText(row.typed);
        if (row.then == Row::Then::Return)
            QTest::keyClick(window, Qt::Key_Return);
        else if (row.then == Row::Then::AddButton)
            click(find("tagPopupAdd"));
        // A name left in the field has no chip to look for yet; it becomes a tag when the popup
        // closes. The rows that do look one up have no spaces in the typed text, so it can serve
        // as the chip's name unchanged.
        if (row.then != Row::Then::Nothing) {
            QQuickItem *chip
                = findQuietly(QStringLiteral("tagChoice:") + QString::fromLatin1(row.typed));
            ASSERT_TRUE(chip);
            EXPECT_TRUE(chip->property("checked").toBool());
            // For "work", which is a tag already, a second chip would show that the name was added
            // again instead of the existing tag being ticked.
            EXPECT_EQ(findAll(QStringLiteral("tagChoice:") + QString::fromLatin1(row.typed)).size(),
                      1);
        }
        // Four pixels in from the lower right corner of the window is the spot used as outside the
        // popup.
        if (row.clickOutside)
            QTest::mouseClick(window, Qt::LeftButton, {},
                              QPoint(window->width() - 4, window->height() - 4));
        else
            click(find("tagPopupDone"));
        ASSERT_TRUE(waitUntil([&] { return !controllerCalls().isEmpty(); }));
        EXPECT_EQ(controllerCalls(),
                  QStringList {"setEntryTags [\"" + budget + "\"," + row.tags + ",[]]"});
        // The next row clicks the same cell, so the window has to come to rest first.
        settle();
    }
}

// TagUtils.openAllTagsWindow asks the navigator for the route with the four values, and
// opens nothing, with its console error, without a navigator that opens or without the tags.
TEST(AllTagsWindowRoute, OpensTheRouteOrSaysWhyNot)
{
    prepareQml();
    // Collects what QML writes to the log, so that the console errors can be compared row by row.
    qztest::QmlWarnings warnings;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import client.navigator
QtObject {
    id: root
    property var opened: []
    property QtObject navigator: QtObject {
        function open(route, values) {
            root.opened = root.opened.concat([route + " " + JSON.stringify(values.selectedTags) + " "
                                    + JSON.stringify(values.tagsModel) + " "
                                    + (typeof values.onTagSelected) + " " + (typeof values.onClose)])
            return true
        }
    }
    property QtObject notOpening: QtObject { property int open: 1 }
    function tryOpen(row) {
        const navigators = { "none": null, "no open": notOpening, "navigator": navigator }
        TagUtils.openAllTagsWindow(navigators[row.navigator],
                                   row.selected ? ["a"] : undefined,
                                   row.tags ? ["a", "b"] : null,
                                   tag => {}, () => {})
    }
}
)",
                      QUrl(QStringLiteral("qrc:/all-tags-route-test.qml")));
    // Declared after the engine and the component, so it is destroyed before them. A null root
    // means that the QML text did not compile or could not be created.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    // Each failing row breaks one condition and leaves the rest good, so the message can come from
    // that condition alone. The last row meets them all and expects the five recorded parts and no
    // message.
    const struct
    {
        const char *name;
        const char *navigator;
        bool selected;
        bool tags;
        QString opened;
        QString error;
    } rows[] = {
        {"no navigator",
         "none",
         true,
         true,
         {},
         "TagUtils.openAllTagsWindow: invalid windowNavigator"},
        {"a navigator without open",
         "no open",
         true,
         true,
         {},
         "TagUtils.openAllTagsWindow: invalid windowNavigator"},
        {"no selected tags",
         "navigator",
         false,
         true,
         {},
         "TagUtils.openAllTagsWindow: missing selectedTags/tagsModel"},
        {"no tags",
         "navigator",
         true,
         false,
         {},
         "TagUtils.openAllTagsWindow: missing selectedTags/tagsModel"},
        {"everything",
         "navigator",
         true,
         true,
         R"(tags/window/all-tags ["a"] ["a","b"] function function)",
         {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        root->setProperty("opened", QVariantList());
        QVariantMap values {{"navigator", QString::fromLatin1(row.navigator)},
                            {"selected", row.selected},
                            {"tags", row.tags}};
        // Parameters of a QML function without declared types are passed as QVariant, hence the
        // map wrapped in one.
        ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "tryOpen", Q_ARG(QVariant, values)));
        const QStringList opened = root->property("opened").toStringList();
        EXPECT_EQ(opened, row.opened.isEmpty() ? QStringList() : QStringList {row.opened});
        // Taken anew in each row, so a message is counted for the row that caused it.
        const QStringList said = warnings.take();
        // The count is exact: a second message, or any message in the row that succeeds, fails the
        // test. It also guards the access to the first message below.
        ASSERT_EQ(said.size(), row.error.isEmpty() ? 0 : 1) << said.join(u'\n').toStdString();
        if (!row.error.isEmpty()) {
            // Compared by content, as the logged line may hold more than the message.
            EXPECT_TRUE(said.first().contains(row.error)) << said.first().toStdString();
        }
    }
}

// Steps one overlay through its status values and compares its visibility, title and text, then
// its diagnostics and a picture. The same item is used throughout, so each status also has to
// clear away the texts of the one before.
TEST(PageErrorOverlayWindow, TitlesAndTextsFollowThePageStatus)
{
    prepareQml();
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The five values are all different, so the diagnostic text further down shows their order as
    // well as their presence.
    component.setData(R"(
import QtQuick
import client.navigator
Window {
    width: 700; height: 500; visible: true
    property alias overlay: overlay
    PageErrorOverlay {
        id: overlay
        anchors.fill: parent
        documentId: "doc-1"; pageId: "page-2"; details: "read failed"
        userId: "user-3"; userAgent: "agent/4"
    }
}
)",
                      QUrl(QStringLiteral("qrc:/page-error-test.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    // The window has to be on screen before its picture can be grabbed at the end.
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    QObject *overlay = root->property("overlay").value<QObject *>();
    const QString restart = QStringLiteral(
        "Try restarting your application or contact support if the problem persists");
    // Statuses 0 and 8 hide the overlay, while 7 shows it without a title or a text. 2, 3 and 5
    // share the advice to restart and differ in the title.
    const struct
    {
        int status;
        bool visible;
        QString title;
        QString text;
    } rows[] = {
        {0, false, {}, {}},
        {8, false, {}, {}},
        {2, true, "Unable to view page. Low on memory.", restart},
        {3, true, "Unable to view page", restart},
        {6, true, "Stroke limit reached",
         "Please start a new page or erase something to make further changes"},
        {5, true, "Unable to save page", restart},
        {1, true, "Document is being synced", "Please close and try again later"},
        {4, true, "Update software to view",
         "This document is not supported by your current software version.\nPlease check for "
         "updates"},
        {7, true, {}, {}},
    };
    for (const auto &row : rows) {
        overlay->setProperty("status", row.status);
        EXPECT_EQ(overlay->property("visible").toBool(), row.visible) << row.status;
        EXPECT_EQ(overlay->property("title").toString(), row.title) << row.status;
        EXPECT_EQ(overlay->property("text").toString(), row.text) << row.status;
    }
    // Status 3 is set again because the table ended on 7, which has no text. With runningOnDevice
    // set, the advice names the device in place of the application.
    overlay->setProperty("status", 3);
    overlay->setProperty("runningOnDevice", true);
    EXPECT_EQ(overlay->property("text").toString(),
              QStringLiteral(
                  "Try restarting your Corvantine or contact support if the problem persists"));
    auto *diagnostics = overlay->findChild<QObject *>(QStringLiteral("pageErrorDiagnostics"));
    ASSERT_TRUE(diagnostics);
    // The heading is followed by the document id, the page id, the details, the user id and the
    // user agent, one to a line and in this order.
    EXPECT_EQ(
        diagnostics->property("text").toString(),
        QStringLiteral("Diagnostic information:\ndoc-1\npage-2\nread failed\nuser-3\nagent/4"));
    QTest::qWait(200);
    // The picture shows the last state set above, status 3 on a device, so a change to those lines
    // changes the reference too.
    EXPECT_TRUE(qztest::matchesReference(window->grabWindow(),
                                         QZ_LIBRARYVIEW_REFERENCE_DIR "/page-error-overlay.png"));
}

// The grid sorts every entry it lists by kind at each refill, which a sync bringing in
// thousands of documents asks for again and again: an entry object for QML made for each
// of them to read its kind took the window's thread for seconds. Only the cards made for
// the view may have one.
TEST_F(NavigatorWindow, ARefillMakesNoEntryObjectsForTheCardsOutOfView)
{
    // Kept in the order they were made, so that an index gives both the note's number and its age,
    // and held here so that the objects can be asked about their wrappers later.
    std::vector<std::shared_ptr<Document>> older;
    // The note with index 0 is modified at 10 and the one with 199 at 209, so a higher number is
    // newer. All of them are older than the fixture's three documents.
    for (int index = 0; index < 200; ++index)
        older.push_back(addDocument(
            {.name = QStringLiteral("Old note %1").arg(index), .lastModified = 10 + index}));
    // 205 is the 200 notes and the five entries of the fixture.
    ASSERT_TRUE(waitUntil([&] { return gridNames().size() == 205; })) << gridNames().size();
    settle();
    // Newest first: the hundred oldest are far below the window's few rows.
    int wrapped = 0;
    // Note i stands at position 5 + (199 - i): note 99 at 105 and note 0 at 204. These hundred are
    // thus the last in the grid, where no card is made for them, and a wrapper on any of them
    // would come from the refill.
    for (int index = 0; index < 100; ++index)
        wrapped += older[size_t(index)]->wrapper() != nullptr ? 1 : 0;
    EXPECT_EQ(wrapped, 0);
    // Positions 0 to 4 hold the two folders and the fixture's documents, so the newest notes begin
    // at 5. This shows that the entries were still sorted properly without the wrappers.
    EXPECT_EQ(gridNames().mid(5, 3),
              (QStringList {"Old note 199", "Old note 198", "Old note 197"}));
}

} // namespace
