// Connecting the program to an account, as a person does it: the local cloud runs on this
// machine, the program starts from a clean home folder that points at it, the test types a
// one-time code from the cloud into the login wizard with the keyboard, and the library's
// navigator takes the wizard's place. The window then matches the committed picture of the
// main window (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites it).

#include "window-account.h"
#include "window-program.h"

#include "secret-service.h"

#include "testsupport/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "window-x11.h"

namespace {

using windowtest::ProgramRun;

TEST(CorvantineWindow, LogsInWithATypedCodeAndShowsTheLibrary)
{
    // The program keeps its tokens in the secret service of a bus of this test's own, which
    // the program inherits through the environment.
    windowtest::FreshKeyring freshKeyring;
    settingstest::PrivateSecretService secrets;
    ASSERT_TRUE(secrets.error().isEmpty()) << secrets.error().toStdString();
    localcloud::testing::Server cloud;
    ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
    qztest::TempDir home;
    windowtest::pointAtCloud(home.path(), cloud);
    windowtest::XInput keyboard;
    ASSERT_TRUE(keyboard.isReady());

    ProgramRun program(home.path());
    const auto window = program.waitForWindow();
    ASSERT_TRUE(window) << program.output().toStdString();
    ASSERT_FALSE(windowtest::waitForSteady(*window).isNull());

    const QString referencePath = QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/main-window.png");
    const QString actualPath = QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QStringLiteral("corvantine-main-window.png"));
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    const bool updating = qEnvironmentVariableIntValue("QZ_UPDATE_REFERENCES") == 1;
    ASSERT_TRUE(updating || !reference.isNull()) << "no reference " << referencePath.toStdString();
    // Before the code the wizard covers the library.
    EXPECT_TRUE(updating
                || windowtest::differingShare(windowtest::grabWindow(*window), reference) > 0.01);

    const QString code = cloud.newCode();
    ASSERT_FALSE(code.isEmpty()) << cloud.log().toStdString();
    keyboard.focus(window->id);
    keyboard.type(code);
    keyboard.pressReturn();

    // The library shows as soon as the account is connected.
    QImage screenshot;
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        QTest::qWait(250);
        screenshot = windowtest::grabWindow(*window);
    } while (!updating && windowtest::differingShare(screenshot, reference) >= 0.01
             && elapsed.elapsed() < 30000);
    if (updating) {
        screenshot = windowtest::waitForChange(*window, screenshot, 0.01);
        screenshot = windowtest::waitForSteady(*window, 2000);
        screenshot.save(referencePath);
    }
    screenshot.save(actualPath);
    EXPECT_LT(windowtest::differingShare(screenshot, reference.isNull() ? screenshot : reference),
              0.01)
        << "compare " << actualPath.toStdString() << " with " << referencePath.toStdString() << "\n"
        << program.output().toStdString();
    EXPECT_EQ(program.terminate(), 0) << program.output().toStdString();
    // No line of the program's log holds the code it was given.
    EXPECT_FALSE(program.output().contains(code));
}

// The login wizard's code field, focused at start, with its text cursor at the left of the
// placeholder: what a test sees of it is the same whenever it looks, as for every focused
// field in a compared picture. A blinking cursor once showed in one picture of a pair and
// not in the other.
TEST(CorvantineWindow, TheFocusedCodeFieldLooksTheSameWheneverItIsPictured)
{
    qztest::TempDir home;
    ProgramRun program(home.path());
    const auto window = program.waitForWindow();
    ASSERT_TRUE(window) << program.output().toStdString();
    ASSERT_FALSE(windowtest::waitForSteady(*window).isNull()) << program.output().toStdString();

    const QRect field(398, 480, 362, 40);
    const QRect cursor(405, 488, 9, 24);
    const auto darkIn = [](const QImage &image, const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        }
        return count;
    };
    const QImage first = windowtest::grabWindow(*window).copy(field);
    EXPECT_GE(darkIn(first, cursor.translated(-field.topLeft())), 10)
        << "no text cursor in the code field";
    // Looked at for longer than a blink's on and off (half a second each by default): a
    // blinking caret changes the field within it.
    EXPECT_FALSE(windowtest::waitFor(
        [&] { return windowtest::grabWindow(*window).copy(field) != first; }, 2500))
        << "the field changed: its caret blinks";
    EXPECT_EQ(program.terminate(), 0) << program.output().toStdString();
}

} // namespace
