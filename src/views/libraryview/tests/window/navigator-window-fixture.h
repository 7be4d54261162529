/*
 * Builds a QML window around the navigator for each test and drives it with synthetic input. SetUp
 * fills the library first, then hands it and a thumbnail provider to the engine, and creates the
 * window last, because the QML refers to both by name. Tests act on items found by objectName, and
 * read the results back from properties of the root object, where the stubs keep their calls as
 * text. Input takes effect through the event loop, so checks usually wait on a condition instead
 * of reading at once. The provider is shared with Qt's image loading, so its request list is
 * guarded by a mutex.
 */
#pragma once

// The navigator in a real window over a library in memory: Projects (with Plan) and Recipes,
// Zebra journal, Budget (a PDF) and Alpha notes (its second page tagged "work") at the top,
// Old draft in the trash; the controller, settings, notifications and actions are stubs
// that record what they are asked.

#include "libraryview/librarynavigator.h"
#include "libraryview/libraryview-registration.h"

#include "libraryview-test-support.h"

#include "testsupport/qml-window.h"

#include "entry/documentio.h"

#include <QMutex>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

namespace navigatorwindowtest {

using libraryviewtest::DocumentTraits;
using libraryviewtest::waitUntil;

// Milliseconds in a day, 24 * 60 * 60 * 1000. The type is 64 bits wide like the epoch times it is
// subtracted from, which do not fit in 32 bits.
constexpr qint64 kDayMs = 86400000;

// Page thumbnails for the tests: a page picture with a coloured band whose hue follows the
// page number, and the ids it was asked for.
class TestThumbnailProvider : public QQuickImageProvider
{
public:
    // The Image type makes the engine call requestImage, rather than the pixmap or texture
    // variants.
    TestThumbnailProvider() : QQuickImageProvider(QQuickImageProvider::Image) { }

