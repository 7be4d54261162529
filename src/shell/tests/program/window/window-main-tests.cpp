// The program in a real window: started from an empty home folder, it shows its main window
// with the login wizard, keeps the size it was given for the next start and ends with 0 when
// asked to; its settings open from the menu bar.

#include "window-program.h"

#include "testsupport/fixtures.h"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

// Last: it brings Xlib's macros.
#include "window-x11.h"

namespace {

using windowtest::ProgramRun;

// The "Settings" item of the open "Account" menu, in window coordinates.
const QPoint kSettingsItem(300, 100);

TEST(CorvantineWindow, ShowsTheMainWindowAndKeepsItsSize)
{
    qztest::TempDir home;

    QImage screenshot;
    {
        ProgramRun first(home.path());
        const auto window = first.waitForWindow();
        ASSERT_TRUE(window) << first.output().toStdString();
        EXPECT_EQ(window->size, QSize(1270, 875));

        // Once the window looks as it should, photographed from the screen as a person sees
        // it.
        screenshot = windowtest::waitForReference(*window, QStringLiteral("login-window.png"));

        // Resized from outside, as a window manager would. The server keeps the old pixels
        // of what is left of the window until the program draws it anew at its new size.
        std::unique_ptr<QWindow> foreign(QWindow::fromWinId(window->id));
        foreign->resize(1000, 700);
        const windowtest::ShownWindow resized {QSize(1000, 700), window->position, window->id};
        EXPECT_FALSE(
            windowtest::waitForChange(resized, screenshot.copy(0, 0, 1000, 700), 0.01, 10000)
                .isNull())
            << "not drawn at the new size";
        EXPECT_EQ(first.terminate(), 0) << first.output().toStdString();
    }

    const QString referencePath = QStringLiteral(QZ_WINDOW_REFERENCE_DIR "/login-window.png");
    // Beside the test executable, for a person to look at after a failure.
    const QString actualPath = QDir(QCoreApplication::applicationDirPath())
                                   .filePath(QStringLiteral("corvantine-login-window.png"));
    screenshot.save(actualPath);
    const QImage reference(referencePath);
    ASSERT_FALSE(reference.isNull())
        << "no reference; this run's picture: " << actualPath.toStdString();
    EXPECT_LT(
        windowtest::differingShare(screenshot, reference.convertToFormat(QImage::Format_RGB32)),
        0.01)
        << "compare " << actualPath.toStdString() << " with " << referencePath.toStdString();

    ProgramRun second(home.path());
    const auto window = second.waitForWindow();
    ASSERT_TRUE(window) << second.output().toStdString();
    EXPECT_EQ(window->size, QSize(1000, 700));
    EXPECT_EQ(second.terminate(), 0) << second.output().toStdString();
}

// "Settings" in the "Account" menu opens the settings with the sync check and the recovery
// page, even before an account is connected; the picture is committed beside the test
// (checked by eye).
TEST(CorvantineWindow, TheAccountMenuOpensTheSettingsWithTheRecoveryPage)
{
    qztest::TempDir home;
    windowtest::XInput x;
    ASSERT_TRUE(x.isReady());
    ProgramRun program(home.path());
    const auto window = program.waitForWindow();
    ASSERT_TRUE(window) << program.output().toStdString();
    const QImage before = windowtest::waitForSteady(*window);
    ASSERT_FALSE(before.isNull());

    x.click(window->position + QPoint(261, 19));
    const QImage menu = windowtest::waitForChange(*window, before, 0.0005, 10000);
    ASSERT_FALSE(menu.isNull()) << "no account menu";
    menu.save(QDir(QCoreApplication::applicationDirPath())
                  .filePath(QStringLiteral("corvantine-account-menu.png")));
    x.click(window->position + kSettingsItem);

    const auto shown = windowtest::compareWhenShown(*window, QStringLiteral("settings-dialog.png"));
    EXPECT_LT(shown.share, 0.01) << shown.describe();
    EXPECT_EQ(program.terminate(), 0) << program.output().toStdString();
}

} // namespace
