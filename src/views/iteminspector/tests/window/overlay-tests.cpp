// The inspector overlay in a real window, loaded the way the main window loads it, driven
// with the shortcut and the mouse; the panel over a picked item is compared with a committed
// reference (tests/window/data/inspector-panel.png, checked by eye; QZ_UPDATE_REFERENCES=1
// rewrites it).

#include "iteminspector/iteminspector.h"

#include "testsupport/qml-window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using pefm::libs::iteminspector::ItemInspector;

// The scene the tests click in. In window coordinates "mark" covers 60 to 100 both ways, inside
// "card", and "tile" covers 220 to 320 across and 40 to 100 down; moving an item means changing
// the click points too. The loader creates the overlay only when debugBuild is true, and its alias
// on the window lets the fixture reach it.
constexpr char inspectedWindow[] = R"(
import QtQuick
import client.iteminspector
Window {
    width: 640; height: 480; visible: true; color: "#f9f6f1"
    property alias loader: inspectorLoader
    Rectangle {
        objectName: "page"; anchors.fill: parent; color: "#ede8de"
        Rectangle { id: card; objectName: "card"; x: 40; y: 40; width: 120; height: 80; color: "#d2cabc"
            Rectangle { id: mark; objectName: "mark"; x: 20; y: 20; width: 40; height: 40; color: "#6e635e" } }
        Rectangle { id: tile; objectName: "tile"; x: 220; y: 40; width: 100; height: 60; color: "#a39890" }
        TextInput { id: field; objectName: "field"; x: 40; y: 300; width: 200; height: 30; text: "focus me" }
    }
    Loader {
        id: inspectorLoader
        active: debugBuild
        sourceComponent: Component { ItemInspectorClient {} }
        onLoaded: item.shortcut = "ctrl+shift+I"
    }
}
)";

// Drives the overlay like a user. A test calls show() first, since the other helpers use the
// window and root it sets, and then switchOn() if it needs the inspector active.
class InspectorOverlay : public testing::Test
{
protected:
    // The overlay keeps its choices in the application's settings.
    void SetUp() override
    {
        // Set before any QML is created, so that the settings are kept under a name of the tests'
        // own.
        QCoreApplication::setOrganizationName("qz-tests");
        QCoreApplication::setOrganizationDomain("qz-tests.invalid");
    }

    // Creates the window and waits until it is on screen. On failure it records the reason and
    // returns null. The returned pointer is borrowed: root owns the window.
    QQuickWindow *show(bool debugBuild)
    {
        engine.addImportPath("qrc:/qt/qml");
        // Both names have to exist before create(), which evaluates the loader's binding to
        // debugBuild.
        engine.rootContext()->setContextProperty("itemInspector", &inspector);
        engine.rootContext()->setContextProperty("debugBuild", debugBuild);
        QQmlComponent component(&engine);
        component.setData(inspectedWindow, QUrl("qrc:/inspected-window.qml"));
        root.reset(component.create());
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        window = qobject_cast<QQuickWindow *>(root.get());
        if (!window || !QTest::qWaitForWindowExposed(window)) {
            ADD_FAILURE() << "window not shown";
            return nullptr;
        }
        return window;
    }

    // Null while the loader is inactive, as it is without debugBuild.
    QObject *client() const
    {
        auto *loader = root->property("loader").value<QObject *>();
        return loader ? loader->property("item").value<QObject *>() : nullptr;
    }

    QQuickItem *overlay() const
    {
        QObject *c = client();
        return c ? c->property("overlay").value<QQuickItem *>() : nullptr;
    }

    QQuickItem *named(const char *name) const { return root->findChild<QQuickItem *>(name); }

    // The shortcut toggles, so this may be called only while the overlay is off. A failed ASSERT
    // leaves just this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void switchOn()
    {
        QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(overlay());
        ASSERT_TRUE(overlay()->isEnabled());
        // The panel inside the window: pictures of a separate window depend on the desktop.
        QMetaObject::invokeMethod(overlay(), "askExternalWindow", Q_ARG(QVariant, false));
        ASSERT_FALSE(overlay()->property("external").toBool());
    }

