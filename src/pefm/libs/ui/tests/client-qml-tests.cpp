/*
 * Builds small QML clients from text and checks how their scrolling helpers behave. Each test
 * makes its own engine, gets a root object from createClient, calls methods by name through the
 * meta-object system and reads the outcome from properties. Where behaviour depends on time, the
 * tests run the event loop for real milliseconds.
 */
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The caller owns the returned object, and the engine must outlive it, which the tests ensure by
// declaring the engine first. On a compile or creation error the test is marked failed and null
// comes back, so callers check before use.
std::unique_ptr<QObject> createClient(QQmlEngine &engine, const QByteArray &body)
{
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport client.controls\nimport client.elements\n" + body,
                      QUrl("qrc:/client-test.qml"));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        ADD_FAILURE() << component.errorString().toStdString();
    return object;
}

TEST(ClientQml, PanLocksToTheStartingDirection)
{
    QQmlEngine engine;
    auto handler = createClient(engine, "PanLockHandler {}");
    ASSERT_TRUE(handler);
    QMetaObject::invokeMethod(handler.get(), "update", Q_ARG(QVariant, 60), Q_ARG(QVariant, 10));
    EXPECT_FALSE(handler->property("locked").toBool());
    QMetaObject::invokeMethod(handler.get(), "update", Q_ARG(QVariant, 50), Q_ARG(QVariant, 5));
    EXPECT_TRUE(handler->property("locked").toBool());
    EXPECT_EQ(handler->property("orientation").toInt(), int(Qt::Horizontal));
    // The lock must end by itself within a second; the macro keeps the event loop running
    // meanwhile, so timers can fire.
    QTRY_VERIFY_WITH_TIMEOUT(!handler->property("locked").toBool(), 1000);
    EXPECT_EQ(handler->property("orientation").toInt(), int(Qt::Horizontal | Qt::Vertical));
}

TEST(ClientQml, RepeatedFlicksRaiseTheVelocity)
{
    QQmlEngine engine;
    auto manager = createClient(engine, "FlickableVelocityManager { resetTimeout: 1000 }");
    ASSERT_TRUE(manager);
    QMetaObject::invokeMethod(manager.get(), "flickStarted");
    // 500 ms is inside the resetTimeout of 1000, so the second flick raises the maximum to 7500;
    // the later wait of 1500 ms exceeds it, and the third flick is back at 5000.
    QTest::qWait(500);
    QMetaObject::invokeMethod(manager.get(), "flickStarted");
    EXPECT_EQ(manager->property("currentMaximum").toDouble(), 7500.0);
    QTest::qWait(1500);
    QMetaObject::invokeMethod(manager.get(), "flickStarted");
    EXPECT_EQ(manager->property("currentMaximum").toDouble(), 5000.0);
}

TEST(ClientQml, WheelStepStopsAtTheHeader)
{
    QQmlEngine engine;
    auto root = createClient(engine, R"(Item {
        width: 200; height: 200
        property alias list: view
        property alias wheel: handler
        ListView {
            id: view
            anchors.fill: parent
            topMargin: 10
            model: 50
            header: Item { height: 30 }
            delegate: Item { width: 200; height: 40 }
            MouseWheelScrollHandler { id: handler; target: view }
        }
    })");
    ASSERT_TRUE(root);
    auto *list = root->property("list").value<QQuickItem *>();
    auto *wheel = root->property("wheel").value<QObject *>();
    ASSERT_TRUE(list && wheel);
    // The QML text leaves interactive at its default of true, so the handler must have switched it
    // off.
    EXPECT_FALSE(list->property("interactive").toBool());
    // The header of 30 lies above the first row and topMargin adds 10, so the top is at contentY
    // -40 and a step of -120 must stop there.
    QMetaObject::invokeMethod(wheel, "scrollBy", Q_ARG(QVariant, 0), Q_ARG(QVariant, -120));
    EXPECT_EQ(list->property("contentY").toDouble(), -40.0);
}

TEST(ClientQml, AcceptedPageDownMovesNothing)
{
    QQmlEngine engine;
    auto root = createClient(engine, R"(Item {
        width: 200; height: 200
        property alias flick: view
        property alias pages: handler
        property bool accept: false
        Flickable { id: view; anchors.fill: parent; contentHeight: 2000 }
        PageScrollHandler {
            id: handler
            target: view
            onMoveToNextPage: event => event.accepted = parent.accept
        }
    })");
    ASSERT_TRUE(root);
    auto *flick = root->property("flick").value<QQuickItem *>();
    auto *pages = root->property("pages").value<QObject *>();
    root->setProperty("accept", true);
    QMetaObject::invokeMethod(pages, "handle", Q_ARG(QVariant, int(Qt::Key_PageDown)));
    EXPECT_EQ(flick->property("contentY").toDouble(), 0.0);
    // With the event left unaccepted the view moves by its own height, from 0 to 200, well within
    // the scrollable 1800.
    root->setProperty("accept", false);
    QMetaObject::invokeMethod(pages, "handle", Q_ARG(QVariant, int(Qt::Key_PageDown)));
    EXPECT_EQ(flick->property("contentY").toDouble(), 200.0);
}

} // namespace
