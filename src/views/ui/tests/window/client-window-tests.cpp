// The client's own controls and elements in a real window: each is created with its default
// properties without a QML warning, a page of them is drawn against a committed reference
// (tests/window/data/client-components-page.png, checked by eye; QZ_UPDATE_REFERENCES=1 rewrites
// it), and the ones that react are driven with the mouse and the keyboard.

#include "ark/controls/register.h"

#include "testsupport/qml-window.h"
#include "testsupport/qstring-print.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Reads a module's component names from the qmldir file in its resources. If the file cannot be
// opened, the failure is recorded and the list stays empty.
QStringList clientComponents(const QString &module)
{
    QFile qmldir(":/qt/qml/client/" + module + "/qmldir");
    EXPECT_TRUE(qmldir.open(QIODevice::ReadOnly)) << module.toStdString();
    QStringList names;
    const QStringList lines = QString::fromUtf8(qmldir.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        // A component's line has three parts, as in "Name 1.0 Name.qml". A line such as "module
        // client.controls" has two and a singleton's has four, so both are passed over.
        if (parts.size() == 3)
            names.append(parts[0]);
    }
    return names;
}

// Gives each test its own engine and keeps the window last shown in `root`, which owns it. A test
// calls show() first, as find() searches below `root`.
class ClientWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // Lets an import of client.controls resolve to qrc:/qt/qml/client/controls, the folder
        // whose qmldir clientComponents reads.
        engine.addImportPath("qrc:/qt/qml");
        ark::setupDesignSystem(&engine);
    }

    // Creates a window around `body` and waits until it shows.
    QQuickWindow *show(const QByteArray &body, int width = 480, int height = 360)
    {
        QQmlComponent component(&engine);
        component.setData(
            "import QtQuick\nimport client.controls\nimport client.elements\n"
            "import ark.tokens as ArkTokens\n"
            "Window { width: "
                + QByteArray::number(width) + "; height: " + QByteArray::number(height)
                + "; visible: true; color: ArkTokens.Style.idle.bg.primary\n" + body + "\n}\n",
            QUrl("qrc:/client-window-test.qml"));
        // The new window is created before reset() destroys the one held so far. A test that wants
        // the old one gone first has to reset `root` itself.
        root.reset(component.create());
        if (!root) {
            // ASSERT macros return without a value and do not compile in a function returning a
            // pointer. The failure is therefore added by hand, and callers assert on the null
            // result.
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        if (!window || !QTest::qWaitForWindowExposed(window)) {
            ADD_FAILURE() << "window not shown";
            return nullptr;
        }
        return window;
    }

    // A missing item is recorded as a failure but the test runs on with null, so callers must
    // check the pointer before they use it.
    template<typename T = QQuickItem>
    T *find(const char *name) const
    {
        auto *found = root->findChild<T *>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }

    // Members are destroyed in reverse order: the window, then the engine that made it, and last
    // the capture of the warnings, which is still there while both go.
    qztest::QmlWarnings warnings;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
};

TEST_F(ClientWindow, EveryComponentCreatesWithoutWarnings)
{
    for (const QString &module : {QStringLiteral("controls"), QStringLiteral("elements")}) {
        const QStringList names = clientComponents(module);
        // With an empty list the loop below would pass without having created anything.
        ASSERT_FALSE(names.isEmpty()) << module.toStdString();
        for (const QString &name : names) {
            // Drops what was printed before, so the warnings taken further down belong to this
            // component alone.
            warnings.take();
            ASSERT_TRUE(show("Item { anchors.fill: parent\n " + name.toUtf8() + " {} }"))
                << module.toStdString() << " " << name.toStdString();
            // Runs the event loop briefly, for warnings that come only after creation, from
            // deferred work or the first frame.
            QTest::qWait(20);
            const QStringList printed = warnings.take();
            EXPECT_TRUE(printed.isEmpty()) << module.toStdString() << " " << name.toStdString()
                                           << ": " << printed.join("\n").toStdString();
            // Anything printed while the window is destroyed is dropped by the take() that starts
            // the next round.
            root.reset();
        }
    }
}

