// The navigator in a real window: a library of folders and documents in memory is shown
// in the grid, a folder opens on a double click and the breadcrumbs follow, the sort choice
// reorders the grid, the search finds a document by name, the tags view lists tagged pages
// and permanent deletion asks first. Pictures of the grid, the list and the search are
// compared with references committed beside the tests (checked by eye; QZ_UPDATE_REFERENCES=1
// rewrites them).

#include "library/librarynavigator.h"
#include "library/libraryview-registration.h"

#include "libraryview-test-support.h"

#include "testsupport/qml-window.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

namespace {

using libraryviewtest::DocumentTraits;
using libraryviewtest::waitUntil;

// 24 * 60 * 60 * 1000. Spaces the modification times so that sorting by newest has one clear
// result.
constexpr qint64 kDayMs = 86400000;

// The stubs take the place of the selection and the controller. They assign a new array on a
// change and don't push into the old one, because QML signals a property change on assignment
// only. The controller stub carries nothing out: it notes each call as the name, a space and the
// arguments as JSON, which the deletion tests read back through controllerCalls.
QByteArray windowQml()
{
    return R"(
import QtQuick
import client.desktop.navigator

Window {
    width: 1100; height: 760; visible: true; color: "white"
    property alias navigator: nav
    property alias controllerCalls: controllerStub.calls

    QtObject {
        id: selectionStub
        property var ids: []
        function add(id) { if (ids.indexOf(id) < 0) ids = ids.concat([id]) }
        function replace(list) { ids = list.slice() }
        function remove(id) { ids = ids.filter(x => x !== id) }
        function toggle(id) { if (ids.indexOf(id) >= 0) remove(id); else add(id) }
        function clear() { ids = [] }
        function isSelected(id) { return ids.indexOf(id) >= 0 }
    }
    QtObject {
        id: controllerStub
        property var calls: []
        function record(name, args) { calls = calls.concat([name + " " + JSON.stringify(args)]) }
        function deleteEntries(ids) { record("deleteEntries", ids) }
        function moveEntriesToTrash(ids) { record("moveEntriesToTrash", ids) }
        function restoreEntriesFromTrash(ids) { record("restoreEntriesFromTrash", ids) }
        function togglePinned(ids) { record("togglePinned", ids) }
        function setLastOpenedPage(id, page) { record("setLastOpenedPage", [id, page]) }
    }
    Navigator {
        id: nav
        objectName: "navigator"
        anchors.fill: parent
        library: testLibrary
        documentSelection: selectionStub
        controller: controllerStub
    }
}
)";
}

class NavigatorWindow : public libraryviewtest::LibraryViewTest
{
protected:
    // Builds the library first and the window after it. A failed ASSERT here skips the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        // Qt Quick Controls wants its style chosen before the first control is loaded, and the
        // choice holds for the whole process; the static variable makes it happen once, however
        // many tests run.
        static const bool styled = [] {
            QQuickStyle::setStyle(QStringLiteral("Basic"));
            return true;
        }();
        Q_UNUSED(styled);
        registerLibraryViewQmlTypes();
        // Read once, so the distances between the entries' times are exact.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        projects = addFolder(QStringLiteral("Projects"));
        addFolder(QStringLiteral("Recipes"));
        // The newest time together with the draft's, but it lies inside Projects and so must not
        // show at the top level.
        plan = addDocument({.name = QStringLiteral("Plan"), .lastModified = now}, projects->id());
        addDocument({.name = QStringLiteral("Zebra journal"), .lastModified = now - kDayMs});
        addDocument({.name = QStringLiteral("Budget"),
                     .type = Document::FileType::Pdf,
                     .lastModified = now - 3 * kDayMs});
        tagged = addDocument({.name = QStringLiteral("Alpha notes"),
                              .lastModified = now - 2 * kDayMs,
                              .pageCount = 2});
        tagged->setPageAndTemplateLists(
            {entry::Id::createUuid().toString(), entry::Id::createUuid().toString()},
            {QString(), QString()}, {});
        tagged->setPageTags(QList<int> {1}, {QStringLiteral("work")}, {});
        // Set once more after the page and tag calls, so the place in the sort order rests on this
        // value whatever those calls did to it.
        tagged->setLastModified(now - 2 * kDayMs);
        thrown = addDocument({.name = QStringLiteral("Old draft"), .lastModified = now},
                             entry::Id("trash"));
        thrown->setTrashed(true);
        library->setState(pefm::libs::library::Library::State::Ready);

        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The QML text refers to testLibrary by name, so the property must be there before
        // create(). The engine doesn't take ownership; the fixture keeps the library.
        engine.rootContext()->setContextProperty(QStringLiteral("testLibrary"), library.get());
        QQmlComponent component(&engine);
        component.setData(windowQml(), QUrl(QStringLiteral("qrc:/navigator-window-test.qml")));
        root.reset(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow *>(root.get());
        ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
        navigator = find<QQuickItem>("navigator");
        entryModel = navigator->property("entryModel").value<LibraryNavigator *>();
        ASSERT_TRUE(entryModel);
        grid = find<QQuickItem>("entryGrid");
        // Two folders and three documents lie at the top level; Plan is in Projects and Old draft
        // in the trash. Waiting for them here lets each test begin with a filled grid.
        ASSERT_TRUE(waitUntil([&] { return gridNames().size() == 5; })) << joined(gridNames());
    }

