/*
 * Checks the behaviour of the client's QML controls by driving them from C++. Each test builds one
 * small QML document through createClient(), then sets properties and calls QML functions by name
 * and reads the results back as properties or through signal spies. The timed tests let the event
 * loop run, either for a fixed wait or by polling until a condition holds. Every test declares its
 * engine before the created object, so the object is destroyed first.
 */
#include "ark/controls/register.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Puts the common imports in front of the body and instantiates it. A document that fails to load
// or create adds a test failure with the QML error text and returns null, so callers assert the
// result before they use it.
std::unique_ptr<QObject> createClient(QQmlEngine &engine, const QByteArray &body)
{
    engine.addImportPath("qrc:/qt/qml");
    // The import path and the design system have to be in place before the component is created,
    // because the imports in the document are resolved against this engine.
    ark::setupDesignSystem(&engine);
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
    // Functions written in QML with untyped parameters are exposed with QVariant arguments, which
    // is why the numbers are wrapped. The first update of 60 by 10 does not lock yet; the second
    // one does, and picks the horizontal axis, where both movements are larger.
    QMetaObject::invokeMethod(handler.get(), "update", Q_ARG(QVariant, 60), Q_ARG(QVariant, 10));
    EXPECT_FALSE(handler->property("locked").toBool());
    QMetaObject::invokeMethod(handler.get(), "update", Q_ARG(QVariant, 50), Q_ARG(QVariant, 5));
    EXPECT_TRUE(handler->property("locked").toBool());
    EXPECT_EQ(handler->property("orientation").toInt(), int(Qt::Horizontal));
    // The lock runs out by itself within the second allowed here, and both directions are open
    // again afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(!handler->property("locked").toBool(), 1000);
    EXPECT_EQ(handler->property("orientation").toInt(), int(Qt::Horizontal | Qt::Vertical));
}

TEST(ClientQml, RepeatedFlicksRaiseTheVelocity)
{
    QQmlEngine engine;
    auto manager = createClient(engine, "FlickableVelocityManager { resetTimeout: 1000 }");
    ASSERT_TRUE(manager);
    QMetaObject::invokeMethod(manager.get(), "flickStarted");
    // 500 ms is inside the 1000 ms reset timeout, so the second flick counts as a repeat and
    // raises the maximum to 7500. The 1500 ms pause further down exceeds the timeout, so the third
    // flick is back at 5000.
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
    // The aliases make the inner view and handler reachable from C++ as properties of the root
    // item.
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
    EXPECT_FALSE(list->property("interactive").toBool());
    QMetaObject::invokeMethod(wheel, "scrollBy", Q_ARG(QVariant, 0), Q_ARG(QVariant, -120));
    // The first delegate starts at y 0, the 30 units of header lie above it and the top margin
    // adds 10 more, so the upper limit of contentY is -30 - 10 = -40. Stopping at 0 would leave
    // the header out of sight.
    EXPECT_EQ(list->property("contentY").toDouble(), -40.0);
}

TEST(ClientQml, AcceptedPageDownMovesNothing)
{
    QQmlEngine engine;
    // The signal handler copies the root's accept property into the event, so one document covers
    // both outcomes of the same key.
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
    root->setProperty("accept", false);
    QMetaObject::invokeMethod(pages, "handle", Q_ARG(QVariant, int(Qt::Key_PageDown)));
    // Left unaccepted, the key scrolls by one view height, from 0 to 200. The content is 2000
    // high, so the lower bound plays no part in the result.
    EXPECT_EQ(flick->property("contentY").toDouble(), 200.0);
}

} // namespace

namespace {

// A stand-in for the scene controller's cursor interface and its text cursor's mirror.
constexpr char cursorController[] = R"(
    QtObject {
        id: controller
        property QtObject textCursor: QtObject {
            property bool isTextCursorVisible: false
            signal textCursorIndexChanged()
        }
        property int repaints: 0
        function setCursorVisible(visible, repaint) {
            textCursor.isTextCursorVisible = visible
            if (repaint)
                repaints++
        }
    })";