    // Paints the picture from the id alone, so the same id and size give the same pixels and
    // reference images stay comparable. Qt may call this from an image loading thread, so nothing
    // here touches QML items.
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override
    {
        {
            // The lock covers only the append; the painting below uses local data and need not
            // hold up other requests or a reader.
            QMutexLocker lock(&m_mutex);
            m_requested.append(id);
        }
        // An Image without a sourceSize asks with an invalid size and gets 90 by 120.
        const QSize wanted = requestedSize.isValid() ? requestedSize : QSize(90, 120);
        QImage image(wanted, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The page is the second field of the id: "abc/2/x" gives 2. A missing or non-numeric
        // field gives 0.
        const int page = id.section(QLatin1Char('/'), 1, 1).toInt();
        // Hues lie 90 degrees apart, so pages 0 to 3 get 0, 90, 180 and 270, and page 4 looks like
        // page 0 again. At 90 by 120 the band starts at y 30 and is 20 high.
        painter.fillRect(QRect(0, wanted.height() / 4, wanted.width(), wanted.height() / 6),
                         QColor::fromHsv((page * 90) % 360, 120, 230));
        // Four thin bars stand in for writing; at a height of 120 they lie at y 60, 72, 84 and 96,
        // below the band.
        for (int line = 0; line < 4; ++line)
            painter.fillRect(QRect(wanted.width() / 8,
                                   wanted.height() / 2 + line * wanted.height() / 10,
                                   wanted.width() * 3 / 4, 2),
                             QColor(90, 90, 90));
        // Reports the size of the picture to the caller, which may pass null when it has no use
        // for it.
        if (size)
            *size = wanted;
        return image;
    }

    // Returns a copy made under the lock, so a test can go through it while further requests
    // arrive.
    QStringList requested() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requested;
    }

private:
    // Mutable so that the const reader can lock it too.
    mutable QMutex m_mutex;
    QStringList m_requested;
};

// The stubs assign a new array for each call instead of pushing onto the old one, since a var
// property signals a change only on assignment. A recorded call is the name, a space and the
// arguments as JSON, for example setVisibleName ["id","New"]; tests compare this text exactly, so
// a changed argument order or format breaks them. The aliases on the window are what C++ reads
// through property().
inline QByteArray windowQml()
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
        function setVisibleName(id, name) { record("setVisibleName", [id, name]) }
        function clearIsNew(id) { record("clearIsNew", [id]) }
        function moveEntries(ids, target) { record("moveEntries", [ids, target]) }
        function cloneEntry(id, target) { record("cloneEntry", [id, target]) }
        function setEntryTags(id, tags, partial) { record("setEntryTags", [id, tags, partial]) }
        function setPageTags(id, pages, tags, partial) { record("setPageTags", [id, pages, tags, partial]) }
        // The jotleaf notebook as its traits say (type, exporting, downloading, pages, contents:
        // the pages that have content), or none.
        function jotleafs() {
            const traits = jotleafTraits
            if (!traits)
                return null
            return { id: "jotleaf-id", visibleName: "Jotleafs", type: traits.type, fileType: 1,
                     isExporting: traits.exporting, isDownloading: traits.downloading,
                     pageCount: traits.pages,
                     hasContentsOnPage: page => traits.contents.indexOf(page) >= 0,
                     templateForPage: page => "Lined" }
        }
    }
    property var jotleafTraits: null
    property var openCalls: []
    QtObject {
        id: documentControllerStub
        function addPageWithTemplateAndPaperSizeFromPage(id, index, name, fromPage, callback) {
            controllerStub.record("addPage", [id, index, name, fromPage])
            callback()
            return true
        }
        function setTemplateForPage(id, page, name, paperSize) {
            controllerStub.record("setTemplateForPage", paperSize === undefined ? [id, page, name]
                                                                                : [id, page, name, paperSize])
            return true
        }
    }
    QtObject {
        id: shareStub
        property var calls: []
        signal shareFailed(string error)
        function share(document, pages, password) {
            calls = calls.concat([JSON.stringify([document.visibleName, pages.map(Number),
                                                  password === undefined ? null : password])])
        }
    }
    property alias shareCalls: shareStub.calls
    property alias shareService: shareStub
    QtObject {
        id: importerStub
        property var calls: []
        function importFromUrls(urls, folderId) {
            calls = calls.concat([JSON.stringify([urls.map(String), String(folderId)])])
            return true
        }
    }
    property alias importCalls: importerStub.calls
    QtObject {
        id: pageSelectionStub
        objectName: "pageSelection"
        property var pages: []
        property string documentId: ""
    }
    property alias pageSelection: pageSelectionStub
    QtObject {
        id: settingsStub
        property var values: ({})
        function value(key, fallback) { return values[key] === undefined ? fallback : values[key] }
        function setValue(key, value) { const next = Object.assign({}, values); next[key] = value; values = next }
    }
    property alias settingsValues: settingsStub.values
    QtObject {
        id: notificationStub
        property var shown: []
        function show(text, timeout) { shown = shown.concat([text]) }
    }
    property alias notifications: notificationStub.shown
    QtObject {
        id: actionsStub
        property var triggered: []
        property QtObject tagAction: QtObject {
            property string text: "Tag"; property bool enabled: true
            function trigger() { actionsStub.triggered = actionsStub.triggered.concat(["tag"]) }
        }
        signal createJotleaf()
        signal shareEntries()
        property QtObject createJotleafAction: QtObject {
            property string text: "Add jotleafs"; property bool enabled: false
            // As the window's actions: offered where it is enabled, also under a dialog.
            readonly property bool shown: enabled
            function trigger() { actionsStub.createJotleaf() }
        }
        property QtObject deleteAction: QtObject {
            property string text: "Delete"; property bool enabled: false
            function trigger() { actionsStub.triggered = actionsStub.triggered.concat(["delete"]) }
        }
    }
    property alias triggeredActions: actionsStub.triggered
    property alias actions: actionsStub
    Navigator {
        id: nav
        objectName: "navigator"
        anchors.fill: parent
        library: testLibrary
        documentSelection: selectionStub
        controller: controllerStub
        settings: settingsStub
        notification: notificationStub
        actions: actionsStub
        thumbnailProvider: "TestThumbnail"
        importer: importerStub
        pageSelection: pageSelectionStub
        documentController: documentControllerStub
        shareService: shareStub
        passwordPrompt: PasswordPrompt {}
        onOpenDocument: (entry, page, textMode) => {
            openCalls = openCalls.concat([JSON.stringify([String(entry.id), page, textMode])])
        }
    }
}
)";
}

// The style of the references, set before the first engine, and the types the views name.
inline void prepareQml()
{
    // The static initialiser runs once per process, however many tests call this. The style has to
    // be chosen before any Qt Quick Controls type is loaded, which here means before SetUp creates
    // its component.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        return true;
    }();
    Q_UNUSED(styled);
    registerLibraryViewQmlTypes();
}

