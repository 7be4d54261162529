// Screen share as a person meets it: tools/run starts the local cloud and the program, the
// person signs in, and the tablet's stand-in program, paired with the same account, opens a
// room. The window asks; the person accepts with the mouse; the tablet's picture shows in a
// window of its own, follows the tablet's changes and rotation, and goes when the tablet
// stops or falls silent. The pictures are committed references checked by eye
// (QZ_UPDATE_REFERENCES=1 rewrites them).

#include "testsupport/fixtures.h"
#include "testsupport/helper-process.h"

#include "localcloud/testing/pairing.h"
#include "localcloud/testing/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <vector>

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

// How long a session waits for the tablet's next ping, as the log names it.
constexpr qint64 kPingLimitMs = 20000;

// The peers' candidates stay on this machine (the name the WebRTC layer reads).
constexpr char kLoopbackOnlyVariable[] = "QZ_WEBRTC_LOCAL_ADDRESSES";

// The tablet's stand-in, driven through its standard input, read through its output.
class TabletStandIn
{
public:
    // Paired with the account of the cloud that the session's tools/run started.
    TabletStandIn(RoadSession &session, const QString &deviceId, int pingIntervalMs)
        : TabletStandIn(session.program().pageAddress(), session.program().cloudDataFolder(),
                        deviceId, pingIntervalMs)
    { }
    TabletStandIn(const QUrl &cloud, const QString &cloudDataFolder, const QString &deviceId,
                  int pingIntervalMs)
    {
        QProcess code;
        qztest::tieToTest(code);
        code.start(QStringLiteral(QZ_BUILD_DIR "/localcloud/localcloud"),
                   {QStringLiteral("code"), QStringLiteral("--data"), cloudDataFolder});
        code.waitForFinished(30000);
        const QString oneTimeCode = QString::fromLatin1(code.readAllStandardOutput()).trimmed();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        qztest::tieToTest(m_process);
        m_process.start(
            QStringLiteral(QZ_TABLET_PROGRAM),
            {QStringLiteral("--cloud"), cloud.toString(QUrl::RemovePath | QUrl::RemoveQuery),
             QStringLiteral("--ca"), cloudDataFolder + QStringLiteral("/ca.pem"),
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

    // True once the stand-in printed `count` lines starting with `start`.
    bool waitFor(const QString &start, int timeoutMs = 30000, int count = 1)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            m_output += QString::fromUtf8(m_process.readAll());
            int found = 0;
            for (const QString &line : m_output.split(u'\n'))
                found += line.startsWith(start) ? 1 : 0;
            if (found >= count)
                return true;
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(50);
        }
    }
    void command(const QByteArray &line) { m_process.write(line + '\n'); }
    // The room it opened, once it said so.
    QString roomId() const
    {
        for (const QString &line : m_output.split(u'\n')) {
            if (line.startsWith(u"room "))
                return line.mid(5).trimmed();
        }
        return {};
    }
    // As the tablet's battery or a crash ends it: no word to anyone.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
    std::string output() const { return m_output.toStdString(); }

private:
    QProcess m_process;
    QString m_output;
};

// A screen-share window other than those given, once it shows.
std::optional<windowtest::ShownWindow> shareWindow(windowtest::XInput &x, int timeoutMs,
                                                   const std::vector<unsigned long> &known = {})
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (const windowtest::XWindowInfo &info : x.topLevelWindows()) {
            if (info.title == u"Screen Share" && info.geometry.width() > 100
                && std::find(known.begin(), known.end(), info.id) == known.end())
                return windowtest::ShownWindow {info.geometry.size(), info.geometry.topLeft(),
                                                info.id};
        }
        QTest::qWait(100);
    }
    return std::nullopt;
}