// Follows the cursor through its states in order: disabled, blinking, moved, restarted and
// disabled again. Each step starts from the visibility the previous one left, so the steps can't
// be reordered freely.
TEST(ClientQml, CursorBlinksWhileEnabledAndShowsWhenItMoves)
{
    QQmlEngine engine;
    auto root = createClient(engine,
                             "Item {\n id: root\n property alias manager: blink\n"
                             " property var controller: "
                                 + QByteArray(cursorController)
                                 + "\n CursorBlinkManager { id: blink; controller: "
                                   "root.controller; cursorBlinkTimeout: 100 } }");
    ASSERT_TRUE(root);
    auto *manager = root->property("manager").value<QObject *>();
    auto *controller = root->property("controller").value<QObject *>();
    ASSERT_TRUE(manager && controller);
    auto *cursor = controller->property("textCursor").value<QObject *>();
    ASSERT_TRUE(cursor);

    // Disabled: no timer, nothing drawn.
    QTest::qWait(250);
    EXPECT_EQ(controller->property("repaints").toInt(), 0);

    // Enabling shows the cursor at once, before any timer has run. The two polls after it then see
    // one full blink, hidden and visible again.
    manager->setProperty("cursorEnabled", true);
    EXPECT_TRUE(cursor->property("isTextCursorVisible").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!cursor->property("isTextCursorVisible").toBool(), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(cursor->property("isTextCursorVisible").toBool(), 1000);

    // A move shows the cursor at once and starts the period again.
    QTRY_VERIFY_WITH_TIMEOUT(!cursor->property("isTextCursorVisible").toBool(), 1000);
    // The poll above left the cursor hidden, so this change to visible can only come from the move
    // signal. The 60 ms wait is shorter than the 100 ms period, so a freshly started period can't
    // have hidden it again.
    QMetaObject::invokeMethod(cursor, "textCursorIndexChanged");
    EXPECT_TRUE(cursor->property("isTextCursorVisible").toBool());
    QTest::qWait(60);
    EXPECT_TRUE(cursor->property("isTextCursorVisible").toBool());

    // The cursor is visible at this point, and restart() hides it immediately instead of waiting
    // for the next period.
    QMetaObject::invokeMethod(manager, "restart");
    EXPECT_FALSE(cursor->property("isTextCursorVisible").toBool());

    manager->setProperty("cursorEnabled", false);
    EXPECT_FALSE(cursor->property("isTextCursorVisible").toBool());
    // The count is taken after disabling, so a repaint made by the disabling itself is not held
    // against the later move. The 250 ms wait spans two periods, enough for a timer left running
    // to show up.
    const int repaints = controller->property("repaints").toInt();
    QMetaObject::invokeMethod(cursor, "textCursorIndexChanged");
    QTest::qWait(250);
    EXPECT_EQ(controller->property("repaints").toInt(), repaints);
    EXPECT_FALSE(cursor->property("isTextCursorVisible").toBool());
}

// Numbers the tags from zero, so a count of 3 gives tag0, tag1 and tag2, and a count of 0 gives an
// empty list.
QVariantList tagNames(int count)
{
    QVariantList tags;
    for (int i = 0; i < count; ++i)
        tags.append(QStringLiteral("tag%1").arg(i));
    return tags;
}

TEST(ClientQml, TagListsShowAtMostTheirLimit)
{
    struct Row
    {
        const char *name;
        const char *component;
        int tags;
        int shown;
        int hidden; // -1: the component counts none
    };
    // The rows cover counts below, at and above a limit. Five thumbnail tags against a limit of 3
    // show 3 and leave 5 - 3 = 2 hidden.
    const std::vector<Row> rows = {
        {"thumbnail under limit", "ThumbnailTags {}", 2, 2, 0},
        {"thumbnail over limit", "ThumbnailTags {}", 5, 3, 2},
        {"popup over limit", "TagSelectionPopup {}", 40, 35, -1},
        {"popup at limit", "TagSelectionPopup {}", 35, 35, -1},
        {"filter over limit", "TagFilter {}", 60, 50, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " (" << row.tags << " tags)");
        QQmlEngine engine;
        auto object = createClient(engine, row.component);
        ASSERT_TRUE(object);
        object->setProperty("tags", tagNames(row.tags));
        // The shown list may follow the tags with a delay, so its size is polled rather than read
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(object->property("shownTags").toList().size(), row.shown, 1000);
        if (row.hidden >= 0) {
            EXPECT_EQ(object->property("hiddenCount").toInt(), row.hidden);
        }
    }
}

TEST(ClientQml, TagFilterTakesABurstOfChangesOnce)
{
    QQmlEngine engine;
    auto filter = createClient(engine, "TagFilter { updateDelay: 100 }");
    ASSERT_TRUE(filter);
    // The type is defined in QML and has no C++ signal to point to, so the spy needs the string
    // form of the signal.
    QSignalSpy shown(filter.get(), SIGNAL(shownTagsChanged()));
    for (int count = 1; count <= 5; ++count) {
        filter->setProperty("tags", tagNames(count));
        QTest::qWait(20);
    }
    // The writes are 20 ms apart and the delay is 100 ms. The last write is only about 20 ms old
    // here, so nothing may have been published yet, and the single change that follows carries all
    // five tags.
    EXPECT_EQ(shown.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 1000);
    EXPECT_EQ(filter->property("shownTags").toList().size(), 5);
}

TEST(ClientQml, TagSelectionPopupTogglesTags)
{
    QQmlEngine engine;
    auto popup
        = createClient(engine, "TagSelectionPopup { tags: ['a', 'b']; selectedTags: ['a'] }");
    ASSERT_TRUE(popup);
    QSignalSpy toggled(popup.get(), SIGNAL(tagToggled(QString, bool)));
    // Toggling adds b, which was not selected, and removes a, which was. The signal's flag reports
    // the state after the toggle: true for b, false for a.
    QMetaObject::invokeMethod(popup.get(), "toggle", Q_ARG(QVariant, "b"));
    QMetaObject::invokeMethod(popup.get(), "toggle", Q_ARG(QVariant, "a"));
    EXPECT_EQ(popup->property("selectedTags").toStringList(), QStringList({"b"}));
    ASSERT_EQ(toggled.size(), 2);
    EXPECT_EQ(toggled[0], QVariantList({"b", true}));
    EXPECT_EQ(toggled[1], QVariantList({"a", false}));
}

TEST(ClientQml, LoadingIndicatorStepsOnlyWithAnimations)
{
    QQmlEngine engine;
    auto indicator = createClient(engine, "LoadingIndicator { running: true }");
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->property("stepInterval").toInt(), 100);
    QTRY_VERIFY_WITH_TIMEOUT(indicator->property("step").toInt() == 2, 1000);
    indicator->setProperty("animationsEnabled", false);
    const int step = indicator->property("step").toInt();
    // 250 ms covers two step intervals of 100 ms, so an indicator that kept running would have
    // moved on from the remembered step.
    QTest::qWait(250);
    EXPECT_EQ(indicator->property("step").toInt(), step);
}

TEST(ClientQml, OnboardingStateFinishesOnce)
{
    QQmlEngine engine;
    auto state = createClient(engine, "OnboardingState { stepCount: 2 }");
    ASSERT_TRUE(state);
    QSignalSpy finished(state.get(), SIGNAL(finished()));
    EXPECT_TRUE(state->property("active").toBool());
    QMetaObject::invokeMethod(state.get(), "next");
    EXPECT_TRUE(state->property("lastStep").toBool());
    // With two steps, the first next() reaches the last step and this one finishes. The further
    // next() and skip() arrive when the state is inactive and must not signal again.
    QMetaObject::invokeMethod(state.get(), "next");
    QMetaObject::invokeMethod(state.get(), "next");
    QMetaObject::invokeMethod(state.get(), "skip");
    EXPECT_FALSE(state->property("active").toBool());
    EXPECT_EQ(finished.size(), 1);
}

} // namespace
