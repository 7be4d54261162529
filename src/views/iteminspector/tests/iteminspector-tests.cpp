/*
 * Checks the inspector's lookups directly, without a window: plain and null objects give empty
 * answers, an object created from QML gives its id and URL, and fonts are described in a fixed
 * format.
 */
#include "iteminspector/iteminspector.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

namespace {

using pefm::libs::iteminspector::ItemInspector;

TEST(ItemInspector, ObjectsOutsideQmlHaveNoIdOrUrl)
{
    ItemInspector inspector;
    QObject plain;
    EXPECT_TRUE(inspector.nameForObject(&plain).isEmpty());
    EXPECT_TRUE(inspector.baseUrl(&plain).isEmpty());
    EXPECT_TRUE(inspector.nameForObject(nullptr).isEmpty());
}

TEST(ItemInspector, QmlObjectsGiveTheirIdAndUrl)
{
    // Declared before the object so that it is destroyed after it; the object's context belongs to
    // this engine.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { id: thing }", QUrl("file:///inspected.qml"));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    ItemInspector inspector;
    EXPECT_EQ(inspector.nameForObject(object.get()).toStdString(), "thing");
    EXPECT_EQ(inspector.baseUrl(object.get()), QUrl("file:///inspected.qml"));
}

TEST(ItemInspector, ReadableFont)
{
    ItemInspector inspector;
    QFont points("Sans");
    points.setPointSize(12);
    // A new QFont has the normal weight, 400, and setting 12 points leaves no pixel size to
    // report.
    EXPECT_EQ(inspector.readableFont(points).toStdString(), "\"Sans\" weight: 400 size: -1");
    QFont pixels("Sans");
    pixels.setPixelSize(20);
    pixels.setWeight(QFont::Bold);
    EXPECT_EQ(inspector.readableFont(pixels).toStdString(), "\"Sans\" weight: 700 size: 20");
}

} // namespace
