// The overlay's logic on its own: the texts it shows, where the panel goes, which item a
// click finds and the order of the rows.

#include "iteminspector/iteminspector.h"

#include "testsupport/qml-window.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using pefm::libs::iteminspector::ItemInspector;

class InspectorLogic : public testing::Test
{
protected:
    void SetUp() override
    {
        // The keys and rowText functions look this name up in the root context, so it has to be
        // there before a test calls them.
        engine.rootContext()->setContextProperty("itemInspector", &inspector);
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
import "qrc:/qt/qml/client/iteminspector/ItemInspector.js" as Logic
QtObject {
    function typeName(text) { return Logic.typeName({ toString: function () { return text } }) }
    function address(text) { return Logic.address({ toString: function () { return text } }) }
    function shortUrl(url) { return Logic.shortUrl(url) }
    function place(position, extent, size) { return Logic.placeWithMargin(position, extent, size) }
    function found(root, x, y) { const item = Logic.findItem(root, x, y); return item ? item.objectName : "" }
    function keys(item) { return Logic.buildRows(item, itemInspector).map(row => row.key) }
    function rowText(item, key) {
        const rows = Logic.buildRows(item, itemInspector)
        for (const row of rows)
            if (row.key === key)
                return row.text
        return ""
    }
})",
                          QUrl("qrc:/inspector-logic-test.qml"));
        logic.reset(component.create());
        ASSERT_TRUE(logic) << component.errorString().toStdString();
    }

    // Calls a function of the QML object by name. QML functions take and return QVariant, so the
    // arguments and the result are passed as that type. At most three arguments fit; the unused
    // ones stay empty, and invokeMethod() ignores them.
    QVariant call(const char *function, const QVariantList &arguments)
    {
        QVariant result;
        QGenericArgument args[3];
        // Q_ARG stores only a pointer to its value, so it has to refer to the list's own element,
        // which outlives the call, and not to a temporary copy.
        for (int i = 0; i < arguments.size(); ++i)
            args[i] = Q_ARG(QVariant, arguments[i]);
        EXPECT_TRUE(QMetaObject::invokeMethod(logic.get(), function, Q_RETURN_ARG(QVariant, result),
                                              args[0], args[1], args[2]));
        return result;
    }

    // Creates an object from QML text, to which the QtQuick import is added. On an error it
    // records a failure and returns null, so callers assert the result before using it. The URL
    // given here is the one the "url" row shows later.
    std::unique_ptr<QObject> make(const QByteArray &qml)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n" + qml, QUrl("qrc:/inspected.qml"));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }

    // The order matters, because members are destroyed in reverse: the QML object goes before its
    // engine, and the engine before the inspector that its root context refers to.
    qztest::QmlWarnings warnings;
    ItemInspector inspector;
    QQmlEngine engine;
    std::unique_ptr<QObject> logic;
};

