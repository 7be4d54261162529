// The program that tools/run started on a screen smaller than its window: the first window of
// a fresh home fits the screen, and so does a window that was made larger on a larger screen
// and comes back at its kept size. The window's place and size are the ones the program logs
// with its first frame.

#include "testsupport/fixtures.h"
#include "testsupport/helper-process.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using namespace windowtest;

const QRect kSmallScreen(0, 0, 1024, 700);

// An X server of its own with a small screen, for the program alone: the test's keyboard and
// pictures stay on the test's own server.
class SmallScreen
{
public:
    SmallScreen()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(
            QStringLiteral("QZ_XVFB_SCREEN"),
            QStringLiteral("%1x%2x24").arg(kSmallScreen.width()).arg(kSmallScreen.height()));
        m_server.setProcessEnvironment(environment);
        qztest::tieToTest(m_server);
        m_server.start(
            QFileInfo(QStringLiteral(QZ_TOOLS_RUN)).dir().filePath(QStringLiteral("xvfb-test")),
            {QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("echo \"$DISPLAY\"; exec sleep 600")});
        if (m_server.waitForReadyRead(30000))
            m_display = QString::fromLatin1(m_server.readLine()).trimmed();
    }
    ~SmallScreen()
    {
        m_server.kill();
        m_server.waitForFinished();
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

std::string describe(const ShownWindow &window)
{
    return QStringLiteral("%1x%2 at (%3, %4)")
        .arg(window.size.width())
        .arg(window.size.height())
        .arg(window.position.x())
        .arg(window.position.y())
        .toStdString();
}

class RoadScreen : public RoadHome
{ };

TEST_F(RoadScreen, TheWindowFitsAScreenSmallerThanItsSize)
{
    SmallScreen small;
    ASSERT_FALSE(small.display().isEmpty()) << "the small screen's X server did not start";

    // A fresh home of its own: the first window, the login wizard's. The size it is fitted
    // to is the one it keeps.
    {
        qztest::TempDir fresh;
        RoadSession first(x, fresh.path());
        first.setEnvironment(QStringLiteral("DISPLAY"), small.display());
        ASSERT_TRUE(first.start());
        EXPECT_TRUE(kSmallScreen.contains(QRect(first.window.position, first.window.size)))
            << describe(first.window);
        EXPECT_EQ(first.terminate(), 0) << first.output();
    }

    // Paired on the larger screen and made larger there, as a person drags its corner, the
    // window keeps that size for the next start.
    const QSize larger(1270, 1000);
    {
        RoadSession wide(x, home.path());
        ASSERT_TRUE(wide.start());
        ASSERT_TRUE(wide.pair());
        // The program takes the new size in as it draws the window at it.
        ASSERT_FALSE(wide.resizeWindow(larger).isNull());
        EXPECT_EQ(wide.quit(), 0) << wide.output();
    }
    RoadSession again(x, home.path());
    again.setEnvironment(QStringLiteral("DISPLAY"), small.display());
    ASSERT_TRUE(again.start());
    EXPECT_TRUE(kSmallScreen.contains(QRect(again.window.position, again.window.size)))
        << describe(again.window);
    EXPECT_EQ(again.terminate(), 0) << again.output();
}

} // namespace
