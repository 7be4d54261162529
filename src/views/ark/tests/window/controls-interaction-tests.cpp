// The design system's inputs driven as a person drives them: hover and press change the
// button's state, clicks switch and check, a click on the slider's track moves it, typed
// keys reach the field. The window after all of it, the button held down, is compared with
// a committed reference (tests/window/data/ark-controls-driven.png, checked by eye;
// QZ_UPDATE_REFERENCES=1 rewrites it).

#include "ark/controls/register.h"

#include "testsupport/qml-window.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The steps build on one another: the pointer position, the checked states, the slider value and
// the typed text all carry over into the final picture, so reordering or dropping a step changes
// what is compared with the reference.
TEST(ArkControlsDriven, MouseAndKeysChangeWhatTheControlsShow)
{
    // Created before the engine so that warnings from loading the QML are collected along with
    // those from the interaction; the last line of the test reads them.
    qztest::QmlWarnings warnings;
    QQmlEngine engine;
    engine.addImportPath("qrc:/qt/qml");
    // Has to run before the component is loaded, since the QML below imports the modules it sets
    // up.
    ark::setupDesignSystem(&engine);
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
import ark.controls as ArkControls
import ark.tokens as ArkTokens
Window {
    width: 420; height: 330; visible: true; color: ArkTokens.Style.idle.bg.primary
    Column {
        x: 20; y: 20; spacing: 16
        ArkControls.Button { objectName: "button"; text: "Save"; property int clicks: 0; onClicked: clicks++ }
        ArkControls.Toggle { objectName: "toggle" }
        ArkControls.CheckBox { objectName: "check"; text: "Show page numbers" }
        ArkControls.RadioButton { objectName: "radio"; text: "Portrait" }
        ArkControls.Slider { objectName: "slider"; width: 300 }
        ArkControls.InputField { objectName: "field"; width: 300; placeholderText: "Name" }
    }
})",
                      QUrl("qrc:/ark-driven-test.qml"));
    // Declared after the engine, so the window is destroyed first, while its engine still exists.
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    // Mouse events and the later grab need a window that is really shown, so the test stops here
    // if it is never exposed.
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    // Looks items up by objectName and gives null for an unknown name, which the assertion below
    // catches before any use.
    auto item = [&](const char *name) { return root->findChild<QQuickItem *>(name); };
    QQuickItem *button = item("button");
    QQuickItem *toggle = item("toggle");
    QQuickItem *check = item("check");
    QQuickItem *radio = item("radio");
    QQuickItem *slider = item("slider");
    QQuickItem *field = item("field");
    ASSERT_TRUE(button && toggle && check && radio && slider && field);

    EXPECT_EQ(button->property("tokenState").toString(), "idle");
    QTest::mouseMove(window, qztest::centreOf(button));
    // Hover may reach the button only after further event processing, so this polls for up to a
    // second instead of checking once.
    QTRY_COMPARE_WITH_TIMEOUT(button->property("tokenState").toString(), QString("hover"), 1000);
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(button));
    EXPECT_EQ(button->property("clicks").toInt(), 1);

    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(toggle));
    EXPECT_TRUE(toggle->property("checked").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(check));
    EXPECT_TRUE(check->property("checked").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(radio));
    EXPECT_TRUE(radio->property("checked").toBool());

    // Three quarters along the way the handle's centre travels.
    auto *handle = slider->property("handle").value<QQuickItem *>();
    ASSERT_TRUE(handle);
    // The handle's centre cannot reach the ends of the track; it travels the available width less
    // one handle width. With no padding, 300 available and a handle 20 wide, for example, travel
    // is 280 and the point lies at 10 + 210 = 220.
    const double travel = slider->property("availableWidth").toDouble() - handle->width();
    const QPointF track(slider->property("leftPadding").toDouble() + handle->width() / 2
                            + 0.75 * travel,
                        slider->height() / 2);
    // Clicks take window coordinates, hence the mapping. Rounding to whole pixels shifts the value
    // slightly, which the tolerance of 0.02 absorbs.
    QTest::mouseClick(window, Qt::LeftButton, {}, slider->mapToScene(track).toPoint());
    EXPECT_NEAR(slider->property("value").toDouble(), 0.75, 0.02);

    // The click gives the field focus; the keys are sent to the window, which passes them to the
    // focused item.
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(field));
    for (const char key : QByteArrayLiteral("Minutes"))
        QTest::keyClick(window, key);
    EXPECT_EQ(field->property("text").toString().toStdString(), "Minutes");

    // Pressed without a release, so the button stays in its active state while the window is
    // grabbed.
    QTest::mousePress(window, Qt::LeftButton, {}, qztest::centreOf(button));
    EXPECT_EQ(button->property("tokenState").toString(), "active");
    // Gives the window time to draw the pressed state before the grab.
    QTest::qWait(100);
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QStringLiteral(QZ_ARK_REFERENCE_DIR "/ark-controls-driven.png")));
    // Releasing over the button completes the second click. It comes after the grab because it
    // would end the active state shown in the reference.
    QTest::mouseRelease(window, Qt::LeftButton, {}, qztest::centreOf(button));
    EXPECT_EQ(button->property("clicks").toInt(), 2);
    EXPECT_TRUE(warnings.take().isEmpty());
}

} // namespace