    void rightClick(QPoint point)
    {
        QTest::mouseClick(window, Qt::RightButton, {}, point);
        QTest::qWait(200); // the highlight moves in 150 ms
    }

    // The delegate of the panel's row with `key`, scrolled into the middle of the list as a
    // person would before clicking it.
    QQuickItem *panelRow(const QString &key) const
    {
        auto *panel = overlay()->property("panel").value<QQuickItem *>();
        const QVariantList shown = panel->property("shownRows").toList();
        int index = -1;
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].toMap().value("key").toString() == key)
                index = i;
        }
        // No such row is shown; callers get null and assert on it.
        if (index < 0)
            return nullptr;
        for (QQuickItem *child : panel->childItems()) {
            // The list view's class is private to Qt, so it is recognised by its class name and
            // called through the meta-object, with the position mode passed as a plain int.
            if (child->inherits("QQuickListView")) {
                const int center = 1;
                QMetaObject::invokeMethod(child, "positionViewAtIndex", Q_ARG(int, index),
                                          Q_ARG(int, center));
            }
        }
        // A list view creates delegates only around its visible part, so the row may not exist
        // until the scrolling has been processed.
        QTest::qWait(50);
        return rowIn(panel, key);
    }

    // Searches depth first for an item whose "row" property has the key. An item is tested before
    // its children, so the outermost match is returned. Items without the property give an invalid
    // QVariant and are passed over.
    static QQuickItem *rowIn(QQuickItem *item, const QString &key)
    {
        const QVariant row = item->property("row");
        if (row.isValid() && row.toMap().value("key").toString() == key)
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = rowIn(child, key))
                return found;
        }
        return nullptr;
    }

    QStringList rowKeys() const
    {
        QStringList keys;
        for (const QVariant &row : overlay()->property("rows").toList())
            keys.append(row.toMap().value("key").toString());
        return keys;
    }

    // Destroyed in reverse order: the window goes before the engine that created it, and the
    // engine before the inspector its context refers to.
    qztest::QmlWarnings warnings;
    ItemInspector inspector;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
};

