// Connecting the program to an account, as a person does it: the local cloud runs on this
// machine, the program starts from a clean home folder that points at it, the test types a
// one-time code from the cloud into the login wizard with the keyboard, and the library's
// navigator takes the wizard's place. The window then matches the committed picture of the
// main window (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites it).

#include "window-program.h"

#include "localcloud/testing/server.h"

#include "secret-service.h"

#include "testsupport/fixtures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLibrary>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using windowtest::ProgramRun;

// Key presses through the X server's test extension, so that they reach the program's window
// like a keyboard's. The extension's library has no development files here: its one
// function is looked up at run time.
class XKeyboard
{
public:
    XKeyboard()
    {
        m_display = XOpenDisplay(nullptr);
        m_fakeKey = reinterpret_cast<FakeKey>(
            QLibrary::resolve(QStringLiteral("libXtst.so.6"), "XTestFakeKeyEvent"));
    }
    ~XKeyboard()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XKeyboard(const XKeyboard &) = delete;
    XKeyboard &operator=(const XKeyboard &) = delete;

    bool isReady() const { return m_display && m_fakeKey; }

    void focus(unsigned long window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XFlush(m_display);
    }

    void type(const QString &text)
    {
        for (const QChar c : text) {
            const bool shifted = c.isUpper();
            const KeySym symbol = c == QLatin1Char('-')
                ? XK_minus
                : XStringToKeysym(QString(c.toLower()).toLatin1().constData());
            if (shifted)
                press(XK_Shift_L, true);
            press(symbol, true);
            press(symbol, false);
            if (shifted)
                press(XK_Shift_L, false);
        }
    }

    void pressReturn()
    {
        press(XK_Return, true);
        press(XK_Return, false);
    }

private:
    using FakeKey = int (*)(Display *, unsigned int, Bool, unsigned long);

    void press(KeySym symbol, bool down)
    {
        m_fakeKey(m_display, XKeysymToKeycode(m_display, symbol), down ? True : False, 0);
        XFlush(m_display);
        QTest::qWait(20);
    }

    Display *m_display = nullptr;
    FakeKey m_fakeKey = nullptr;
};

// The program's settings file in the home folder, pointing the program at the local cloud.
void pointAtCloud(const QString &home, const localcloud::testing::Server &cloud)
{
    QSettings settings(home + QStringLiteral("/xdg_config_home/corvantine/desktop.conf"),
                       QSettings::IniFormat);
    settings.setValue("ServiceEnvironment", "Localhost");
    settings.setValue("Network/LocalhostAddress", QStringLiteral("127.0.0.1:%1").arg(cloud.port()));
    settings.setValue("Network/CaBundle", cloud.certificateAuthorityPath());
}

TEST(CorvantineWindow, LogsInWithATypedCodeAndShowsTheLibrary)
{
    // The program keeps its tokens in the secret service of a bus of this test's own, which
    // the program inherits through the environment.
    settingstest::PrivateSecretService secrets;
    ASSERT_TRUE(secrets.error().isEmpty()) << secrets.error().toStdString();
    localcloud::testing::Server cloud;
    ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();
    qztest::TempDir home;
    pointAtCloud(home.path(), cloud);
    XKeyboard keyboard;
    ASSERT_TRUE(keyboard.isReady());

    ProgramRun program(home.path());
    const auto window = program.waitForWindow();
    ASSERT_TRUE(window) << program.output().toStdString();
    QTest::qWait(500);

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
    QTest::qWait(200);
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
        QTest::qWait(2000);
        screenshot = windowtest::grabWindow(*window);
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

} // namespace
