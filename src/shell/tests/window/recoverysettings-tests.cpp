// The recovery page in a real window, driven with the mouse against a stand-in recovery
// program (a shell script that answers each command as the test says): looking for the
// tablet, choosing a factory reset, following its progress and seeing its outcome, and a
// search that finds nothing. The pop-up in progress is compared with a reference committed
// beside the tests (tests/window/data/recovery-reset-in-progress.png, checked by eye;
// QZ_UPDATE_REFERENCES=1 rewrites it).

#include "platformhelpers.h"

#include "devicerecovery/devicerecovery.h"

#include "recovery-page.h"

#include "testsupport/fixtures.h"
#include "testsupport/qml-window.h"
#include "testsupport/qstring-print.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>
#include <QtQml>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QString g_recoveryProgram;

// What QML creates as DeviceRecovery: the real object, running the test's program.
class TestDeviceRecovery : public pefm::libs::recovery::DeviceRecovery
{
public:
    explicit TestDeviceRecovery(QObject *parent = nullptr)
        : DeviceRecovery(g_recoveryProgram, parent)
    { }
};

QByteArray statusLine(const char *command, const char *status, const char *extra = "")
{
    return QByteArray(R"(echo '{"level":"INFO","fields":{"command":")") + command
        + R"(","status":")" + status + "\"" + extra + "}}'\n";
}

bool waitFor(const std::function<bool()> &condition, int milliseconds = 10000)
{
    return QTest::qWaitFor(condition, milliseconds);
}

class RecoveryWindow : public testing::Test, protected shelltest::RecoveryPage
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            qmlRegisterType<TestDeviceRecovery>("pefm.libs.recovery", 1, 0, "DeviceRecovery");
            qmlRegisterSingletonInstance("com.corvantine", 1, 0, "PlatformHelpers",
                                         PlatformHelpers::instance());
            return true;
        }();
        Q_UNUSED(registered);
        release = dir.filePath(QStringLiteral("release"));
    }
    void TearDown() override
    {
        root.reset();
        EXPECT_EQ(warnings.take(), QStringList());
    }

    // The program answers discovery with `discovery` and a reset with progress, then waits
    // for the test before it reports `outcome`.
    void writeProgram(const char *discovery, const char *outcome)
    {
        const QByteArray script = "#!/bin/sh\ncase \"$2\" in\n  discover-device)\n    "
            + statusLine("discover-device", discovery) + "    ;;\n  reset)\n    "
            + statusLine("reset", "RUNNING", R"(,"progress":42.5,"task":"Writing rootfs")")
            + "    while [ ! -e '" + release.toUtf8() + "' ]; do sleep 0.05; done\n    "
            + statusLine("reset", outcome) + "    ;;\nesac\n";
        g_recoveryProgram = dir.writeFile(QStringLiteral("qz_recover"), script);
        QFile::setPermissions(g_recoveryProgram,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    qztest::QmlWarnings warnings;
    qztest::TempDir dir;
    QString release;
};

TEST_F(RecoveryWindow, AFactoryResetFromStartToEnd)
{
    writeProgram("OK", "OK");
    show();
    click("startRecoveryButton");
    ASSERT_TRUE(waitFor([&] { return title() == QLatin1String("Restore or reset"); }))
        << title().toStdString();
    // Restoring is the choice made already; the reset is chosen by hand.
    EXPECT_TRUE(item("restoreChoice")->property("checked").toBool());
    click("resetChoice");
    EXPECT_TRUE(item("resetChoice")->property("checked").toBool());
    EXPECT_FALSE(item("restoreChoice")->property("checked").toBool());
    click("recoveryContinueButton");

    ASSERT_TRUE(waitFor([&] {
        QQuickItem *lastTask = item("recoveryLastTask");
        return lastTask
            && lastTask->property("text").toString()
            == QLatin1String("Last task completed: Writing rootfs");
    }));
    EXPECT_EQ(title(), QStringLiteral("Factory reset in progress"));
    EXPECT_DOUBLE_EQ(item("recoveryProgress")->property("value").toDouble(), 0.425);
    // Nothing closes it while the tablet is being written.
    EXPECT_EQ(item("recoveryCloseButton"), nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    QTest::qWait(100);
    EXPECT_TRUE(popupVisible());
    QTest::qWait(300);
    EXPECT_TRUE(qztest::matchesReference(
        window->grabWindow(),
        QStringLiteral(QZ_SHELL_REFERENCE_DIR "/recovery-reset-in-progress.png"), 2.0));

    qztest::writeFile(release, "");
    ASSERT_TRUE(waitFor([&] { return title() == QLatin1String("Your Corvantine is reset"); }))
        << title().toStdString();
    click("recoveryDoneButton");
    ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
    EXPECT_EQ(popup->property("state").toInt(), 0);
}

TEST_F(RecoveryWindow, NoTabletFoundAsksToCheckTheConnection)
{
    writeProgram("FAIL", "FAIL");
    show();
    click("startRecoveryButton");
    ASSERT_TRUE(waitFor([&] { return title() == QLatin1String("Check your connection"); }))
        << title().toStdString();
    // Retrying looks again and ends where it was.
    click("recoveryRetryButton");
    QTest::qWait(500);
    EXPECT_EQ(title(), QStringLiteral("Check your connection"));
    click("recoveryCancelButton");
    ASSERT_TRUE(waitFor([&] { return !popupVisible(); }));
    EXPECT_EQ(popup->property("state").toInt(), 0);
}

TEST_F(RecoveryWindow, AFailedResetSaysSo)
{
    writeProgram("OK", "FAIL");
    qztest::writeFile(release, "");
    show();
    click("startRecoveryButton");
    ASSERT_TRUE(waitFor([&] { return title() == QLatin1String("Restore or reset"); }));
    click("resetChoice");
    click("recoveryContinueButton");
    ASSERT_TRUE(waitFor([&] { return title() == QLatin1String("Recovery was unsuccessful"); }))
        << title().toStdString();
}

} // namespace
