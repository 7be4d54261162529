// The window's actions in a real window: shortcuts pressed on the keyboard reach the view
// that has the focus, or the library's meaning of the action when that view gives none, and
// the menu bar shows what the focused view says. The opened "Edit" menu is compared with a
// reference committed beside the tests (tests/data/edit-menu-library.png, checked by eye;
// QZ_UPDATE_REFERENCES=1 rewrites it).

#include "qml-window-support.h"

#include "testsupport/qml-window.h"
#include "testsupport/qstring-print.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray windowQml()
{
    return R"(
import QtQuick
import QtQuick.Controls
import client

ApplicationWindow {
    id: window
    width: 640; height: 480; visible: true; color: "white"

    property alias manager: manager
    property var calls: []
    property real zoom: 1
    property bool styled: false
    property var handler: null
    function record(text) { calls = calls.concat([text]) }
    onActiveFocusItemChanged: handler = manager.handlerAfterFocusMoved(activeFocusItem, handler)

    menuBar: DesktopMenuBar {
        objectName: "menuBar"
        actions: manager
        userName: "Ada"
        userEmail: "ada@example.com"
    }

    QtObject {
        id: selectionStub
        objectName: "selection"
        property int size: 0
        property var ids: []
        property bool includesFolders: false
        property bool includesExporting: false
        property bool includesDownloading: false
    }

    ActionManager {
        id: manager
        objectName: "manager"
        mainWindow: window
        actionHandler: window.handler
        selection: selectionStub
        gridZoom: window.zoom
        onMoveToTrash: window.record("moveToTrash")
        onConfirmDeletion: title => window.record("confirm " + title)
        onZoomIn: window.zoom += 1
        onResetZoom: window.zoom = 1
        onPasteEntries: window.record("paste")
        onCutEntries: window.record("cut")
    }

    Row {
        anchors.fill: parent
        // A search field over the page: the page keeps the actions while the field has the keys.
        Item {
            objectName: "searchBox"
            width: 1; height: parent.height
            property bool blockFocusForActionHandler: true
            Item { objectName: "searchField"; anchors.fill: parent }
        }
        Rectangle {
            id: library
            objectName: "library"
            width: 320; height: parent.height
            focus: true
            color: activeFocus ? "#eef" : "white"
        }
        // A page's text decides the text styles while it has the focus.
        Rectangle {
            id: pageText
            objectName: "pageText"
            width: 320; height: parent.height
            color: activeFocus ? "#efe" : "white"
            function handleAction(action) {
                if (action === manager.titleAction)
                    return { enabled: true, checked: window.styled,
                             onTriggered: () => { window.styled = !window.styled; window.record("title") } }
                return null
            }
        }
    }
}
)";
}

// Loads the window afresh for each test, so focus, zoom and recorded calls never carry over from
// one test to the next. The helpers reach QML by property and object names given as strings, which
// the compiler doesn't check: a property renamed in the QML has to be renamed here too, since
// setProperty on an undeclared name merely adds a dynamic property that no binding reads.
class ActionWindow : public testing::Test
{
protected:
    // A failed assertion here skips the test body, so the tests can use `window`, `manager` and
    // `selection` without checking them for null.
    void SetUp() override
    {
        root = shelltest::showWindow(engine, windowQml(), QStringLiteral("action-window-test.qml"));
        window = qobject_cast<QQuickWindow *>(root.get());
        ASSERT_TRUE(window);
        manager = root->findChild<QObject *>(QStringLiteral("manager"));
        selection = root->findChild<QObject *>(QStringLiteral("selection"));
        ASSERT_TRUE(manager && selection);
    }
    void TearDown() override
    {
        // The window goes before the warnings are taken, so a binding that complains while the
        // objects are being destroyed fails the test too. The raw pointers into the window's tree
        // dangle from here on.
        root.reset();
        EXPECT_EQ(warnings.take(), QStringList());
    }

    // Gives null when the manager has no such property or it holds no object; the callers use the
    // result unchecked.
    QObject *action(const char *name) const { return manager->property(name).value<QObject *>(); }
    QStringList calls() const { return root->property("calls").toStringList(); }
    void focus(const char *name)
    {
        auto *item = root->findChild<QQuickItem *>(QString::fromLatin1(name));
        // In a helper, a failed assertion leaves only the helper: the failure is recorded, but the
        // test runs on with the focus where it was.
        ASSERT_TRUE(item);
        item->forceActiveFocus();
        QTest::qWait(20);
    }
    // Sets the stub's fields and the trash flag together; select(2, true) gives the ids "id0" and
    // "id1", size 2, in the trash. The stub doesn't derive size from ids, so both must be written.
    // Its includes… flags keep their false defaults.
    void select(int count, bool trash)
    {
        QVariantList ids;
        for (int i = 0; i < count; ++i)
            ids.append(QStringLiteral("id%1").arg(i));
        selection->setProperty("ids", ids);
        selection->setProperty("size", count);
        manager->setProperty("isTrash", trash);
    }
    // Sends the key to the window rather than to an item, so it takes the route of a real key
    // press, shortcuts included. The short wait lets the event loop run before the caller looks at
    // the outcome.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
        QTest::qWait(20);
    }

    // Members are destroyed in reverse order: should `root` still be set, it goes before the
    // engine it was made with, and `warnings` outlives both.
    qztest::QmlWarnings warnings;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    QObject *manager = nullptr;
    QObject *selection = nullptr;
};

