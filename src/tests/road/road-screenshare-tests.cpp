// Screen share as a person meets it: tools/run starts the local cloud and the program, the
// person signs in, and the tablet's stand-in program, paired with the same account, opens a
// room. The window asks; the person accepts with the mouse; the tablet's picture shows in a
// window of its own, follows the tablet's changes and rotation, and goes when the tablet
// stops or falls silent. The pictures are committed references checked by eye
// (QZ_UPDATE_REFERENCES=1 rewrites them).

#include "testsupport/fixtures.h"
#include "testsupport/helper-process.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

// Last: it brings Xlib's macros.
#include "road-steps.h"

namespace {

using windowtest::RoadSession;

// The request dialog's Accept button, in the main window (see road-screenshare-request.png).
constexpr QPoint kAcceptButton {536, 477};
// The OK button of the dialog that tells the session ended (road-screenshare-ended.png).
constexpr QPoint kEndedOkButton {690, 469};
// The menu bar's "Help", and its "Join active Screen Share session"
// (road-screenshare-help-menu.png).
constexpr QPoint kRoadHelpMenu {335, 19};
constexpr QPoint kRoadJoinItem {380, 259};

// The peers' candidates stay on this machine (the name the WebRTC layer reads).
constexpr char kLoopbackOnlyVariable[] = "QZ_WEBRTC_LOCAL_ADDRESSES";

// The tablet's stand-in, driven through its standard input, read through its output.
class TabletStandIn
{
public:
    TabletStandIn(RoadSession &session, const QString &deviceId, int pingIntervalMs)
    {
        const QUrl page = session.program().pageAddress();
        QProcess code;
        qztest::tieToTest(code);
        code.start(QStringLiteral(QZ_BUILD_DIR "/localcloud/localcloud"),
                   {QStringLiteral("code"), QStringLiteral("--data"),
                    session.program().cloudDataFolder()});
        code.waitForFinished(30000);
        const QString oneTimeCode = QString::fromLatin1(code.readAllStandardOutput()).trimmed();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        qztest::tieToTest(m_process);
        m_process.start(
            QStringLiteral(QZ_TABLET_PROGRAM),
            {QStringLiteral("--cloud"), page.toString(QUrl::RemovePath | QUrl::RemoveQuery),
             QStringLiteral("--ca"),
             session.program().cloudDataFolder() + QStringLiteral("/ca.pem"),
             QStringLiteral("--code"), oneTimeCode, QStringLiteral("--device-id"), deviceId,
             QStringLiteral("--ping-interval"), QString::number(pingIntervalMs)});
    }
    ~TabletStandIn()
    {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // True once the stand-in printed a line starting with `start`.
    bool waitFor(const QString &start, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            m_output += QString::fromUtf8(m_process.readAll());
            for (const QString &line : m_output.split(u'\n'))
                if (line.startsWith(start))
                    return true;
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
    }
    void command(const QByteArray &line) { m_process.write(line + '\n'); }
    std::string output() const { return m_output.toStdString(); }

private:
    QProcess m_process;
    QString m_output;
};

// The screen-share window, once it shows.
std::optional<windowtest::ShownWindow> shareWindow(windowtest::XInput &x, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (const windowtest::XWindowInfo &info : x.topLevelWindows()) {
            if (info.title == u"Screen Share" && info.geometry.width() > 100)
                return windowtest::ShownWindow {info.geometry.size(), info.geometry.topLeft(),
                                                info.id};
        }
        QTest::qWait(100);
    }
    return std::nullopt;
}

bool shareWindowGone(windowtest::XInput &x, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            for (const windowtest::XWindowInfo &info : x.topLevelWindows()) {
                if (info.title == u"Screen Share")
                    return false;
            }
            return true;
        },
        timeoutMs);
}

// The window shows the committed picture within the time given.
void expectShareLook(const windowtest::ShownWindow &window, const char *reference, int timeoutMs)
{
    const auto shown = windowtest::compareWithReference(
        windowtest::waitForLook(window, windowtest::roadReference(reference), timeoutMs),
        reference);
    EXPECT_LT(shown.share, 0.01) << reference << ": " << shown.describe();
}

// Accepts the tablet's request in the main window; the shared screen's window then.
std::optional<windowtest::ShownWindow> accept(windowtest::XInput &x, RoadSession &session,
                                              const char *requestReference)
{
    expectShareLook(session.window, requestReference, 30000);
    x.click(session.onScreen(kAcceptButton));
    return shareWindow(x, 30000);
}