TEST_F(InspectorOverlay, AbsentOutsideDebugBuilds)
{
    ASSERT_TRUE(show(false));
    EXPECT_FALSE(client());
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    // The overlay's items mark themselves with dontInspect. An item without that property reads as
    // false, so the check passes for ordinary content.
    for (QQuickItem *item : window->contentItem()->childItems())
        EXPECT_FALSE(item->property("dontInspect").toBool()) << item->metaObject()->className();
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(InspectorOverlay, ShortcutSwitchesItOnAndOff)
{
    ASSERT_TRUE(show(true));
    ASSERT_TRUE(overlay());
    // With debugBuild the overlay exists from the start, but it stays off until the shortcut is
    // pressed.
    EXPECT_FALSE(overlay()->isEnabled());
    EXPECT_FALSE(overlay()->isVisible());
    // Switched off, a right click picks nothing.
    QTest::mouseClick(window, Qt::RightButton, {}, QPoint(100, 80));
    EXPECT_FALSE(overlay()->property("selectedItem").value<QQuickItem *>());

    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(overlay()->isEnabled());
    EXPECT_TRUE(overlay()->isVisible());
    auto *notice = client()->property("noticeBox").value<QQuickItem *>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    QTest::keyClick(window, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(overlay()->isEnabled());
    EXPECT_FALSE(overlay()->isVisible());
    // The notice may take a while to disappear, so this polls for up to three seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 3000);
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(InspectorOverlay, RightClickPicksTheItemAndShowsItsRows)
{
    ASSERT_TRUE(show(true));
    ASSERT_NO_FATAL_FAILURE(switchOn());
    // This point lies in both "card" and "mark"; the inner item must be picked.
    rightClick(QPoint(80, 70));
    auto *mark = named("mark");
    ASSERT_EQ(overlay()->property("selectedItem").value<QQuickItem *>(), mark);
    EXPECT_TRUE(overlay()->property("panelVisible").toBool());
    // "mark" has no child items, so the "children" row is left out. "card", selected further down,
    // contains "mark" and does have it.
    EXPECT_EQ(rowKeys().mid(0, 6),
              QStringList({"id", "parent", "reference", "url", "visible", "enabled"}));
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QStringLiteral(QZ_INSPECTOR_REFERENCE_DIR "/inspector-panel.png")));

    // A left click on the parent row follows it.
    QQuickItem *parentRow = panelRow("parent");
    ASSERT_TRUE(parentRow);
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(parentRow));
    EXPECT_EQ(overlay()->property("selectedItem").value<QQuickItem *>(), named("card"));
    EXPECT_EQ(rowKeys().mid(0, 3), QStringList({"id", "parent", "children"}));

    // A right click on a row copies its value.
    QQuickItem *idRow = panelRow("id");
    // Looked up after the selection has changed, because the rows now describe "card".
    ASSERT_TRUE(idRow);
    QTest::mouseClick(window, Qt::RightButton, {}, qztest::centreOf(idRow));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "card");

    // A right click where nothing is found closes the panel.
    rightClick(QPoint(600, 450));
    EXPECT_FALSE(overlay()->property("panelVisible").toBool());
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(InspectorOverlay, DoubleClickEditsProperties)
{
    ASSERT_TRUE(show(true));
    ASSERT_NO_FATAL_FAILURE(switchOn());
    rightClick(QPoint(270, 70));
    auto *tile = named("tile");
    ASSERT_EQ(overlay()->property("selectedItem").value<QQuickItem *>(), tile);

    // A boolean flips at once.
    QQuickItem *clipRow = panelRow("clip");
    ASSERT_TRUE(clipRow);
    QTest::mouseDClick(window, Qt::LeftButton, {}, qztest::centreOf(clipRow));
    // clip is false by default, so one flip makes it true.
    EXPECT_TRUE(tile->clip());

    // A number opens a field; Enter assigns what was typed.
    QQuickItem *widthRow = panelRow("width");
    ASSERT_TRUE(widthRow);
    QTest::mouseDClick(window, Qt::LeftButton, {}, qztest::centreOf(widthRow));
    // The field must start with its old value replaced by the typing: the width was 100, and the
    // result has to be exactly 150.
    for (const char key : QByteArrayLiteral("150"))
        QTest::keyClick(window, key);
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_EQ(tile->width(), 150.0);

    // Keys that are never edited open nothing.
    QQuickItem *implicitRow = panelRow("implicitWidth");
    ASSERT_TRUE(implicitRow);
    auto *panel = overlay()->property("panel").value<QQuickItem *>();
    QTest::mouseDClick(window, Qt::LeftButton, {}, qztest::centreOf(implicitRow));
    // An index of -1 means that no row is being edited.
    EXPECT_EQ(panel->property("editingIndex").toInt(), -1);
    EXPECT_TRUE(warnings.take().isEmpty());
}

TEST_F(InspectorOverlay, FocusBoxFollowsTheActiveFocus)
{
    ASSERT_TRUE(show(true));
    auto *field = named("field");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    // The focus box has a shortcut of its own and works without the inspector being switched on.
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    auto *focusOverlay = client()->property("focusOverlay").value<QQuickItem *>();
    ASSERT_TRUE(focusOverlay);
    EXPECT_TRUE(focusOverlay->property("active").toBool());
    QQuickItem *box = nullptr;
    // Keeps the last child, which is taken to be the box.
    for (QQuickItem *item : focusOverlay->childItems())
        box = item;
    ASSERT_TRUE(box);
    // The box may need time to reach the field, so its position is polled for up to a second. The
    // page fills the window, so the field's own x and y, 40 and 300, are also its scene position.
    QTRY_COMPARE_WITH_TIMEOUT(box->mapToScene(QPointF()).toPoint(), QPoint(40, 300), 1000);
    EXPECT_EQ(box->width(), 200.0);
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(box->isVisible());
}

} // namespace
