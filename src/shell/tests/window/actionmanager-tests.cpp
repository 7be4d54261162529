// The window's actions in a real window: shortcuts pressed on the keyboard reach the view
// that has the focus, or the library's meaning of the action when that view gives none, and
// the menu bar shows what the focused view says. The opened "Edit" menu is compared with a
// reference committed beside the tests (tests/window/data/edit-menu-library.png, checked by eye;
// QZ_UPDATE_REFERENCES=1 rewrites it).

#include "window-support.h"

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
    property bool pageCanUndo: false
    property bool pageCanRedo: false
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
        heldByMenus: window.menuBar.holdsKeyboard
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
    // A page with its own undo history; it draws nothing, so the pictures of the others stay.
    Item {
        objectName: "page"
        y: 400; width: 320; height: 40
        function handleAction(action) {
            if (action === manager.undoAction)
                return { enabled: window.pageCanUndo, onTriggered: () => window.record("undo") }
            if (action === manager.redoAction)
                return { enabled: window.pageCanRedo, onTriggered: () => window.record("redo") }
            return null
        }
        TextInput {
            objectName: "typing"
            anchors.fill: parent
        }
    }
}
)";
}

class ActionWindow : public testing::Test
{
protected:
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
        root.reset();
        EXPECT_EQ(warnings.take(), QStringList());
    }

    QObject *action(const char *name) const { return manager->property(name).value<QObject *>(); }
    QStringList calls() const { return root->property("calls").toStringList(); }
    void focus(const char *name)
    {
        auto *item = root->findChild<QQuickItem *>(QString::fromLatin1(name));
        ASSERT_TRUE(item);
        item->forceActiveFocus();
        QTest::qWait(20);
    }
    void select(int count, bool trash)
    {
        QVariantList ids;
        for (int i = 0; i < count; ++i)
            ids.append(QStringLiteral("id%1").arg(i));
        selection->setProperty("ids", ids);
        selection->setProperty("size", count);
        manager->setProperty("isTrash", trash);
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window, key, modifiers);
        QTest::qWait(20);
    }

    // A title of the menu bar or an item of one of its menus, by its text.
    QQuickItem *menuEntry(const char *text, const char *type) const
    {
        auto *menuBar = root->findChild<QQuickItem *>(QStringLiteral("menuBar"));
        if (!menuBar)
            return nullptr;
        for (QQuickItem *item : menuBar->findChildren<QQuickItem *>()) {
            // A menu's title marks the letter that opens it with an ampersand.
            if (item->property("text").toString().remove(u'&') == QLatin1String(text)
                && item->inherits(type))
                return item;
        }
        return nullptr;
    }
    void clickMenuTitle(const char *text)
    {
        QQuickItem *title = menuEntry(text, "QQuickMenuBarItem");
        ASSERT_TRUE(title) << text;
        QTest::mouseMove(window, QPoint(600, 450));
        QTest::qWait(50);
        QTest::mouseMove(window, qztest::centreOf(title));
        QTest::qWait(50);
        QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(title));
        QTest::qWait(300);
    }
    void clickMenuItem(const char *text)
    {
        QQuickItem *item = menuEntry(text, "QQuickMenuItem");
        ASSERT_TRUE(item && item->isVisible()) << text;
        QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(item));
        QTest::qWait(300);
    }

    qztest::QmlWarnings warnings;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
    QObject *manager = nullptr;
    QObject *selection = nullptr;
};

TEST_F(ActionWindow, TextStylesBelongToTheFocusedPageText)
{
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
    root->setProperty("styled", false);
    EXPECT_FALSE(title->property("checked").toBool());
    // What the page text does not handle falls through to the library.
    EXPECT_EQ(action("deleteAction")->property("text").toString(), QStringLiteral("Delete"));

    // Keys typed into a field that blocks the handler leave the actions with the page text.
    focus("searchField");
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
    manager->setProperty("cutFromCurrentFolder", false);
    press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(calls(), QStringList({"paste"}));
}

TEST_F(ActionWindow, ExportWaitsForAtMostOnePasswordProtectedDocument)
{
    focus("library");
    select(2, false);
    QObject *exportAction = action("exportAction");
    EXPECT_TRUE(exportAction->property("enabled").toBool());
    manager->setProperty("selectedPasswordProtectedCount", 2);
    EXPECT_FALSE(exportAction->property("enabled").toBool());
}