// Starts the program and signs in, with the program's ICE candidates kept on this machine.
bool startSignedIn(RoadSession &session)
{
    session.setEnvironment(kLoopbackOnlyVariable, QStringLiteral("127.0.0.1"));
    return session.start() && session.pair();
}

// The main window tells that the session ended; the person closes the notice.
void dismissEnded(windowtest::XInput &x, RoadSession &session)
{
    expectShareLook(session.window, "road-screenshare-ended.png", 10000);
    x.click(session.onScreen(kEndedOkButton));
}

TEST(RoadScreenShare, TheTabletsScreenShowsLiveUntilTheTabletStopsOrFallsSilent)
{
    qputenv("QZ_PROGRAM_LOG_RULES", "qz.screenshare.client.debug=true");
    windowtest::XInput x;
    ASSERT_TRUE(x.isReady());
    qztest::TempDir home;
    RoadSession session(x, home.path());
    ASSERT_TRUE(startSignedIn(session));

    {
        TabletStandIn tablet(session, QStringLiteral("tablet-one"), 2000);
        ASSERT_TRUE(tablet.waitFor("room ")) << tablet.output() << session.output();
        auto window = accept(x, session, "road-screenshare-request.png");
        ASSERT_TRUE(window) << tablet.output() << session.output();
        ASSERT_TRUE(tablet.waitFor("streaming")) << tablet.output();

        const struct
        {
            const char *command;
            const char *reference;
        } steps[] = {
            {nullptr, "road-screenshare-picture.png"},
            {"change", "road-screenshare-changed.png"},
            {"rotate 90", "road-screenshare-rotated.png"},
        };
        for (const auto &step : steps) {
            if (step.command)
                tablet.command(step.command);
            expectShareLook(*window, step.reference, 20000);
        }

        tablet.command("shutdown");
        EXPECT_TRUE(shareWindowGone(x, 20000));
        EXPECT_TRUE(session.program().waitUntil(
            [&] {
                return session.program().output().contains(
                    "Server is shutting down (code: DisconnectReason::ServerShutdown");
            },
            20000))
            << session.output();
        dismissEnded(x, session);
    }

    // A second tablet opens a room and then stops its pings: the session ends on the ping
    // time-out, at the first check past 20 s.
    TabletStandIn silent(session, QStringLiteral("tablet-two"), 2000);
    ASSERT_TRUE(silent.waitFor("room ")) << silent.output();
    auto window = accept(x, session, "road-screenshare-request.png");
    ASSERT_TRUE(window) << silent.output() << session.output();
    ASSERT_TRUE(silent.waitFor("streaming")) << silent.output();
    silent.command("stop-pings");
    EXPECT_TRUE(shareWindowGone(x, 45000));
    EXPECT_TRUE(session.program().waitUntil(
        [&] {
            return session.program().output().contains(
                "Ping timeout (code: DisconnectReason::PingTimeout");
        },
        10000))
        << session.output();
}

// Share after share, each tablet gone when it ends: the cloud's rooms of the account never
// run out, so the fifth share in a row shows like the first, well within the time that a
// room left behind would take to expire. Once the last tablet is gone, the person who asks
// to join is told that there is no share to join.
TEST(RoadScreenShare, ShareAfterShareShowsAndAJoinWithoutAShareSaysSo)
{
    windowtest::XInput x;
    ASSERT_TRUE(x.isReady());
    qztest::TempDir home;
    RoadSession session(x, home.path());
    ASSERT_TRUE(startSignedIn(session));

    for (int share = 1; share <= 5; ++share) {
        SCOPED_TRACE(share);
        TabletStandIn tablet(session, QStringLiteral("tablet-%1").arg(share), 2000);
        ASSERT_TRUE(tablet.waitFor("room ")) << tablet.output() << session.output();
        auto window = accept(x, session, "road-screenshare-request.png");
        ASSERT_TRUE(window) << tablet.output() << session.output();
        ASSERT_TRUE(tablet.waitFor("streaming")) << tablet.output();
        expectShareLook(*window, "road-screenshare-picture.png", 20000);
        tablet.command("shutdown");
        ASSERT_TRUE(shareWindowGone(x, 20000));
        dismissEnded(x, session);
    }

    x.click(session.onScreen(kRoadHelpMenu));
    expectShareLook(session.window, "road-screenshare-help-menu.png", 10000);
    x.click(session.onScreen(kRoadJoinItem));
    expectShareLook(session.window, "road-screenshare-none.png", 20000);
}

} // namespace
