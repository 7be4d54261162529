/*
 * Checks the shared QML helpers for text, geometry, named values and delayed calls. Each test
 * binds the helper results to properties of a small QtObject built by createCommon(), so the C++
 * side only has to compare property values.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns null and records the QML error as a test failure when the document can't be created. The
// engine must outlive the returned object, which is why callers declare it first.
std::unique_ptr<QObject> createCommon(QQmlEngine &engine, const QByteArray &body)
{
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport common\n" + body, QUrl("qrc:/common-test.qml"));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        ADD_FAILURE() << component.errorString().toStdString();
    return object;
}

TEST(CommonQml, FormatSizeInBytes)
{
    QQmlEngine engine;
    // The unit changes at powers of 1024 and the number is rounded to a whole one: 1023 stays in
    // bytes, while 1536 / 1024 = 1.5 becomes 2 KB.
    auto object = createCommon(engine, R"(QtObject {
        property string bytes: StringUtils.formatSizeInBytes(1023)
        property string kilobytes: StringUtils.formatSizeInBytes(1536)
        property string megabytes: StringUtils.formatSizeInBytes(1048576)
        property string gigabytes: StringUtils.formatSizeInBytes(5 * 1024 * 1024 * 1024)
    })");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->property("bytes").toString().toStdString(), "1023 Bytes");
    EXPECT_EQ(object->property("kilobytes").toString().toStdString(), "2 KB");
    EXPECT_EQ(object->property("megabytes").toString().toStdString(), "1 MB");
    EXPECT_EQ(object->property("gigabytes").toString().toStdString(), "5 GB");
}

TEST(CommonQml, GeometryHelpers)
{
    QQmlEngine engine;
    // The point (10, 5) lies exactly on the right edge and counts as outside, while the corner (0,
    // 0) counts as inside. Aligning grows the rectangle to whole units: 0.5 to 1.5 becomes 0 to 2
    // on both axes. The distance is that of a 3-4-5 triangle.
    auto object = createCommon(engine, R"(QtObject {
        property bool onRightEdge: MathUtils.pointInRect(Qt.point(10, 5), Qt.rect(0, 0, 10, 10))
        property bool inside: MathUtils.pointInRect(Qt.point(0, 0), Qt.rect(0, 0, 10, 10))
        property rect aligned: MathUtils.toAlignedRect(Qt.rect(0.5, 0.5, 1, 1))
        property real distance: MathUtils.distance(Qt.point(0, 0), Qt.point(3, 4))
    })");
    ASSERT_TRUE(object);
    EXPECT_FALSE(object->property("onRightEdge").toBool());
    EXPECT_TRUE(object->property("inside").toBool());
    EXPECT_EQ(object->property("aligned").toRectF(), QRectF(0, 0, 2, 2));
    EXPECT_EQ(object->property("distance").toDouble(), 5.0);
}

TEST(CommonQml, ValuesAndFilters)
{
    QQmlEngine engine;
    // These are fixed values and titles that other QML code can read by name, so changing one of
    // them has to be done here too.
    auto object = createCommon(engine, R"(QtObject {
        property real buttonHeight: Values.buttonHeight
        property real flick: Values.maximumFlickVelocity
        property string trash: Values.filterTitle(Values.filter.Trashed)
        property string pdfIcon: Values.filterIcon(Values.filter.Pdfs)
        property bool rounded10: Values.useRoundedMenus
        property string location: Values.getLocationName(Values.filter.Documents, false)
        property string retail: Strings.notAvailableInRetailString
    })");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->property("buttonHeight").toDouble(), 48.0);
    EXPECT_EQ(object->property("flick").toDouble(), 5000.0);
    EXPECT_EQ(object->property("trash").toString().toStdString(), "Trash");
    EXPECT_EQ(object->property("pdfIcon").toString().toStdString(), "qrc:/ark/icons/document");
    EXPECT_FALSE(object->property("rounded10").toBool());
    EXPECT_EQ(object->property("location").toString().toStdString(), "My files");
    EXPECT_EQ(object->property("retail").toString().toStdString(),
              "This feature is not available in retail mode.");
}

TEST(CommonQml, DelayCallsOnceAndCleansUp)
{
    QQmlEngine engine;
    auto object = createCommon(engine, R"(QtObject {
        property int calls: 0
        Component.onCompleted: TimerUtils.delay(function() { calls += 1 }, 20)
    })");
    ASSERT_TRUE(object);
    // The delayed function must not run during creation; it needs the event loop, which first
    // turns in the poll below.
    EXPECT_EQ(object->property("calls").toInt(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(object->property("calls").toInt(), 1, 1000);
    // 50 ms is more than two further delays of 20 ms, so a repeating timer would have raised the
    // count again.
    QTest::qWait(50);
    EXPECT_EQ(object->property("calls").toInt(), 1);
}

} // namespace
