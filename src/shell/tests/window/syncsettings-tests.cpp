// The sync page of the settings in a real window, over a checker of the test's own: its
// introduction after the last check's outcome, the outcome itself, the check button gone
// while a check or a run goes on, and a click that starts a check in the desktop's wording.

#include "window-support.h"

#include "testsupport/qml-window.h"
#include "testsupport/qstring-print.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The page gets a plain object in place of a real checker, reachable from C++ through the
// `checker` alias. Its `startCheck()` only counts calls and leaves `running` alone, so the test
// decides when a check counts as under way.
QByteArray syncSettingsWindowQml()
{
    return R"(
import QtQuick
import QtQuick.Controls
import client.settings

ApplicationWindow {
    width: 700; height: 400; visible: true; color: "white"

    property alias checker: fakeChecker

    // The checker's properties as plain ones, and the checks asked for.
    QtObject {
        id: fakeChecker
        property bool running: false
        property bool error: false
        property bool onDevice: true
        property var status: ({ text: "", icon: "", detail: "" })
        property int checks: 0
        function startCheck() { checks += 1 }
    }
    SyncSettings {
        objectName: "syncSettings"
        width: 640
        checker: fakeChecker
    }
}
)";
}

// Searches all the QObject descendants of `root` by objectName and gives null when none matches.
QQuickItem *item(QObject *root, const char *name)
{
    return root->findChild<QQuickItem *>(QLatin1String(name));
}

TEST(SyncSettingsPage, ShowsTheLastCheckAndChecksAgain)
{
    const QString normal
        = QStringLiteral("Check that the documents on this computer are in sync with the cloud.");
    const QString afterError
        = QStringLiteral("Your documents did not sync. Check again once the problem is solved.");
    // Each row is a checker state and what the page must show for it. "a failed run" has `error`
    // set and `running` clear, so it expects the `afterError` introduction, the status and the
    // button.
    const struct
    {
        const char *name;
        bool running;
        bool error;
        const char *text;
        const char *detail;
        // A reference to one of the two strings above, which therefore have to be declared before
        // the rows and outlive them.
        const QString &introduction;
        bool statusShown;
        bool buttonShown;
    } rows[] = {
        {"nothing checked yet", false, false, "", "", normal, false, true},
        {"a check under way", true, false, "Checking sync...", "", normal, true, false},
        {"a failed run", false, true, "There was an issue with your last sync",
         "Unable to sync. \nTry restarting if the problem persists", afterError, true, true},
        {"a run that went well", false, false,
         "No syncing errors found. If you still experience problems, try restarting your "
         "device.",
         "", normal, true, true},
    };
    // Declared before the engine and the window, so it is still there to be asked once the window
    // is gone.
    qztest::QmlWarnings warnings;
    QQmlEngine engine;
    std::unique_ptr<QObject> root
        = shelltest::showWindow(engine, syncSettingsWindowQml(), QStringLiteral("sync.qml"));
    ASSERT_TRUE(root);
    auto *checker = root->property("checker").value<QObject *>();
    ASSERT_TRUE(checker);
    // Given to the page, the checker words its texts for the desktop.
    EXPECT_FALSE(checker->property("onDevice").toBool());
    QQuickItem *button = item(root.get(), "checkSyncButton");
    ASSERT_TRUE(button);

    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes all three properties, so nothing of the row before lingers. The status
        // is replaced as a whole map, which is what makes its bindings run again.
        checker->setProperty("status",
                             QVariantMap {{"text", QString::fromUtf8(row.text)},
                                          {"icon", QStringLiteral("qrc:/ark/icons/cloud_x")},
                                          {"detail", QString::fromUtf8(row.detail)}});
        checker->setProperty("error", row.error);
        checker->setProperty("running", row.running);
        EXPECT_EQ(item(root.get(), "syncIntroduction")->property("text").toString(),
                  row.introduction);
        // An item at opacity 0 still answers true to `isVisible()`, so the opacity itself is read
        // here.
        EXPECT_EQ(item(root.get(), "syncCheckStatus")->opacity() > 0, row.statusShown);
        EXPECT_EQ(item(root.get(), "syncCheckText")->property("text").toString(),
                  QString::fromUtf8(row.text));
        // Only the failed run has a detail; for the empty strings of the other rows the item must
        // be hidden.
        EXPECT_EQ(item(root.get(), "syncCheckDetail")->isVisible(), *row.detail != '\0');
        // Opacity does not stop mouse input, so a button counts as shown only if it is enabled
        // too.
        EXPECT_EQ(button->opacity() > 0 && button->isEnabled(), row.buttonShown);
    }

    // A click on the button starts one check; while it runs the button takes no click.
    checker->setProperty("onDevice", true);
    // Relies on the last row leaving `running` false; with the "under way" row last, the button
    // would be gone here.
    QTest::mouseClick(button->window(), Qt::LeftButton, {}, qztest::centreOf(button));
    EXPECT_TRUE(QTest::qWaitFor([&] { return checker->property("checks").toInt() == 1; }, 5000));
    // It was set to true just before the click, so false shows that the page set it again.
    EXPECT_FALSE(checker->property("onDevice").toBool());
    checker->setProperty("running", true);
    QTest::mouseClick(button->window(), Qt::LeftButton, {}, qztest::centreOf(button));
    // A click that does nothing gives no condition to wait for, so pending events are handled
    // before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(checker->property("checks").toInt(), 1);
    // Destroyed before the warnings are taken, so that those raised while the page is torn down
    // count as well.
    root.reset();
    EXPECT_EQ(warnings.take(), QStringList());
}

} // namespace