// Each test gets its own instance, and so a new engine, window and set of entries; nothing carries
// over between tests.
class NavigatorWindow : public libraryviewtest::LibraryViewTest
{
protected:
    // A failed assertion here makes GoogleTest skip the test body, yet TearDown still runs,
    // possibly with no root.
    void SetUp() override
    {
        prepareQml();
        // One reading of the clock dates all the documents, so their order by date is fixed: Plan
        // and Old draft now, then Zebra journal, Alpha notes and Budget at one, two and three days
        // back.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        projects = addFolder(QStringLiteral("Projects"));
        addFolder(QStringLiteral("Recipes"));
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
        // Page numbers count from 0, so this tags the second page and leaves page 0 without tags.
        tagged->setPageTags(QList<int> {1}, {QStringLiteral("work")}, {});
        // Set again after the page and tag edits, so that the date is two days back whatever those
        // calls leave in it.
        tagged->setLastModified(now - 2 * kDayMs);
        // The document is both placed under the trash id and flagged as trashed.
        thrown = addDocument({.name = QStringLiteral("Old draft"), .lastModified = now},
                             entry::Id("trash"));
        thrown->setTrashed(true);
        library->setState(pefm::libs::library::Library::State::Ready);

        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        thumbnails = new TestThumbnailProvider;
        // The engine takes ownership of the provider; the thumbnails pointer is only for looking
        // at it and must not be deleted.
        engine.addImageProvider(QStringLiteral("TestThumbnail"), thumbnails);
        // The context stores a bare pointer and does not own the library. It must be set before
        // create(), which evaluates the binding library: testLibrary.
        engine.rootContext()->setContextProperty(QStringLiteral("testLibrary"), library.get());
        QQmlComponent component(&engine);
        // The URL only names the inline source, as a base for relative paths and in error
        // messages.
        component.setData(windowQml(), QUrl(QStringLiteral("qrc:/navigator-window-test.qml")));
        // create() gives the object to the caller and returns null when the QML has errors, which
        // errorString() then explains.
        root.reset(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow *>(root.get());
        // Input and window grabs need a window that is really on screen.
        ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
        navigator = find<QQuickItem>("navigator");
        entryModel = navigator->property("entryModel").value<LibraryNavigator *>();
        ASSERT_TRUE(entryModel);
        grid = find<QQuickItem>("entryGrid");
        // Five are the two folders and three documents at the top level; Plan lies inside Projects
        // and Old draft in the trash.
        ASSERT_TRUE(waitUntil([&] { return gridNames().size() == 5; })) << joined(gridNames());
    }

    // The window goes first, so that warnings raised while it is torn down count as well. A test
    // that expects warnings has to take them itself before it ends, or this check fails.
    void TearDown() override
    {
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
    // The second search adds items that have no place under the content item at the moment; those
    // found by both searches are listed once.
    QList<QQuickItem *> findAll(const QString &name) const
    {
        QList<QQuickItem *> found;
        collectItems(window->contentItem(), name, found);
        for (QQuickItem *item : root->findChildren<QQuickItem *>(name)) {
            if (!found.contains(item))
                found.append(item);
        }
        return found;
    }
    // Prefers a visible item but falls back to a hidden one, so a caller can also check that
    // something is not shown. A miss gives null without failing the test, which lets waitForShown
    // poll with it.
    QQuickItem *findQuietly(const QString &name) const
    {
        const QList<QQuickItem *> found = findAll(name);
        for (QQuickItem *item : found) {
            if (item->isVisible())
                return item;
        }
        return found.isEmpty() ? nullptr : found.first();
    }
    // Marks the test as failed when the name is missing but does not stop it, so the caller still
    // receives null. An item of another type also gives null, without a failure.
    template<typename T = QQuickItem>
    T *find(const QString &name) const
    {
        QQuickItem *found = findQuietly(name);
        EXPECT_TRUE(found) << name.toStdString();
        return qobject_cast<T *>(found);
    }

    // The names the grid shows: its folders, then its documents.
    QStringList gridNames(QQuickItem *view = nullptr) const
    {
        // Reads the ids from the view's properties, not from its cells, so a name can be listed
        // before its cell is laid out.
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

    // Looks only among the entries the grid shows now, so an entry in another folder or outside
    // the filter is a failure and gives an empty string. With equal names the first wins, folders
    // before documents.
    QString entryIdOf(const QString &name) const
    {
        for (const QString &id : grid->property("folderModel").toStringList()
                 + grid->property("files").toStringList()) {
            const std::shared_ptr<Entry> entry = library->entry(entry::Id(id));
            if (entry && entry->visibleName() == name)
                return id;
        }
        ADD_FAILURE() << "no entry " << name.toStdString();
        return {};
    }

    // Several cells can carry the same name, so hidden ones and those without a width are passed
    // over; a click on them would miss.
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

    // The assertion returns from this helper only; the test that called it carries on with a
    // failure recorded.
    void click(QQuickItem *item, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_TRUE(item);
        QTest::mouseClick(window, Qt::LeftButton, modifiers, qztest::centreOf(item));
    }
    void doubleClick(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPoint at = qztest::centreOf(item);
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    }

    // Runs the event loop for a fixed time, for movement and layout that offer no condition to
    // wait on, as before a click in a popup that has just opened.
    void settle() { QTest::qWait(300); }

    // Sends one key click per byte, so the text must be ASCII. The keys go to whatever has the
    // focus, so click the field first.
    void typeText(const char *text)
    {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    static std::string joined(const QStringList &names)
    {
        return names.join(QStringLiteral(", ")).toStdString();
    }

    // Waits until an item of that name is shown with a size; null when none is.
    QQuickItem *waitForShown(const QString &name) const
    {
        QQuickItem *item = nullptr;
        // The lambda leaves its last find in item, which may be a hidden one; that is why a
        // timeout returns null and not item.
        const bool shown = waitUntil([&] {
            item = findQuietly(name);
            return item && item->isVisible() && item->width() > 0;
        });
        return shown ? item : nullptr;
    }

    // Waits until the item is shown and laid out, then clicks it; null when it never shows.
    QQuickItem *clickWhenShown(const QString &name)
    {
        QQuickItem *item = waitForShown(name);
        if (!item)
            return nullptr;
        // The item may still be moving when it first shows; click() works out the centre after
        // this wait.
        settle();
        click(item);
        return item;
    }

    // A press on one item, a slow move onto another and a release there.
    void dragFromTo(QQuickItem *source, QQuickItem *target)
    {
        ASSERT_TRUE(source && target);
        const QPoint from = qztest::centreOf(source);
        const QPoint to = qztest::centreOf(target);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // Twenty small moves, 15 ms apart, let the drag start and the items on the way see it.
        // Multiplying before dividing keeps the steps exact: from (100,100) to (300,200) the first
        // point is (110,105) and the last is the target itself.
        for (int step = 1; step <= 20; ++step) {
            QTest::mouseMove(window, from + (to - from) * step / 20);
            QTest::qWait(15);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    }

    // Ctrl with the wheel over an item, one notch per step.
    void ctrlWheel(QQuickItem *item, int notches)
    {
        const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        // A notch is 120 units of angle, sent as a single event: 2 notches give 240, and a
        // negative count turns the wheel the other way.
        QWheelEvent event(at, window->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }

    QStringList controllerCalls() const { return root->property("controllerCalls").toStringList(); }
    QStringList selectedIds() const
    {
        // Takes the ids from the object the navigator holds as its selection, in the order that
        // object keeps them.
        return navigator->property("selection").value<QObject *>()->property("ids").toStringList();
    }
    QStringList selectedNames() const { return namesOf(idsOf(selectedIds())); }

    // Declared before the engine, so it is constructed earlier and destroyed later than the engine
    // and the window.
    qztest::QmlWarnings warnings;
    TestThumbnailProvider *thumbnails = nullptr;
    QQmlEngine engine;
    // Declared after the engine, so the window is destroyed first even when TearDown has not reset
    // it.
    std::unique_ptr<QObject> root;
    // This and the next three pointers belong to the tree under root and dangle once root is
    // reset.
    QQuickWindow *window = nullptr;
    QQuickItem *navigator = nullptr;
    QQuickItem *grid = nullptr;
    LibraryNavigator *entryModel = nullptr;
    std::shared_ptr<Collection> projects;
    std::shared_ptr<Document> plan;
    // Alpha notes, the document with page tags.
    std::shared_ptr<Document> tagged;
    // Old draft, which the top level of the grid must not show.
    std::shared_ptr<Document> thrown;
};

} // namespace navigatorwindowtest