    void TearDown() override
    {
        // The window goes first, so warnings raised while it is torn down are counted too.
        root.reset();
        EXPECT_EQ(warnings.take(), QStringList());
    }

    // Delegates of views and repeaters are children of items, not of the objects that
    // made them, so the search walks the item tree (and then the object tree).
    static void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
    {
        if (item->objectName() == name)
            found.append(item);
        for (QQuickItem *child : item->childItems())
            collectItems(child, name, found);
    }
    QList<QQuickItem *> findAll(const QString &name) const
    {
        QList<QQuickItem *> found;
        collectItems(window->contentItem(), name, found);
        // The second pass adds items that belong to the window's objects but don't hang in its
        // item tree at the moment; the check keeps an item found both ways from being listed
        // twice.
        for (QQuickItem *item : root->findChildren<QQuickItem *>(name)) {
            if (!found.contains(item))
                found.append(item);
        }
        return found;
    }
    // Prefers a visible item, but falls back to a hidden one so that callers can test isVisible()
    // for false. Null if there is none, without a failure, which suits polling inside waitUntil.
    QQuickItem *findQuietly(const QString &name) const
    {
        const QList<QQuickItem *> found = findAll(name);
        for (QQuickItem *item : found) {
            if (item->isVisible())
                return item;
        }
        return found.isEmpty() ? nullptr : found.first();
    }
    template<typename T = QQuickItem>
    T *find(const QString &name) const
    {
        // A missing item is recorded as a failure and gives null, as does an item of another type.
        // EXPECT is used because ASSERT can't stand in a function that returns a value.
        QQuickItem *found = findQuietly(name);
        EXPECT_TRUE(found) << name.toStdString();
        return qobject_cast<T *>(found);
    }

    // The names the grid shows: its folders, then its documents.
    QStringList gridNames(QQuickItem *view = nullptr) const
    {
        // Without an argument the main grid is read; the search test passes its results grid. An
        // id that the library no longer knows comes out as "<gone>", so it still counts in the
        // size.
        QQuickItem *shown = view ? view : grid;
        QStringList ids = shown->property("folderModel").toStringList();
        ids += shown->property("files").toStringList();
        return namesOf(idsOf(ids));
    }
    static QList<entry::Id> idsOf(const QStringList &texts)
    {
        QList<entry::Id> ids;
        for (const QString &text : texts)
            ids.append(entry::Id(text));
        return ids;
    }

