// The line on sync at the foot of the sidebar, in a real window, from what the sync
// interface tells: what a run does and how many documents it has moved, that the last run
// failed and why, or nothing at all while sync is idle and well.

#include "navigator-window-fixture.h"

#include "testsupport/qml-window.h"
#include "testsupport/qstring-print.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The sync interface's properties that the line reads, as plain properties to set.
QByteArray syncStatusWindowQml()
{
    return R"(
import QtQuick
import client.desktop.navigator

Window {
    width: 175; height: 300; visible: true; color: "white"

    property alias line: line
    property alias sync: fakeSync

    QtObject {
        id: fakeSync
        property bool isSyncing: false
        property bool hasFailure: false
        property string lastFailure: ""
        property var progressCounts: ({ transferred: 0, scheduled: 0, progress: 0, state: "" })
    }
    SyncStatus {
        id: line
        objectName: "syncStatus"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sync: fakeSync
    }
}
)";
}

QString labelText(QObject *root, const char *name)
{
    auto *label = root->findChild<QQuickItem *>(QLatin1String(name));
    return label && label->isVisible() ? label->property("text").toString() : QString();
}

TEST(SyncStatusLine, SaysWhatTheLastRunDoesOrDid)
{
    const char *const kUnreachable
        = "Unable to connect to the Internet. \nCheck your network settings and try again.";
    const char *const kNoRoom = "The cloud has no room to store your documents.\nSync tries again "
                                "by itself within a minute.";
    const struct
    {
        const char *name;
        bool syncing;
        bool failed;
        const char *failure;
        int transferred;
        int scheduled;
        const char *state;
        bool shown;
        const char *text;
        const char *detail;
        // The bytes' share of the run, and the share of the bar that is done (-1: no bar;
        // -2: not looked at).
        double progress = 0.5;
        double bar = -2;
        // What holds the run up.
        const char *note = "";
    } rows[] = {
        {"idle and well", false, false, "", 0, 0, "", false, "", ""},
        {"a run before its transfers", true, false, "", 0, 0, "", true, "Syncing", ""},
        {"a run's transfers", true, false, "", 3, 5, "Syncing", true, "Syncing (3 of 5)", "", 0.5,
         0.5},
        // Every byte moved, no document finished yet: the bar is not full at "(0 of 2)".
        {"bytes ahead of the documents", true, false, "", 0, 2, "Syncing", true, "Syncing (0 of 2)",
         "", 1.0, 1.0 / 3},
        {"the last document finished", true, false, "", 2, 2, "Syncing", true, "Syncing (2 of 2)",
         "", 1.0, 1.0},
        {"nothing counted yet", true, false, "", 0, 0, "", true, "Syncing", "", 0.25, 0.25},
        {"nothing moved yet", true, false, "", 0, 2, "Syncing", true, "Syncing (0 of 2)", "", 0,
         -1},
        {"a throttled run", true, false, "", 0, 2, "Syncing (throttled)", true,
         "Syncing (throttled) (0 of 2)", ""},
        {"a run held up by a cloud without room", true, false, "", 0, 2, "Syncing", true,
         "Syncing (0 of 2)", kNoRoom, 0.5, -2, kNoRoom},
        {"a failed run", false, true, kUnreachable, 0, 0, "", true,
         "There was an issue with your last sync", kUnreachable},
        {"a failed run without a reason", false, true, "", 0, 0, "", true,
         "There was an issue with your last sync", ""},
        // A new run speaks for itself, not for the one that failed before it.
        {"a run after a failed one", true, true, kUnreachable, 0, 1, "Syncing", true,
         "Syncing (0 of 1)", ""},
        // What held a run up is not why the last one failed.
        {"a failed run after one held up", false, true, kUnreachable, 0, 1, "Syncing", true,
         "There was an issue with your last sync", kUnreachable, 0.5, -2, kNoRoom},
    };
    // The style is chosen once, before any test loads controls.
    navigatorwindowtest::prepareQml();
    qztest::QmlWarnings warnings;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData(syncStatusWindowQml(), QUrl(QStringLiteral("qrc:/sync-status-test.qml")));
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    auto *sync = root->property("sync").value<QObject *>();
    auto *line = root->property("line").value<QQuickItem *>();
    ASSERT_TRUE(sync && line);

    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        sync->setProperty("progressCounts",
                          QVariantMap {{"transferred", row.transferred},
                                       {"scheduled", row.scheduled},
                                       {"progress", row.progress},
                                       {"state", QString::fromUtf8(row.state)},
                                       {"note", QString::fromUtf8(row.note)}});
        sync->setProperty("lastFailure", QString::fromUtf8(row.failure));
        sync->setProperty("hasFailure", row.failed);
        sync->setProperty("isSyncing", row.syncing);
        EXPECT_EQ(line->isVisible(), row.shown);
        EXPECT_EQ(line->height() > 0, row.shown);
        EXPECT_EQ(labelText(root.get(), "syncStatusText"),
                  row.shown ? QString::fromUtf8(row.text) : QString());
        EXPECT_EQ(labelText(root.get(), "syncStatusDetail"),
                  row.shown ? QString::fromUtf8(row.detail) : QString());
        auto *bar = root->findChild<QQuickItem *>(QStringLiteral("syncStatusBar"));
        auto *done = root->findChild<QQuickItem *>(QStringLiteral("syncStatusBarDone"));
        ASSERT_TRUE(bar && done);
        if (row.bar == -1) {
            EXPECT_FALSE(bar->isVisible());
        } else if (row.bar >= 0) {
            EXPECT_TRUE(bar->isVisible());
            EXPECT_NEAR(done->width() / bar->width(), row.bar, 0.01);
        }
    }
    root.reset();
    EXPECT_EQ(warnings.take(), QStringList());
}

} // namespace
