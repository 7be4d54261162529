// The recovery page in a real window running the real recovery program (its tests' build,
// with a scripted USB bus) against the stand-in flashing program and an HTTPS artifact
// server on 127.0.0.1: a factory reset followed to its end, and a reset whose flashing
// step fails. The pages are compared with references checked by eye
// (tests/window/data/recovery-program-*.png; QZ_UPDATE_REFERENCES=1 rewrites them).

#include "platformhelpers.h"

#include "devicerecovery/devicerecovery.h"

#include "recovery-page.h"

#include "testsupport/fixtures.h"
#include "testsupport/helper-process.h"
#include "testsupport/qml-window.h"
#include "testsupport/qstring-print.h"

#include <QFile>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class RealDeviceRecovery : public pefm::libs::recovery::DeviceRecovery
{
public:
    explicit RealDeviceRecovery(QObject *parent = nullptr)
        : DeviceRecovery(QStringLiteral(QZ_RECOVER_SCRIPTED), parent)
    { }
};

const char kRelease[] = "3.1.0.5";

QByteArray usbList(int vendor, int product)
{
    return "[{\"bus\":1,\"address\":4,\"ports\":[1,10],\"vendor\":" + QByteArray::number(vendor)
        + ",\"product\":" + QByteArray::number(product) + "}]";
}

class RecoveryProgramWindow : public testing::Test, protected shelltest::RecoveryPage
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            qmlRegisterType<RealDeviceRecovery>("pefm.libs.recovery", 1, 0, "DeviceRecovery");
            qmlRegisterSingletonInstance("com.corvantine", 1, 0, "PlatformHelpers",
                                         PlatformHelpers::instance());
            return true;
        }();
        Q_UNUSED(registered);
        serveArtifacts();
        dir.makeDir(QStringLiteral("tmp"));
        dir.makeDir(QStringLiteral("uuu"));
        // A family-5 tablet in recovery mode, running its system after the restart command.
        dir.writeFile(QStringLiteral("usb.json"), usbList(0xF2C1, 0x0150));
        dir.writeFile(QStringLiteral("uuu/after-reset.json"), usbList(0x04B3, 0x4010));
        const std::pair<const char *, QString> environment[] = {
            {"QZ_RECOVER_USB_LIST", dir.filePath(QStringLiteral("usb.json"))},
            {"UUU_STANDIN_DIR", dir.filePath(QStringLiteral("uuu"))},
            {"QZ_RECOVER_ARTIFACT_URL", url},
            {"SSL_CERT_FILE", dir.filePath(QStringLiteral("certs/cert.pem"))},
            {"TMPDIR", dir.filePath(QStringLiteral("tmp"))},
            {"QZ_RECOVER_RESTART_TICK_MS", QStringLiteral("50")},
        };
        for (const auto &[name, value] : environment) {
            qputenv(name, value.toUtf8());
            names.push_back(name);
        }
    }
    void TearDown() override
    {
        root.reset();
        for (const char *name : names)
            qunsetenv(name);
        server.closeWriteChannel();
        if (!server.waitForFinished(5000))
            server.kill();
        // The page passes over, with a warning, the records that are not its command's
        // (the lock step's note, a failed step's text), and warns of a failed run.
        QStringList unexpected;
        for (const QString &warning : warnings.take()) {
            if (warning
                    != QLatin1String(
                        "startRecovery: could not get status - unexpected message format")
                && !warning.startsWith(
                    QLatin1String("startRecovery: Recovery process returned error value: Error: ")))
                unexpected << warning;
        }
        EXPECT_EQ(unexpected, QStringList());
    }

    void serveArtifacts()
    {
        dir.writeFile(QStringLiteral("served/host/release-latest"), "0.1.0\n");
        dir.writeFile(QStringLiteral("served/device/release-latest"), kRelease);
        QFile standIn(QStringLiteral(QZ_UUU_STANDIN));
        ASSERT_TRUE(standIn.open(QIODevice::ReadOnly));
        dir.writeFile(QStringLiteral("served/host/0.1.0/x86_64-unknown-linux-gnu-public/bin/uuu"),
                      standIn.readAll());
        const QString build = QStringLiteral("corvantine-production-image-%1-tablet3-public")
                                  .arg(QLatin1String(kRelease));
        for (const char *suffix : {".wic.zst", ".wic.bmap", "-imx-boot"}) {
            dir.writeFile(QStringLiteral("served/device/%1/public/tablet3/%2/%2%3")
                              .arg(QLatin1String(kRelease), build, QLatin1String(suffix)),
                          QByteArray(100000, 'x'));
        }
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        qztest::tieToTest(server);
        server.start(
            QStringLiteral(QZ_ARTIFACT_SERVER),
            {dir.filePath(QStringLiteral("served")), dir.filePath(QStringLiteral("certs"))});
        ASSERT_TRUE(server.waitForStarted(10000) && server.waitForReadyRead(10000));
        url = QStringLiteral("https://127.0.0.1:")
            + QString::fromUtf8(server.readLine().trimmed().mid(5));
    }

    bool waitForTitle(const char *text, int milliseconds)
    {
        return QTest::qWaitFor([&] { return title() == QLatin1String(text); }, milliseconds);
    }
    void startReset()
    {
        click("startRecoveryButton");
        ASSERT_TRUE(waitForTitle("Restore or reset", 20000)) << title().toStdString();
        click("resetChoice");
        click("recoveryContinueButton");
    }
    bool matches(const char *reference)
    {
        // Let the last change draw before the picture is taken.
        QTest::qWait(300);
        return qztest::matchesReference(
            window->grabWindow(),
            QStringLiteral(QZ_SHELL_REFERENCE_DIR "/") + QLatin1String(reference), 2.0);
    }

    qztest::QmlWarnings warnings;
    qztest::TempDir dir;
    QProcess server;
    QString url;
    std::vector<const char *> names;
};

TEST_F(RecoveryProgramWindow, AFactoryResetToTheRestart)
{
    show();
    startReset();
    // The program pauses five seconds after each step, long enough to look at the page.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *lastTask = item("recoveryLastTask");
            return lastTask
                && lastTask->property("text").toString()
                == QLatin1String("Last task completed: FBFlashAllCha");
        },
        60000));
    EXPECT_EQ(title(), QStringLiteral("Factory reset in progress"));
    EXPECT_NEAR(item("recoveryProgress")->property("value").toDouble(), 4.0 / 7.0, 1e-9);
    EXPECT_TRUE(matches("recovery-program-reset-in-progress.png"));

    ASSERT_TRUE(waitForTitle("Your Corvantine is reset", 60000)) << title().toStdString();
    EXPECT_TRUE(matches("recovery-program-reset-done.png"));
    // Six runs of the flashing program: the plan's seven entries but the passed-over one.
    QFile calls(dir.filePath(QStringLiteral("uuu/calls")));
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    EXPECT_EQ(calls.readAll().count('\n'), 6);
    click("recoveryDoneButton");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popupVisible(); }, 5000));
}

TEST_F(RecoveryProgramWindow, AFailedFlashingStepSaysSo)
{
    // The second run (the first boot partition) fails.
    dir.writeFile(QStringLiteral("uuu/codes"), "2 1\n");
    show();
    startReset();
    ASSERT_TRUE(waitForTitle("Recovery was unsuccessful", 60000)) << title().toStdString();
    EXPECT_TRUE(matches("recovery-program-reset-failed.png"));
}

} // namespace