TEST_F(ActionWindow, TextStylesBelongToTheFocusedPageText)
{
    // The library rectangle has no handleAction, so nothing claims the title action: it is hidden
    // and its shortcut records nothing.
    focus("library");
    QObject *title = action("titleAction");
    EXPECT_FALSE(title->property("visible").toBool());
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(calls(), QStringList());

    focus("pageText");
    EXPECT_TRUE(title->property("visible").toBool());
    EXPECT_FALSE(title->property("checked").toBool());
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(calls(), QStringList({"title"}));
    // The handler alone decides the checked state.
    EXPECT_TRUE(title->property("checked").toBool());
    // Changes the page's state without triggering the action: `checked` has to follow what
    // handleAction reports, not a toggle kept by the action itself.
    root->setProperty("styled", false);
    EXPECT_FALSE(title->property("checked").toBool());
    // What the page text does not handle falls through to the library.
    EXPECT_EQ(action("deleteAction")->property("text").toString(), QStringLiteral("Delete"));

    // Keys typed into a field that blocks the handler leave the actions with the page text.
    focus("searchField");
    // The field's parent sets blockFocusForActionHandler, so the page text stays the handler
    // although it has lost the focus. `calls` isn't cleared in between, hence the second "title".
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(calls(), QStringList({"title", "title"}));
    EXPECT_TRUE(title->property("visible").toBool());
    // The library takes them back once it has the focus.
    focus("library");
    EXPECT_FALSE(title->property("visible").toBool());
}

TEST_F(ActionWindow, TheDeleteKeyTrashesOrAsksFirstInTheTrash)
{
    focus("library");
    struct Row
    {
        const char *name;
        int selected;
        bool trash;
        QStringList expected;
    };
    // The rows share one window, so each starts by emptying `calls`. The confirmation's title also
    // shows the wording following the count: "item" for one, "items" for two.
    for (const Row &row : {
             Row {"nothing selected", 0, false, {}},
             Row {"one outside the trash", 1, false, {"moveToTrash"}},
             Row {"one in the trash", 1, true, {"confirm Delete item permanently?"}},
             Row {"two in the trash", 2, true, {"confirm Delete items permanently?"}},
         }) {
        SCOPED_TRACE(row.name);
        root->setProperty("calls", QStringList());
        select(row.selected, row.trash);
        press(Qt::Key_Delete);
        EXPECT_EQ(calls(), row.expected);
    }
}

// Follows the zoom round its circle: Ctrl and plus takes it from 1 to 2, which enables the reset,
// and Ctrl+0 brings it back to 1, which disables it again. Both values are exact as reals, so
// comparing with == is sound.
TEST_F(ActionWindow, ZoomResetIsOffAtTheNormalZoom)
{
    focus("library");
    QObject *reset = action("zoomResetAction");
    EXPECT_FALSE(reset->property("enabled").toBool());
    press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(root->property("zoom").toReal(), 2.0);
    EXPECT_TRUE(reset->property("enabled").toBool());
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(root->property("zoom").toReal(), 1.0);
    EXPECT_FALSE(reset->property("enabled").toBool());
}

TEST_F(ActionWindow, NoPasteBackIntoTheFolderACutCameFrom)
{
    focus("library");
    manager->setProperty("somethingCopied", true);
    manager->setProperty("cutFromCurrentFolder", true);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(calls(), QStringList());
    // Only this flag changes between the two presses, so it alone must account for the difference.
    // The single "paste" at the end also confirms that the first press left nothing behind.
    manager->setProperty("cutFromCurrentFolder", false);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(calls(), QStringList({"paste"}));
}

TEST_F(ActionWindow, ExportWaitsForAtMostOnePasswordProtectedDocument)
{
    focus("library");
    // Two ordinary documents can be exported together; once both count as password protected, the
    // action turns off.
    select(2, false);
    QObject *exportAction = action("exportAction");
    EXPECT_TRUE(exportAction->property("enabled").toBool());
    manager->setProperty("selectedPasswordProtectedCount", 2);
    EXPECT_FALSE(exportAction->property("enabled").toBool());
}

TEST_F(ActionWindow, TheEditMenuShowsTheLibrarysActions)
{
    focus("library");
    // The picture depends on this state: one entry selected, outside the trash, with the library
    // focused.
    select(1, false);
    auto *menuBar = root->findChild<QQuickItem *>(QStringLiteral("menuBar"));
    ASSERT_TRUE(menuBar);
    // The second menu of the bar.
    QQuickItem *editTitle = nullptr;
    // Other items inside the bar may carry the same text, so the type is checked as well as the
    // title. QQuickMenuBarItem is the C++ class behind the QML MenuBarItem, and `inherits` finds
    // it by name without a private header.
    for (QQuickItem *item : menuBar->findChildren<QQuickItem *>()) {
        if (item->property("text").toString() == QLatin1String("Edit")
            && item->inherits("QQuickMenuBarItem"))
            editTitle = item;
    }
    ASSERT_TRUE(editTitle);
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(editTitle));
    // Gives the menu time to open and settle before the window is grabbed.
    QTest::qWait(300);
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QStringLiteral(QZ_SHELL_REFERENCE_DIR "/edit-menu-library.png"),
        2.0));
    press(Qt::Key_Escape);
}

} // namespace