TEST_F(ClientWindow, PageOfComponentsMatchesTheReference)
{
    // Each cell shows one component with the values a view would give it.
    const QList<QPair<QByteArray, QByteArray>> cells = {
        {"QZButton", "QZButton { text: 'Export' }"},
        {"QZButton flat", "QZButton { text: 'Cancel'; flatButton: true }"},
        {"QZButton disabled", "QZButton { text: 'Done'; enabled: false }"},
        {"QZIconButton", "QZIconButton { iconSource: 'qrc:/ark/icons/share' }"},
        {"ButtonBackground", "ButtonBackground { control: null }"},
        {"QZProgressBar", "QZProgressBar { width: 160; value: 0.4 }"},
        {"QZTextField", "QZTextField { width: 170; placeholderText: 'Search' }"},
        {"QZCheckBox", "QZCheckBox { text: 'Landscape'; checked: true }"},
        {"QZRadioButton", "QZRadioButton { text: 'Portrait'; checked: true }"},
        {"RoundIconButton", "RoundIconButton {}"},
        {"TabControl",
         "TabControl { width: 170; model: ['Files', 'Tags', 'Trash']; currentIndex: 1 }"},
        {"MenuItem", "MenuItem { width: 170; text: 'Rename'; checkable: true; checked: true }"},
        {"MenuSeparator", "MenuSeparator { width: 170 }"},
        {"MenuBar", "MenuBar { width: 170; Menu { title: 'File' } Menu { title: 'Edit' } }"},
        {"DropAreaBackground", "DropAreaBackground { width: 170; height: 50; active: true }"},
        {"DropShadow",
         "Item { width: 170; height: 60; DropShadow { x: 40; y: 10; width: 90; height: 40 }"
         " Rectangle { x: 40; y: 10; width: 90; height: 40; color: 'white' } }"},
        {"LoadingIndicator", "LoadingIndicator { animationsEnabled: false }"},
        {"StyledText", "StyledText { text: 'Quarterly notes' }"},
        {"Notification", "Notification { message: 'Copied' }"},
        {"SyncNotification", "SyncNotification { width: 170; progress: 0.5 }"},
        {"NamingHeader wide", "NamingHeader { width: 364; title: 'Name' }"},
        {"PageOverviewHeader wide",
         "PageOverviewHeader { width: 364; title: 'Notes'; pageCount: 3 }"},
        {"ImportProgress wide",
         "ImportProgress { width: 364; count: 2; model: ListModel { ListElement { name: "
         "'a.pdf'; progress: 0.7 } } }"},
        {"TagPill wide",
         "Row { spacing: 4; TagPill { text: 'work' } TagPill { text: 'home'; "
         "selected: true } TagPill { text: 'ideas'; partiallySelected: true } }"},
        {"TagPill editing", "TagPill { text: 'travel'; editing: true }"},
        {"TagPillCaption", "TagPillCaption { text: 'caption' }"},
        {"ThumbnailTags", "ThumbnailTags { width: 170; tags: ['a', 'b', 'c', 'd', 'e'] }"},
        {"TagFilter",
         "TagFilter { width: 170; tags: ['red', 'green', 'blue', 'gold']; "
         "selectedTags: ['green'] }"},
    };
    // The window's 988 pixels less two margins of 6 leave 976. Five cells of 190 with four gaps of
    // 4 need 966, so five stand in a row. A wide cell is two cells and the gap between them: 2 *
    // 190 + 4 = 384.
    QByteArray body = "Flow { anchors.fill: parent; anchors.margins: 6; spacing: 4\n";
    for (const auto &[label, component] : cells) {
        // A label ending in "wide" takes two cells.
        const QByteArray width = label.endsWith("wide") ? "384" : "190";
        // The label is pasted into a single-quoted QML string, so it must not contain an
        // apostrophe. The inner item leaves 176 pixels of width, or 370 in a wide cell, which is
        // why the components above ask for 170 or 364. It clips, so an oversized component cannot
        // paint over its neighbours.
        body += "Rectangle { width: " + width
            + "; height: 100; color: 'transparent'; border.color: '#d2cabc'\n"
              "  Text { x: 4; y: 2; text: '"
            + label
            + "'; font.pixelSize: 10; color: '#584f4b' }\n"
              "  Item { x: 8; y: 18; width: parent.width - 14; height: 78; clip: true\n    "
            + component + " } }\n";
    }
    body += "}";
    // The cells fill seven rows: 7 * 100 + 6 * 4 = 724 pixels, 736 with the margins. An eighth row
    // would need a taller window, and any change of size or order needs a new reference picture.
    QQuickWindow *window = show(body, 988, 740);
    ASSERT_TRUE(window);
    // The picture can only be compared once it stands still, so animations get time to end. The
    // loading indicator would go on turning, hence its animationsEnabled: false above.
    QTest::qWait(400);
    EXPECT_TRUE(warnings.take().isEmpty());
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(), QStringLiteral(QZ_UI_REFERENCE_DIR "/client-components-page.png")));
}

