// What a person sees of sync in the program that tools/run started: the line at the foot of
// the library's sidebar while a run goes on and after one failed, and the sync check of the
// settings with what it found. The local cloud's faults hold a run up and make one fail; one
// test goes through each state of the line in a table, the cloud slow, faulted and stopped.
// The windows are committed pictures (checked by eye; QZ_UPDATE_REFERENCES=1 rewrites them).

#include "road-sync-pictures.h"
#include "road-sync.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace windowtest;

// In the settings dialog, as the committed pictures show it.
constexpr QPoint kCheckSyncButton {515, 329};
constexpr QPoint kSettingsCloseButton {863, 797};

size_t statuses(RoadSession &session, const std::string &status)
{
    return linesLogged(session, "Got sync status: " + status);
}

bool waitForStatuses(RoadSession &session, const std::string &status, size_t count,
                     int timeoutMs = 60000)
{
    return windowtest::waitFor([&] { return statuses(session, status) >= count; }, timeoutMs);
}

// A run's last status, whatever it is, told after the log's first `from` bytes.
bool waitForFinalStatus(RoadSession &session, size_t from, int timeoutMs = 60000)
{
    return windowtest::waitFor(
        [&] { return finalStatusAfter(session.output(), from) != std::string::npos; }, timeoutMs);
}

// The sidebar's foot, where the line on sync is: too small a share of the window to tell by
// the whole picture, so it is compared on its own as well.
const QRect kSidebarFoot(0, 775, 175, 100);

void expectLook(RoadSession &session, const char *name, int timeoutMs = 20000)
{
    const auto shown = session.compareWhenSettled(QLatin1String(name), timeoutMs);
    EXPECT_LT(shown.share, 0.01) << name << ": " << shown.describe();
    const QImage reference = roadReference(name);
    EXPECT_LT(differingShare(shown.shown.copy(kSidebarFoot), reference.copy(kSidebarFoot)), 0.01)
        << name << ": the sidebar's foot, " << shown.describe();
}

// The settings dialog, from the account menu; false when the menu did not open.
bool openSettings(XInput &x, RoadSession &session)
{
    if (clickAndSettle(x, session.window, kRoadAccountMenu).isNull())
        return false;
    x.click(session.onScreen(kRoadSettingsItem));
    return true;
}

TEST_F(RoadSync, TheSidebarShowsARunAndAFailureAndTheSettingsCheckSyncAgain)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession session(x, firstHome.path(), shared);
    ASSERT_TRUE(startWithLateRetries(session)) << session.output();

    // A run held up by its first upload: the sidebar says that it syncs, with its counts.
    ASSERT_TRUE(
        setFault({{"kind", "delay"}, {"path", "/sync/v3/files/"}, {"milliseconds", 12000}}));
    const size_t runs = statuses(session, "Syncing");
    ASSERT_FALSE(session.createNotebook(QStringLiteral("Held up")).isEmpty());
    ASSERT_TRUE(waitForStatuses(session, "Syncing", runs + 1, 20000)) << session.output();
    expectLook(session, "road-sync-running.png", 10000);
    // Once it has ended, the line goes.
    size_t from = session.output().size();
    ASSERT_TRUE(waitForFinalStatus(session, from)) << session.output();
    EXPECT_EQ(session.output().find("Got sync status: Success", from) != std::string::npos, true)
        << session.output();
    expectLook(session, "road-sync-synced.png");

    // The next run fails at its first request. The settings show how the last run went, and
    // their check asks for a run and tells why it failed; the sidebar keeps saying so once
    // the settings are closed and the message at the window's foot has gone.
    ASSERT_TRUE(setFault({{"kind", "status"}, {"path", "/sync/v4/root"}, {"status", 501}}));
    EXPECT_TRUE(openSettings(x, session)) << "no menu";
    expectLook(session, "road-sync-settings.png");
    from = session.output().size();
    x.click(session.onScreen(kCheckSyncButton));
    ASSERT_TRUE(waitForFinalStatus(session, from)) << session.output();
    EXPECT_EQ(session.output().find("Got sync status: Success", from), std::string::npos);
    // The failure's message at the window's foot (10 s) goes before the pictures.
    EXPECT_TRUE(windowtest::waitFor(
        [&] { return qGray(grabWindow(session.window).pixel(kRoadNotificationBar)) < 128; }, 5000));
    EXPECT_TRUE(session.waitUntilNotificationGone(15000));
    expectLook(session, "road-sync-check-failed.png");
    x.click(session.onScreen(kSettingsCloseButton));
    expectLook(session, "road-sync-failed.png");

    // With the fault spent, a check passes, and the sidebar's line goes.
    EXPECT_TRUE(openSettings(x, session)) << "no menu";
    expectLook(session, "road-sync-check-failed.png");
    from = session.output().size();
    x.click(session.onScreen(kCheckSyncButton));
    ASSERT_TRUE(waitForFinalStatus(session, from)) << session.output();
    expectLook(session, "road-sync-check-passed.png");
    x.click(session.onScreen(kSettingsCloseButton));
    expectLook(session, "road-sync-synced.png");
    EXPECT_EQ(session.quit(), 0) << session.output();
}