TEST_F(ActionWindow, TheEditMenuShowsTheLibrarysActions)
{
    focus("library");
    select(1, false);
    auto *menuBar = root->findChild<QQuickItem *>(QStringLiteral("menuBar"));
    ASSERT_TRUE(menuBar);
    // The second menu of the bar.
    QQuickItem *editTitle = nullptr;
    for (QQuickItem *item : menuBar->findChildren<QQuickItem *>()) {
        if (item->property("text").toString() == QLatin1String("&Edit")
            && item->inherits("QQuickMenuBarItem"))
            editTitle = item;
    }
    ASSERT_TRUE(editTitle);
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(editTitle));
    QTest::qWait(300);
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QStringLiteral(QZ_SHELL_REFERENCE_DIR "/edit-menu-library.png"),
        2.0));
    press(Qt::Key_Escape);
}

// With a page's keyboard, the open "Edit" menu offers the page's undo and redo as the page
// can do them, and its items do them; Ctrl+Y redoes as the platform's redo key does. The open
// menu is committed beside the tests (edit-menu-page.png, checked by eye).
TEST_F(ActionWindow, TheEditMenusUndoAndRedoAreThoseOfTheFocusedPage)
{
    focus("typing");
    root->setProperty("pageCanUndo", true);
    QObject *undo = action("undoAction");
    QObject *redo = action("redoAction");

    clickMenuTitle("Edit");
    EXPECT_TRUE(undo->property("enabled").toBool());
    EXPECT_FALSE(redo->property("enabled").toBool());
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QStringLiteral(QZ_SHELL_REFERENCE_DIR "/edit-menu-page.png"), 2.0));
    clickMenuItem("Undo");
    EXPECT_EQ(calls(), QStringList {"undo"});

    root->setProperty("pageCanRedo", true);
    clickMenuTitle("Edit");
    EXPECT_TRUE(redo->property("enabled").toBool());
    clickMenuItem("Redo");
    EXPECT_EQ(calls(), QStringList({"undo", "redo"}));

    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(calls(), QStringList({"undo", "redo", "redo"}));
    // The library has no history of its own.
    focus("library");
    EXPECT_FALSE(redo->property("enabled").toBool());
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(calls(), QStringList({"undo", "redo", "redo"}));
}

// A menu's items are there the first time it opens, from the keyboard too: its marked
// letter opens it, the arrow reaches its first item and Return does it.
TEST_F(ActionWindow, TheKeyboardReachesTheItemsOfAMenuOpenedForTheFirstTime)
{
    auto *menuBar = root->findChild<QQuickItem *>(QStringLiteral("menuBar"));
    ASSERT_TRUE(menuBar);
    focus("typing");
    root->setProperty("pageCanUndo", true);
    press(Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(menuBar->property("menuOpen").toBool());
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(calls(), QStringList {"undo"});
    EXPECT_FALSE(menuBar->property("menuOpen").toBool());
}

// However a menu is closed, the keyboard goes back to where it was: typed letters reach the
// field, not the menu bar.
TEST_F(ActionWindow, AfterAMenuTypedLettersGoToTheFieldThatHadTheKeyboard)
{
    auto *typing = root->findChild<QQuickItem *>(QStringLiteral("typing"));
    ASSERT_TRUE(typing);
    auto *menuBar = root->findChild<QQuickItem *>(QStringLiteral("menuBar"));
    ASSERT_TRUE(menuBar);
    enum class Close { Escape, Item, Title };
    struct Row
    {
        const char *name;
        Close close;
    };
    for (const Row &row : {Row {"escape", Close::Escape}, Row {"an item", Close::Item},
                           Row {"the title again", Close::Title}}) {
        SCOPED_TRACE(row.name);
        typing->setProperty("text", QString());
        focus("typing");
        clickMenuTitle("Edit");
        ASSERT_TRUE(menuBar->property("menuOpen").toBool());
        if (row.close == Close::Escape) {
            // Off the title: the bar takes a menu closed under the pointer for one it keeps
            // open, and its next click on that title would close rather than open.
            QTest::mouseMove(window, QPoint(600, 450));
            press(Qt::Key_Escape);
        } else if (row.close == Close::Item)
            clickMenuItem("Select all");
        else
            clickMenuTitle("Edit");
        QTest::qWait(100);
        ASSERT_FALSE(menuBar->property("menuOpen").toBool());
        press(Qt::Key_D);
        press(Qt::Key_E);
        EXPECT_FALSE(menuBar->property("menuOpen").toBool());
        EXPECT_EQ(typing->property("text").toString(), QStringLiteral("de"));
        EXPECT_TRUE(typing->hasActiveFocus());
    }
}

} // namespace