bool shareWindowGone(windowtest::XInput &x, int timeoutMs)
{
    return windowtest::waitFor(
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

// Accepts the tablet's request in the main window; the shared screen's window then (one
// that is not among those known).
std::optional<windowtest::ShownWindow> accept(windowtest::XInput &x, RoadSession &session,
                                              const char *requestReference,
                                              const std::vector<unsigned long> &known = {})
{
    expectShareLook(session.window, requestReference, 30000);
    x.click(session.onScreen(kAcceptButton));
    return shareWindow(x, 30000, known);
}

// The tablet's room found, its request accepted and its screen streamed to a window of its
// own (one that is not among those known); none, with what went wrong, otherwise.
std::optional<windowtest::ShownWindow> acceptStreaming(windowtest::XInput &x, RoadSession &session,
                                                       TabletStandIn &tablet,
                                                       const std::vector<unsigned long> &known = {})
{
    const int streams = int(QString::fromStdString(tablet.output()).count(u"\nstreaming"));
    if (!tablet.waitFor("room ")) {
        ADD_FAILURE() << "no room\n" << tablet.output() << session.output();
        return std::nullopt;
    }
    auto window = accept(x, session, "road-screenshare-request.png", known);
    if (!window || !tablet.waitFor("streaming", 30000, streams + 1)) {
        ADD_FAILURE() << "no stream\n" << tablet.output() << session.output();
        return std::nullopt;
    }
    return window;
}

// True once the program logged a line holding the text.
bool waitLogged(RoadSession &session, const char *text, int timeoutMs)
{
    const bool logged = session.program().waitUntil(
        [&] { return session.program().output().contains(QLatin1String(text)); }, timeoutMs);
    if (!logged)
        ADD_FAILURE() << "not logged: " << text << "\n" << session.output();
    return logged;
}

// Starts the program and signs in, with the program's ICE candidates kept on this machine.
bool startSignedIn(RoadSession &session)
{
    session.setEnvironment(kLoopbackOnlyVariable, QStringLiteral("127.0.0.1"));
    return session.start() && session.pair();
}

// The main window tells that the session ended (road-screenshare-ended.png), or that it ended
// because the tablet stopped answering (road-screenshare-silent.png); the person closes the
// notice.
void dismissEnded(windowtest::XInput &x, RoadSession &session,
                  const char *reference = "road-screenshare-ended.png")
{
    expectShareLook(session.window, reference, 10000);
    x.click(session.onScreen(kEndedOkButton));
}

// GStreamer's WebRTC stack is no part of a start, nor of a signed-in program that waits for a
// share: the program loads it from its module, beside it, for the first share's peer
// connection.
TEST(CorvantineModules, TheWebRtcStackIsLoadedWithTheFirstShare)
{
    windowtest::XInput x;
    ASSERT_TRUE(x.isReady());
    qztest::TempDir home;
    RoadSession session(x, home.path());
    ASSERT_TRUE(startSignedIn(session));
    const qint64 program = session.program().programId();
    ASSERT_GT(program, 0);
    const char *const stack[] = {"qz_webrtc_gst.so", "libgstreamer-1.0.so", "libgstwebrtc-1.0.so"};
    for (const char *library : stack)
        EXPECT_FALSE(windowtest::mapsFile(program, library)) << library;

    TabletStandIn tablet(session, QStringLiteral("tablet-one"), 2000);
    ASSERT_TRUE(acceptStreaming(x, session, tablet));
    for (const char *library : stack)
        EXPECT_TRUE(windowtest::mapsFile(program, library)) << library;
}

// A local cloud of the test's own, which several homes share and the test can ask.
struct TestCloud
{
    bool start()
    {
        localcloud::testing::ServerOptions options;
        options.dataFolder = home.path() + QStringLiteral("/localcloud");
        if (!server.start(options)) {
            ADD_FAILURE() << server.errorString().toStdString();
            return false;
        }
        return true;
    }
    windowtest::SharedCloud shared() const { return {server.port(), server.dataFolder()}; }
    TabletStandIn tablet(const QString &deviceId)
    {
        return TabletStandIn(server.url(), server.dataFolder(), deviceId, 2000);
    }
    // Whether the cloud still holds the room, as a device of the account asks it.
    bool holdsRoom(const QString &roomId)
    {
        if (!https) {
            https = std::make_unique<localcloud::testing::HttpsClient>(server.url(),
                                                                       server.sslConfiguration());
            observer = localcloud::testing::pairDevice(server, *https, QStringLiteral("observer"));
        }
        return https
                   ->get(QStringLiteral("/screenshare/v1/rooms/") + roomId,
                         localcloud::testing::HttpsClient::bearer(observer.userToken))
                   .status
            != 404;
    }

    qztest::TempDir home;
    localcloud::testing::Server server;
    std::unique_ptr<localcloud::testing::HttpsClient> https;
    localcloud::testing::PairedDevice observer;
};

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
        auto window = acceptStreaming(x, session, tablet);
        ASSERT_TRUE(window);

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
    // time-out, 20 s after the last ping.
    TabletStandIn silent(session, QStringLiteral("tablet-two"), 2000);
    auto window = acceptStreaming(x, session, silent);
    ASSERT_TRUE(window);
    silent.command("stop-pings");
    EXPECT_TRUE(shareWindowGone(x, 45000));
    EXPECT_TRUE(session.program().waitUntil(
        [&] {
            return session.program().output().contains(
                "Ping timeout (code: DisconnectReason::PingTimeout");
        },
        10000))
        << session.output();
    // Not the words of a share that the tablet ended.
    dismissEnded(x, session, "road-screenshare-silent.png");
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
        auto window = acceptStreaming(x, session, tablet);
        ASSERT_TRUE(window);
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

// The person who closes the share's window ended the share and is told nothing more; a
// tablet that is killed leaves its last picture up until the ping limit that the log names
// runs out, and then the person is told that the tablet stopped answering. Its last ping comes a
// while into the session, as pings do: checks at the session's fixed intervals would come upon the
// limit only an interval later.
TEST(RoadScreenShare, ClosingTheWindowEndsTheShareQuietlyAndAKilledTabletsShareEndsOnTime)
{
    qputenv("QZ_PROGRAM_LOG_RULES", "qz.screenshare.client.debug=true");
    windowtest::XInput x;
    ASSERT_TRUE(x.isReady());
    qztest::TempDir home;
    RoadSession session(x, home.path());
    ASSERT_TRUE(startSignedIn(session));

    {
        TabletStandIn tablet(session, QStringLiteral("tablet-one"), 2000);
        auto window = acceptStreaming(x, session, tablet);
        ASSERT_TRUE(window);
        expectShareLook(*window, "road-screenshare-picture.png", 20000);

        x.requestClose(window->id);
        EXPECT_TRUE(shareWindowGone(x, 20000));
        // The session ended as the person asked, not as a failing channel; the channel's end
        // has been handed to the window by the time this is logged.
        EXPECT_TRUE(waitLogged(session, "WebRTC channel closed but client already stopped", 20000));
        EXPECT_FALSE(session.program().output().contains("DisconnectReason::WebRtcFailure"))
            << session.output();
        const auto library = session.compareWhenSettled(QStringLiteral("main-window.png"));
        EXPECT_LT(library.share, 0.01) << library.describe();
    }

    // Pings only when told: the stand-in's own would come every ten minutes.
    TabletStandIn killed(session, QStringLiteral("tablet-two"), 600000);
    auto window = acceptStreaming(x, session, killed);
    ASSERT_TRUE(window);
    expectShareLook(*window, "road-screenshare-picture.png", 20000);
    // Not a wait for anything: the last ping comes a few seconds after the share began, off
    // the intervals at which a fixed check would meet the limit.
    QTest::qWait(3000);
    killed.command("ping");
    ASSERT_TRUE(killed.waitFor("sent ping")) << killed.output();
    QElapsedTimer sinceKill;
    sinceKill.start();
    killed.kill();
    EXPECT_TRUE(shareWindowGone(x, 60000));
    EXPECT_LT(sinceKill.elapsed(), kPingLimitMs + 4500);
    EXPECT_TRUE(waitLogged(session, "Ping timeout (code: DisconnectReason::PingTimeout", 10000));
    dismissEnded(x, session, "road-screenshare-silent.png");
}

// The tablet asks, and quits before the person answers: its room went with it, and so does
// its request, which used to wait for an Accept that could only say that there is no share.
TEST(RoadScreenShare, ARequestWhoseTabletQuitLeavesTheWindow)
{
    windowtest::XInput x;
    ASSERT_TRUE(x.isReady());
    TestCloud cloud;
    ASSERT_TRUE(cloud.start());
    qztest::TempDir home;
    RoadSession session(x, home.path(), cloud.shared());
    ASSERT_TRUE(startSignedIn(session));
    const QImage unasked = windowtest::waitForSteady(session.window, 1000);
    ASSERT_FALSE(unasked.isNull());
    QString roomId;
    {
        TabletStandIn tablet = cloud.tablet(QStringLiteral("tablet-one"));
        ASSERT_TRUE(tablet.waitFor("room ")) << tablet.output() << session.output();
        roomId = tablet.roomId();
        expectShareLook(session.window, "road-screenshare-request.png", 30000);
    }
    ASSERT_TRUE(windowtest::waitFor([&] { return !cloud.holdsRoom(roomId); }, 30000));
    // The window as it was before the tablet asked, whatever the library shows.
    const QImage shown = windowtest::waitForLook(session.window, unasked, 30000);
    const QString shownPath
        = QDir(QCoreApplication::applicationDirPath()).filePath("corvantine-road-withdrawn.png");
    shown.save(shownPath);
    EXPECT_LT(windowtest::differingShare(shown, unasked), 0.01) << shownPath.toStdString();
    EXPECT_FALSE(shareWindow(x, 1000));
}

// Two desktops of the account answer the same tablet, one after the other: each shows the
// tablet's screen and follows its changes.
TEST(RoadScreenShare, EachDesktopOfTheAccountThatAcceptsShowsTheTabletsScreen)
{
    windowtest::XInput x;
    ASSERT_TRUE(x.isReady());
    TestCloud cloud;
    ASSERT_TRUE(cloud.start());
    qztest::TempDir firstHome;
    qztest::TempDir secondHome;
    RoadSession first(x, firstHome.path(), cloud.shared());
    ASSERT_TRUE(startSignedIn(first));
    RoadSession second(x, secondHome.path(), cloud.shared());
    ASSERT_TRUE(startSignedIn(second));

    TabletStandIn tablet = cloud.tablet(QStringLiteral("tablet-one"));
    // The second program's window lies over the first one's.
    auto secondWindow = acceptStreaming(x, second, tablet);
    ASSERT_TRUE(secondWindow);
    expectShareLook(*secondWindow, "road-screenshare-picture.png", 20000);

    x.raise(first.window.id);
    auto firstWindow = acceptStreaming(x, first, tablet, {secondWindow->id});
    ASSERT_TRUE(firstWindow);
    expectShareLook(*firstWindow, "road-screenshare-picture.png", 20000);

    tablet.command("change");
    expectShareLook(*firstWindow, "road-screenshare-changed.png", 20000);
    x.raise(secondWindow->id);
    expectShareLook(*secondWindow, "road-screenshare-changed.png", 20000);
}

} // namespace