// Where the log first tells a run's failure after its first `from` bytes, npos if nowhere yet.
size_t failureAfter(const std::string &output, size_t from)
{
    for (size_t at = finalStatusAfter(output, from); at != std::string::npos;
         at = finalStatusAfter(output, at + 1)) {
        if (output.compare(at, 24, "Got sync status: Success") != 0)
            return at;
    }
    return std::string::npos;
}

// The last status the log tells is a run's last.
bool syncEnded(const std::string &output)
{
    const size_t last = output.rfind("Got sync status: ");
    return last != std::string::npos && finalStatusAfter(output, last) == last;
}

class RoadSyncLine : public RoadSync
{
protected:
    // A notebook made with the header's button, once a run after it has failed.
    bool failToUpload(RoadSession &session, const char *name)
    {
        const size_t from = session.output().size();
        if (session.createNotebook(QLatin1String(name)).isEmpty())
            return false;
        const bool failed = windowtest::waitFor(
            [&] { return failureAfter(session.output(), from) != std::string::npos; }, 60000);
        EXPECT_TRUE(failed) << "no run failed after " << name << "\n"
                            << session.output().substr(from);
        return failed;
    }

    bool clearFaults() { return setFault({{"kind", "clear"}}); }
};

// Each state of sync as the line at the sidebar's foot says it, with what the window says
// besides (the message at its foot, a document's cell, the sync check), on the program that
// tools/run started, with the local cloud well, faulted, slow and stopped. The rows run one
// after another on one program, each bringing its state about from where the one before left.
TEST_F(RoadSyncLine, TheSidebarLineSaysEachStateOfSync)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession session(x, firstHome.path(), shared);
    // The engine's lines tell when a document's transfers have ended.
    session.setEnvironment(
        QStringLiteral("QT_LOGGING_RULES"),
        QStringLiteral("qz.network.document.sync.debug=true\nqz.synchronizer.debug=true"));
    // Each failed state is looked at before the program tries the run again by itself.
    session.setEnvironment(QStringLiteral("SYNC_RETRY_FIRST_MS"), QStringLiteral("600000"));
    ASSERT_TRUE(session.start() && session.pair());
    ASSERT_TRUE(waitForStatuses(session, "Success", 1)) << session.output();

    // Faults that every run meets while the row looks, so that no run after the one that
    // failed puts the line right before the pictures are taken.
    constexpr int kEveryRun = 50;

    struct Row
    {
        const char *name;
        // Brings the state about; false when it could not.
        std::function<bool()> bringAbout;
        // The committed pictures of the line, of the message at the window's foot and of the
        // first cell's foot; null where the row does not look.
        const char *line;
        const char *message;
        const char *cell;
        // What the pictures say, for the reader of a failure.
        const char *says;
    };
    const std::vector<Row> rows = {
        {"idle", [] { return true; }, "road-sync-line-idle.png", nullptr, nullptr,
         "nothing while sync is idle and well"},
        // The cloud throttles the program, which then sends one request at a time, and is
        // slow over the describing file of each of three new notebooks: the line counts
        // each notebook once it is up, while the files of the others still wait, not all
        // of them at the run's end.
        {"a slow cloud, the documents counted as they go up",
         [&] {
             // A library the cloud already holds: the first upload of a new account's library
             // counts its documents only as the run ends. A run that began before the notebook
             // was whole passes it by and ends without it: wait for the notebook's own
             // transfer and the end of its run, so that the run below counts only the three.
             const size_t before = session.output().size();
             const QString zero = session.createNotebook(QStringLiteral("Zero"));
             const std::string zeroUp
                 = "finished tracking transfer progress for entry=" + zero.toStdString();
             size_t zeroAt = std::string::npos;
             if (zero.isEmpty()
                 || !windowtest::waitFor(
                     [&] {
                         zeroAt = session.output().find(zeroUp, before);
                         return zeroAt != std::string::npos
                             && linesLogged(session, "Got sync status: Success", zeroAt) > 0;
                     },
                     60000))
                 return false;
             // A run held at its first request meets the throttle; the three notebooks made
             // meanwhile go up after it, in one round or two.
             if (!setFault({{"kind", "ratelimit"}, {"path", "/sync/v3/files/"}, {"seconds", 1}})
                 || !setFault(
                     {{"kind", "delay"}, {"path", "/sync/v4/root"}, {"milliseconds", 15000}}))
                 return false;
             const size_t from = session.output().size();
             std::vector<std::string> up;
             // The three may go up in one batch, side by side: the third's describing file
             // is held longer, so that the count shows two of them up for a while, and the
             // line keeps saying so while it goes on. The first may go up alone, in the run
             // held at its start: its file is held briefly, so that it is done there. One
             // held for long would be left to a later batch while the other two wait to be
             // published, and that batch could take it up last, just after the second, with
             // no time between to show two of three.
             const std::pair<const char *, int> notebooks[]
                 = {{"One", 2000}, {"Two", 8000}, {"Three", 20000}};
             for (const auto &[name, delay] : notebooks) {
                 const QString id = session.createNotebook(QLatin1String(name));
                 QFile metadata(session.root() + u'/' + id + QStringLiteral(".metadata"));
                 if (id.isEmpty() || !metadata.open(QIODevice::ReadOnly))
                     return false;
                 const QByteArray blob
                     = QCryptographicHash::hash(metadata.readAll(), QCryptographicHash::Sha256)
                           .toHex();
                 if (!setFault({{"kind", "delay"},
                                {"path", QStringLiteral("/sync/v3/files/") + QLatin1String(blob)},
                                {"milliseconds", delay}}))
                     return false;
                 up.push_back("finished tracking transfer progress for entry=" + id.toStdString());
             }
             // Two of them are up; the third waits for its describing file.
             return windowtest::waitFor(
                 [&] {
                     size_t count = 0;
                     for (const std::string &line : up)
                         count += linesLogged(session, line, from);
                     return count >= 2;
                 },
                 90000);
         },
         "road-sync-line-counting.png", nullptr, nullptr,
         "Syncing (2 of 3): the engine still goes one request at a time, but the cloud no "
         "longer holds it back"},
        {"a failed run, with why",
         [&] {
             // The slow run before ends behind its held uploads and root: on a loaded
             // machine, minutes after they were asked for.
             return windowtest::waitFor([&] { return syncEnded(session.output()); }, 300000)
                 && setFault({{"kind", "status"},
                              {"path", "/sync/v4/root"},
                              {"status", 501},
                              {"count", kEveryRun}})
                 && failToUpload(session, "Refused");
         },
         "road-sync-line-failed.png", "road-sync-message-failed.png", nullptr,
         "There was an issue with your last sync / Unable to sync. Try restarting if the "
         "problem persists"},
        {"a faulted reply, with why",
         [&] {
             return session.waitUntilNotificationGone(20000) && clearFaults()
                 && setFault(
                        {{"kind", "checksum"}, {"path", "/sync/v4/root"}, {"count", kEveryRun}})
                 && failToUpload(session, "Garbled");
         },
         "road-sync-line-failed.png", "road-sync-message-failed.png", nullptr,
         "the same: the cloud's answer could not be used"},
        // A document half up when the cloud goes: the run fails, and the document no
        // longer shows a transfer that has stopped.
        {"the document's progress cleared after the run failed",
         [&] {
             if (!session.waitUntilNotificationGone(20000) || !clearFaults())
                 return false;
             // The next run takes up the notebooks the failed ones left; it ends before the
             // cloud slows down, so that the one cut off is alone in its run.
             const size_t caughtUp = session.output().size();
             if (session.createNotebook(QStringLiteral("Caught up")).isEmpty()
                 || !windowtest::waitFor(
                     [&] { return linesLogged(session, "Got sync status: Success", caughtUp) > 0; },
                     60000)
                 || !setFault(
                     {{"kind", "delay"}, {"path", "/sync/v3/files/"}, {"milliseconds", 25000}}))
                 return false;
             const size_t from = session.output().size();
             if (session.createNotebook(QStringLiteral("Cut off")).isEmpty())
                 return false;
             const QImage settled = roadReference("road-sync-cell-cut-off.png");
             // Its arrow and bar, once its other file is up.
             if (!windowtest::waitFor(
                     [&] {
                         return differingPixels(grabWindow(session.window).copy(kFirstCellFoot),
                                                settled)
                             > 40;
                     },
                     20000))
                 return false;
             return cloud.stop()
                 && windowtest::waitFor(
                        [&] { return failureAfter(session.output(), from) != std::string::npos; },
                        60000);
         },
         "road-sync-line-unreachable.png", nullptr, "road-sync-cell-cut-off.png",
         "There was an issue with your last sync / No cloud connection; the cell without arrow "
         "or bar"},
        {"the cloud unreachable, with why",
         [&] {
             return session.waitUntilNotificationGone(20000) && failToUpload(session, "Offline");
         },
         "road-sync-line-unreachable.png", nullptr, nullptr,
         "There was an issue with your last sync / No cloud connection"},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.bringAbout()) << session.output();
        EXPECT_TRUE(showsPart(session, kLine, row.line)) << row.says << "\n" << session.output();
        if (row.message) {
            EXPECT_TRUE(showsPart(session, kMessage, row.message)) << row.says;
        } else {
            EXPECT_TRUE(session.waitUntilNotificationGone(1000)) << "a message with " << row.says;
        }
        if (row.cell) {
            EXPECT_TRUE(showsPart(session, kFirstCellFoot, row.cell)) << row.says;
        }
    }

    // The check in the settings, with the cloud still gone, words the transport's error as a
    // sentence of its own.
    ASSERT_TRUE(openSettings(x, session));
    EXPECT_FALSE(waitForSteady(session.window).isNull());
    x.click(session.onScreen(kCheckSyncButton));
    EXPECT_TRUE(showsPart(session, kCheckStatus, "road-sync-check-unreachable.png"))
        << "Unable to connect to the Internet. Check your network settings and try again. "
           "(\"Unspecified network error\")";
    x.click(session.onScreen(kSettingsCloseButton));
    EXPECT_EQ(session.quit(), 0) << session.output();
}