TEST_F(ClientWindow, ClicksAndKeysReachTheControls)
{
    QQuickWindow *window = show(R"(
        Column {
            spacing: 10
            QZCheckBox { objectName: "check"; text: "Check" }
            QZRadioButton { objectName: "radio"; text: "Radio" }
            QZTextField { objectName: "field"; width: 200 }
            QZButton { objectName: "button"; text: "Go"; property int clicks: 0; onClicked: clicks++ }
            TabControl { objectName: "tabs"; width: 300; model: ["One", "Two", "Three"]
                         property int lastClicked: -1; onTabClicked: index => lastClicked = index }
        })");
    ASSERT_TRUE(window);
    auto *check = find("check");
    auto *radio = find("radio");
    auto *field = find("field");
    auto *button = find("button");
    auto *tabs = find("tabs");
    // find() only records a missing item, so the test stops here before it uses a null pointer.
    ASSERT_TRUE(check && radio && field && button && tabs);

    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(check));
    EXPECT_TRUE(check->property("checked").toBool());
    // A second click takes the check mark away again.
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(check));
    EXPECT_FALSE(check->property("checked").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(radio));
    EXPECT_TRUE(radio->property("checked").toBool());

    // Key events go to the window, which passes them to the item with active focus. Without this
    // click the typed letters would not reach the field.
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(field));
    EXPECT_TRUE(field->hasActiveFocus());
    // The range of a QByteArray ends before the terminating null; looping over the bare literal
    // would send that as a key too.
    for (const char key : QByteArrayLiteral("notes"))
        QTest::keyClick(window, key);
    EXPECT_EQ(field->property("text").toString(), "notes");

    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(button));
    EXPECT_EQ(button->property("clicks").toInt(), 1);

    // Three tabs share 300 pixels; the third starts at 200.
    QTest::mouseClick(window, Qt::LeftButton, {},
                      tabs->mapToScene(QPointF(250, tabs->height() / 2)).toPoint());
    // 250 lies in the third tab's stretch from 200 to 300, which is index 2 counted from 0. The
    // control has to both select the tab and report the click.
    EXPECT_EQ(tabs->property("currentIndex").toInt(), 2);
    EXPECT_EQ(tabs->property("lastClicked").toInt(), 2);
}

TEST_F(ClientWindow, TagPillClickAndPressAndHold)
{
    QQuickWindow *window = show(R"(
        TagPill { objectName: "pill"; text: "work"
                  property int clicks: 0; property int holds: 0
                  onClicked: clicks++; onPressAndHold: holds++ })");
    ASSERT_TRUE(window);
    auto *pill = find("pill");
    ASSERT_TRUE(pill);
    QTest::mouseClick(window, Qt::LeftButton, {}, qztest::centreOf(pill));
    EXPECT_EQ(pill->property("clicks").toInt(), 1);
    // The button stays down while the wait below runs the event loop, so that the pill's hold can
    // come due.
    QTest::mousePress(window, Qt::LeftButton, {}, qztest::centreOf(pill));
    QTRY_COMPARE_WITH_TIMEOUT(pill->property("holds").toInt(), 1, 3000);
    QTest::mouseRelease(window, Qt::LeftButton, {}, qztest::centreOf(pill));
    // Still the one click from before: letting go after a hold must not count as another.
    EXPECT_EQ(pill->property("clicks").toInt(), 1);
}

TEST_F(ClientWindow, MenuFadesInAndOut)
{
    QQuickWindow *window = show(R"(
        Menu { objectName: "menu"; MenuItem { text: "Rename" } MenuSeparator {} MenuItem { text: "Delete" } })");
    ASSERT_TRUE(window);
    // Looked up as a plain QObject, because Qt Quick's popups are not items and find() searches
    // for items by default.
    auto *menu = root->findChild<QObject *>("menu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->property("fadeDuration").toInt(), 120);
    QMetaObject::invokeMethod(menu, "open");
    // Read before the event loop runs again, so the fade has had no time to finish.
    EXPECT_LT(menu->property("opacity").toDouble(), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(menu->property("opacity").toDouble(), 1.0, 1000);
    EXPECT_TRUE(menu->property("visible").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    // A popup stays visible until its exit transition is over, so this has to wait for the fade.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), 1000);
}

TEST_F(ClientWindow, DrawerReportsItsProgress)
{
    // The window has its default size of 480 x 360 and the drawer covers 200 pixels of the width,
    // so the later click at x 400 falls beside the drawer but still inside the window.
    QQuickWindow *window = show(R"(
        NavigationDrawer { objectName: "drawer"; width: 200 })");
    ASSERT_TRUE(window);
    auto *drawer = root->findChild<QObject *>("drawer");
    ASSERT_TRUE(drawer);
    // The drawer is known here only as a QObject, so its signals are named by string and looked up
    // at run time. The spies are set up before open(), or they could miss the first signal.
    QSignalSpy opened(drawer, SIGNAL(opened()));
    QSignalSpy closed(drawer, SIGNAL(closed()));
    EXPECT_EQ(drawer->property("progress").toDouble(), 0.0);
    QMetaObject::invokeMethod(drawer, "open");
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(drawer->property("progress").toDouble(), 1.0, 1000);
    // A click on the dimmed rest of the window closes it.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(400, 200));
    QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 2000);
    QTRY_COMPARE_WITH_TIMEOUT(drawer->property("progress").toDouble(), 0.0, 1000);
}

TEST_F(ClientWindow, ToolTipWaitsItsDelay)
{
    QQuickWindow *window = show(R"(
        QZToolTip { objectName: "tip"; text: "Share" })");
    ASSERT_TRUE(window);
    auto *tip = root->findChild<QObject *>("tip");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->property("delay").toInt(), 1000);
    // Shortened from the default checked above to save time, yet long enough that the tip cannot
    // be open right after the call.
    tip->setProperty("delay", 200);
    QMetaObject::invokeMethod(tip, "open");
    EXPECT_FALSE(tip->property("opened").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(tip->property("opened").toBool(), 2000);
}

} // namespace