TEST_F(InspectorLogic, Texts)
{
    struct Row
    {
        const char *function;
        QVariant input;
        QString expected;
    };
    // A type name loses the QQuick prefix, the generated _QMLTYPE_12 or _QML_3 ending and
    // everything from the parenthesis on, while QObject stays whole. An address is the text
    // between the parentheses, or empty without them. A URL is shortened only for the two qrc
    // prefixes shown here; a file URL stays as it is.
    const std::vector<Row> rows = {
        {"typeName", "QQuickRectangle(0x55d0)", "Rectangle"},
        {"typeName", "Button_QMLTYPE_12(0x55d0)", "Button"},
        {"typeName", "QQuickText_QML_3(0x1, \"title\")", "Text"},
        {"typeName", "QObject(0x1)", "QObject"},
        {"typeName", "plain", "plain"},
        {"address", "QQuickRectangle(0x55d0)", "0x55d0"},
        {"address", "Label(0x1, \"name\")", "0x1, \"name\""},
        {"address", "no parentheses", ""},
        {"shortUrl", "qrc:/qt/qml/client/elements/TagPill.qml", "qml/client/elements/TagPill.qml"},
        {"shortUrl", "qrc:/ark-imports/ark/controls/Button.qml", "ark/controls/Button.qml"},
        {"shortUrl", "file:///home/notes/view.qml", "file:///home/notes/view.qml"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(call(row.function, {row.input}).toString().toStdString(),
                  row.expected.toStdString())
            << row.function << "(" << row.input.toString().toStdString() << ")";
    }
}

TEST_F(InspectorLogic, PanelStaysInsideTheOverlay)
{
    struct Row
    {
        const char *name;
        double position, extent, size, expected;
    };
    // The panel normally starts 50 before the position: 300 gives 250. At 30 that would be -20, so
    // it starts at 50 instead. At 700 it starts at 650 and ends at 1050, and an excess of 50 over
    // the extent is still accepted. At 800 it would end at 1150, so it is moved back to 500 and
    // ends at 900.
    const std::vector<Row> rows = {
        {"near the start", 30, 1000, 400, 50},
        {"in the middle", 300, 1000, 400, 250},
        {"ending just 50 beyond", 700, 1000, 400, 650},
        {"ending further beyond", 800, 1000, 400, 500},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(call("place", {row.position, row.extent, row.size}).toDouble(), row.expected)
            << row.name << ": position " << row.position << ", extent " << row.extent << ", size "
            << row.size;
    }
}

TEST_F(InspectorLogic, FindsTheTopmostItemUnderThePoint)
{
    // The coordinates in the table below depend on this geometry. Siblings declared later lie on
    // top, so "skipped" covers "under" completely.
    auto root = make(R"(
Item {
    width: 400; height: 300
    Rectangle {
        objectName: "back"; width: 400; height: 300
        Rectangle { objectName: "left"; x: 10; y: 10; width: 100; height: 100 }
        Rectangle { objectName: "right"; x: 200; y: 10; width: 100; height: 100
            Rectangle { objectName: "inner"; x: 10; y: 10; width: 20; height: 20 } }
        Rectangle { objectName: "hidden"; visible: false; x: 10; y: 150; width: 100; height: 100 }
        Rectangle { objectName: "under"; x: 150; y: 150; width: 100; height: 100 }
        Rectangle { objectName: "skipped"; property bool dontInspect: true
                    x: 150; y: 150; width: 100; height: 100 }
        Rectangle { objectName: "raised"; x: 300; y: 150; width: 50; height: 50
            Rectangle { objectName: "above"; z: 5; anchors.fill: parent } }
        Rectangle { objectName: "disabledParent"; x: 300; y: 220; width: 50; height: 50
            Rectangle { objectName: "disabled"; enabled: false; anchors.fill: parent } }
    }
})");
    ASSERT_TRUE(root);
    struct Row
    {
        const char *name;
        double x, y;
        const char *expected;
    };
    // An item that has children is not itself the answer when the point misses them: (250, 80)
    // lies in "right" but outside "inner", which spans 210 to 230 across and 20 to 40 down, so
    // nothing is found. The same holds for (380, 20), which only "back" covers. At (200, 200) the
    // search passes over "skipped" and goes on to "under".
    const std::vector<Row> rows = {
        {"a leaf", 50, 50, "left"},
        {"just inside a leaf's far edge", 109.5, 109.5, "left"},
        {"on a leaf's far edge, which its own hit test leaves out", 110, 110, ""},
        {"a child inside a child", 215, 25, "inner"},
        {"beside the only child of a parent", 250, 80, ""},
        {"an invisible item", 50, 200, ""},
        {"under an item marked not to inspect", 200, 200, "under"},
        {"a child whose z is above its parent's", 320, 170, ""},
        {"a disabled child", 320, 240, ""},
        {"nothing", 380, 20, ""},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(
            call("found", {QVariant::fromValue(root.get()), row.x, row.y}).toString().toStdString(),
            row.expected)
            << row.name << " at (" << row.x << ", " << row.y << ")";
    }
}

TEST_F(InspectorLogic, RowsComeInTheirOrder)
{
    auto root = make(R"(
Item {
    Text { id: title; objectName: "title"; text: "Notes"; font.pixelSize: 20; width: 100
        Item { id: mark } }
})");
    ASSERT_TRUE(root);
    auto *title = root->findChild<QObject *>("title");
    ASSERT_TRUE(title);
    const QStringList keys = call("keys", {QVariant::fromValue(title)}).toStringList();
    // Stops here if there are fewer keys, since mid(0, 8) would then return a shorter list.
    ASSERT_GE(keys.size(), 8);
    EXPECT_EQ(keys.mid(0, 8),
              QStringList(
                  {"id", "parent", "children", "reference", "url", "visible", "enabled", "text"}));
    // After the eight fixed rows the others follow alphabetically by the locale's rules, so they
    // must equal a sorted copy of themselves.
    QStringList rest = keys.mid(8);
    QStringList sorted = rest;
    std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    EXPECT_EQ(rest, sorted);
    for (const char *skipped : {"anchors", "data", "visibleChildren", "layer", "transformOrigin"})
        EXPECT_FALSE(keys.contains(skipped)) << skipped;
    // Both are also ordinary properties of the item, so they could turn up a second time among the
    // sorted rows.
    EXPECT_EQ(keys.count("parent"), 1);
    EXPECT_EQ(keys.count("children"), 1);
    EXPECT_EQ(call("rowText", {QVariant::fromValue(title), "id"}).toString().toStdString(),
              "<b>Text</b> (title)");
    EXPECT_EQ(call("rowText", {QVariant::fromValue(title), "children"}).toString().toStdString(),
              "<b>children: 1 </b>");
    EXPECT_EQ(call("rowText", {QVariant::fromValue(title), "url"}).toString().toStdString(),
              "<b>Url:</b> <font color='#0366d6'>qrc:/inspected.qml</font>");
    // Only the end is compared, because the default font family differs between machines.
    EXPECT_TRUE(call("rowText", {QVariant::fromValue(title), "font"})
                    .toString()
                    .endsWith("weight: 400 size: 20"));
    EXPECT_TRUE(warnings.take().isEmpty());
}

} // namespace