// A cloud that has no room, through the program that tools/run started: while the run waits
// to send again, the sidebar's line and the sync check in the settings both say that the
// cloud has no room and that sync tries again by itself; once the run has failed, both say so
// with when the next run comes, and neither asks for a restart.
TEST_F(RoadSyncLine, TheWindowSaysThatTheCloudHasNoRoomAndWhenSyncTriesAgain)
{
    ASSERT_TRUE(x.isReady()) << "no X test extension";
    ASSERT_TRUE(startCloud());
    RoadSession session(x, firstHome.path(), shared);
    ASSERT_TRUE(startWithLateRetries(session)) << session.output();

    // Every upload is refused as a cloud without room refuses it, asking for another try in
    // ten seconds; the request layer sends each again four times before the run gives up.
    ASSERT_TRUE(setFault({{"kind", "status"},
                          {"path", "/sync/v3/files/"},
                          {"status", 507},
                          {"error", "storage/full"},
                          {"seconds", 10},
                          {"count", 200}}));
    const size_t from = session.output().size();
    ASSERT_FALSE(session.createNotebook(QStringLiteral("No room")).isEmpty());
    EXPECT_TRUE(showsPart(session, kLine, "road-sync-line-cloud-full-waiting.png", 30000))
        << "Syncing / The cloud has no room to store your documents. Sync tries again by "
           "itself within a minute.\n"
        << session.output().substr(from);
    ASSERT_TRUE(openSettings(x, session));
    EXPECT_TRUE(showsPart(session, kCheckStatus, "road-sync-check-cloud-full-waiting.png"))
        << "the same words under the sync check";
    x.click(session.onScreen(kSettingsCloseButton));

    ASSERT_TRUE(windowtest::waitFor(
        [&] { return failureAfter(session.output(), from) != std::string::npos; }, 120000))
        << session.output().substr(from);
    EXPECT_NE(session.output().find("Got sync status: CloudFull", from), std::string::npos)
        << session.output().substr(from);
    EXPECT_TRUE(showsPart(session, kLine, "road-sync-line-cloud-full.png"))
        << "There was an issue with your last sync / The cloud has no room to store your "
           "documents. Sync tries again by itself within 10 minutes.";
    EXPECT_TRUE(showsPart(session, kMessage, "road-sync-message-cloud-full.png"))
        << "the same reason at the window's foot";
    EXPECT_TRUE(session.waitUntilNotificationGone(20000));
    ASSERT_TRUE(openSettings(x, session));
    EXPECT_TRUE(showsPart(session, kCheckStatus, "road-sync-check-cloud-full.png"))
        << "the same words under the sync check";
    x.click(session.onScreen(kSettingsCloseButton));
    EXPECT_EQ(session.quit(), 0) << session.output();
}

} // namespace