    // An entry can have a cell in more than one view, such as the grid and the search results, so
    // hidden cells and those still without a width are passed over.
    QQuickItem *cell(const QString &name) const
    {
        const auto cells = findAll(QStringLiteral("entryCell:") + name);
        for (QQuickItem *item : cells) {
            if (item->isVisible() && item->width() > 0)
                return item;
        }
        ADD_FAILURE() << "no visible cell " << name.toStdString();
        return nullptr;
    }

    void click(QQuickItem *item, Qt::KeyboardModifiers modifiers = {})
    {
        // A failed ASSERT leaves just this helper; the calling test goes on, marked as failed.
        ASSERT_TRUE(item);
        QTest::mouseClick(window, Qt::LeftButton, modifiers, qztest::centreOf(item));
    }
    void doubleClick(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPoint at = qztest::centreOf(item);
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    }

    // Runs the event loop for 300 ms, so that animations and late layout can finish before a
    // picture is taken or a moving item is clicked.
    void settle() { QTest::qWait(300); }

    // Sends one key click per character to the window, which passes it to the item with focus; the
    // field must have focus beforehand.
    void typeText(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    static std::string joined(const QStringList &names)
    {
        return names.join(QStringLiteral(", ")).toStdString();
    }

    // The order of these members matters, since they are destroyed from the last to the first: the
    // QML objects go before their engine, the engine before the warnings collector, and the
    // library in the base class after them.
    qztest::QmlWarnings warnings;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    QQuickItem *navigator = nullptr;
    QQuickItem *grid = nullptr;
    LibraryNavigator *entryModel = nullptr;
    std::shared_ptr<Collection> projects;
    std::shared_ptr<Document> plan;
    std::shared_ptr<Document> tagged;
    std::shared_ptr<Document> thrown;
};

TEST_F(NavigatorWindow, GridShowsFoldersThenDocumentsNewestFirst)
{
    // The documents are one, two and three days old, though they were added in another order.
    EXPECT_EQ(gridNames(),
              (QStringList {"Projects", "Recipes", "Zebra journal", "Alpha notes", "Budget"}));
    EXPECT_TRUE(find("pathItem:My files"));
    EXPECT_FALSE(find("backButton")->isVisible());
    settle();
    EXPECT_TRUE(qztest::matchesReference(window->grabWindow(),
                                         QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-grid.png"));
}

TEST_F(NavigatorWindow, ListModeShowsTheSameEntriesAsRows)
{
    navigator->setProperty("listMode", true);
    settle();
    EXPECT_TRUE(find("entryList")->isVisible());
    EXPECT_TRUE(qztest::matchesReference(window->grabWindow(),
                                         QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-list.png"));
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

    // The click is aimed at the breadcrumb's first child item, so the breadcrumb must have one.
    click(find("pathItem:My files")->childItems().first());
    ASSERT_TRUE(waitUntil([&] { return gridNames().size() == 5; })) << joined(gridNames());
    // The top level has no folder of its own; its id is empty.
    EXPECT_TRUE(entryModel->currentDirectoryId().isEmpty());
}

TEST_F(NavigatorWindow, SortChoiceReordersTheGrid)
{
    click(find("sortOrderButton"));
    QQuickItem *alphabetical = nullptr;
    // The entry may not exist yet in the first rounds, hence findQuietly, which records no
    // failure. It must also have a width, or the click would have no area to hit.
    ASSERT_TRUE(waitUntil([&] {
        alphabetical = findQuietly(QStringLiteral("sortChoice:Alphabetical (A-Z)"));
        return alphabetical && alphabetical->isVisible() && alphabetical->width() > 0;
    }));
    settle();
    click(alphabetical);
    // Folders stay in front of the documents; Zebra journal moves from the first document to the
    // last.
    ASSERT_TRUE(waitUntil([&] {
        return gridNames()
            == QStringList {"Projects", "Recipes", "Alpha notes", "Budget", "Zebra journal"};
    })) << joined(gridNames());
    EXPECT_EQ(entryModel->sortOrder(), LibraryView::SortOrder::Alphabetically);
    // The button repeats the chosen label, followed by a small downward triangle.
    EXPECT_EQ(find("sortOrderButton")->property("text").toString(),
              QStringLiteral("Alphabetical (A-Z) \u25be"));
}

TEST_F(NavigatorWindow, SearchFindsADocumentByName)
{
    click(find("searchButton"));
    QQuickItem *field = find("searchField");
    // Keys typed before the field has focus would go elsewhere.
    ASSERT_TRUE(waitUntil([&] { return field->hasActiveFocus(); }));
    // Lower case and cut short, so the match on Budget must ignore case and accept a part of the
    // name.
    typeText("budg");
    QQuickItem *results = find("searchResultsGrid");
    ASSERT_TRUE(waitUntil([&] { return gridNames(results) == QStringList {"Budget"}; }))
        << joined(gridNames(results));
    settle();
    EXPECT_TRUE(qztest::matchesReference(window->grabWindow(),
                                         QZ_LIBRARYVIEW_REFERENCE_DIR "/navigator-search.png"));

    // A term that matches nothing says so.
    typeText("zz");
    ASSERT_TRUE(waitUntil([&] { return find("searchNoResults")->isVisible(); }));

    // Opening a document found in another folder goes to that folder with it selected.
    field->setProperty("text", QStringLiteral("pla"));
    ASSERT_TRUE(waitUntil([&] { return gridNames(results) == QStringList {"Plan"}; }));
    doubleClick(cell(QStringLiteral("Plan")));
    ASSERT_TRUE(waitUntil([&] { return !find("contentSearch")->isVisible(); }));
    EXPECT_EQ(entryModel->currentDirectoryId(), projects->id());
}

TEST_F(NavigatorWindow, TagsViewListsTaggedPages)
{
    click(find("sidebar:Tags"));
    ASSERT_TRUE(waitUntil([&] {
        // The object name ends with the document's name and the page number given to setPageTags
        // in SetUp.
        auto *page = findQuietly(QStringLiteral("taggedPage:Alpha notes:1"));
        return page && page->isVisible();
    }));
    EXPECT_FALSE(find("contentEntries")->isVisible());
    EXPECT_EQ(find("pagesTab")->property("text").toString(), QStringLiteral("Pages (1)"));
}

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
    // The texts are in the singular, as one item is selected.
    EXPECT_EQ(find("deleteConfirmationTitle")->property("text").toString(),
              QStringLiteral("Delete item permanently?"));
    EXPECT_EQ(
        find("deleteConfirmationText")->property("text").toString(),
        QStringLiteral("The item will be deleted permanently across all your synced devices."));
    EXPECT_EQ(find("deleteConfirmationAccept")->property("text").toString(),
              QStringLiteral("Delete"));
    // Asking alone must not reach the controller; the call may come only after the accept button
    // below.
    EXPECT_TRUE(root->property("controllerCalls").toStringList().isEmpty());

    click(find("deleteConfirmationAccept"));
    ASSERT_TRUE(waitUntil([&] { return !find("deleteConfirmation")->isVisible(); }));
    // The stub's form for a list of one id, hence the brackets and the escaped quotes.
    EXPECT_EQ(root->property("controllerCalls").toStringList(),
              QStringList {"deleteEntries [\"" + thrown->id().toString() + "\"]"});
}

TEST_F(NavigatorWindow, DeletingOutsideTheTrashMovesToTheTrash)
{
    click(cell(QStringLiteral("Budget")));
    // Control adds this entry to the selection; a plain click would replace it.
    click(cell(QStringLiteral("Zebra journal")), Qt::ControlModifier);
    click(find("deleteButton"));
    EXPECT_FALSE(find("deleteConfirmation")->isVisible());
    const QStringList calls = root->property("controllerCalls").toStringList();
    // ASSERT, because calls[0] below needs an element. Two selected entries must make one call,
    // not two.
    ASSERT_EQ(calls.size(), 1);
    // Only the start is compared, so the order of the ids in the list is left open.
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("moveEntriesToTrash")))
        << calls[0].toStdString();
}

} // namespace
