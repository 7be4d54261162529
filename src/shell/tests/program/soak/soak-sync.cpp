// A soak of sync between two homes of the program on one machine, each started as tools/run
// starts it, against one local cloud started by the soak: edits chosen at random from a seed
// (strokes, typed text, new notebooks, renames, moves into a folder, tags, trashing, PDF
// imports) made in the windows with the X server's mouse and keyboard, some while the cloud
// is stopped; the programs and the cloud killed with SIGKILL at random moments and started
// again; and after every settle the two libraries compared file by file and searched for
// every acknowledged edit. tools/soak-sync builds and runs it on a private X server; CTest
// never does.

#include "soak-library.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegularExpression>

#include "testsupport/throttling-proxy.h"

#include <array>
#include <cstdio>
#include <map>

// Last: they bring Xlib's macros.
#include "road-steps.h"

namespace soak {
namespace {

// A home is settled once its last run ended well, nothing about sync was logged for this
// long and its push socket is connected: a sync that the other's run makes the cloud push
// has begun by then.
constexpr qint64 kQuietMs = 8000;
// Looked at only after a full round over both homes, so a settle may take somewhat longer. The
// first restart of everything comes before the count begins; later restarts are within it.
constexpr int kSettleWithinMs = 180000;

struct Options
{
    // main() overwrites this default: without the environment variable it gets 0 and refuses to
    // run.
    int minutes = 3;
    // Fixes the sequence of random numbers. Which number serves which choice also depends on
    // timing, for instance on whether a home runs at that moment.
    quint64 seed = 0;
    // The run's folder, which holds both homes, the cloud's data, the logs, the pictures and
    // harness.log.
    QString out;
    // A's clock this many minutes ahead of the machine's (libfaketime); 0: the machine's.
    int clockAheadMinutes = 0;
    QString faketimeLibrary;
    // B's link to the cloud passes this many bytes a second each way, with the large buffer
    // of a proxy that scans uploads; 0: a direct link.
    qint64 slowLinkBytesPerSecond = 0;
};

// Failed checks of the road harness (a step that did not go as expected) are counted and
// kept in the run's folder instead of printed with the programs' whole logs.
class HarnessChecks : public testing::EmptyTestEventListener
{
public:
    // googletest reports a failed check to its listeners even when no test is running, which is
    // how the harness's checks get here from a plain main().
    explicit HarnessChecks(QString path) : m_path(std::move(path)) { }
    void OnTestPartResult(const testing::TestPartResult &result) override
    {
        if (!result.failed())
            return;
        const QString message = QString::fromUtf8(result.message());
        // The console gets the first line, at most 200 characters; the file gets the whole
        // message.
        m_failures.append(message.section(QLatin1Char('\n'), 0, 0).left(200));
        QFile file(m_path);
        // Opened and closed for each failure, so that the details are in the file even if the soak
        // itself is stopped.
        if (file.open(QIODevice::Append))
            file.write(QStringLiteral("%1:%2\n%3\n\n")
                           .arg(QString::fromUtf8(result.file_name() ? result.file_name() : ""))
                           .arg(result.line_number())
                           .arg(message)
                           .toUtf8());
    }
    // Leaves the list empty, so that each failure is told once.
    QStringList takeFailures() { return std::exchange(m_failures, {}); }

private:
    QString m_path;
    QStringList m_failures;
};

// Runs the whole soak from one thread: set-up, a first comparison, random steps until the time is
// up, a last comparison and the report. Kills only note when the victim is due back; bringBack()
// starts it again later, from the next step or from settle(). Things found about the sync or the
// programs decide the exit code, while steps that the harness could not carry out are only listed.
class Soak
{
public:
    Soak(const Options &options, HarnessChecks &checks)
        : m_options(options),
          m_checks(checks),
          m_random(options.seed),
          m_editor(m_x, m_random, importablePdfs(), options.out + QStringLiteral("/shots"))
    {
        // Made before any home runs: each one writes its log there when it ends, and opening a
        // file does not create its folder.
        QDir().mkpath(logs());
        m_homes[0] = std::make_unique<Home>(
            m_x, QStringLiteral("A"), options.out + QStringLiteral("/A"), QPoint(0, 0), logs());
        m_homes[1] = std::make_unique<Home>(
            m_x, QStringLiteral("B"), options.out + QStringLiteral("/B"), QPoint(1300, 0), logs());
        if (options.clockAheadMinutes != 0) {
            m_homes[0]->setEnvironment(QStringLiteral("LD_PRELOAD"), options.faketimeLibrary);
            // A positive number needs its sign written, a negative one brings it along: 10 gives
            // "+10m" and -10 gives "-10m".
            m_homes[0]->setEnvironment(QStringLiteral("FAKETIME"),
                                       QStringLiteral("%1%2m")
                                           .arg(options.clockAheadMinutes > 0 ? "+" : "")
                                           .arg(options.clockAheadMinutes));
        }
        m_clock.start();
    }

    // Gives 2 when the soak could not be set up, otherwise what report() returns.
    int run()
    {
        say(QStringLiteral("seed %1, %2 minutes of edits, run folder %3")
                .arg(m_options.seed)
                .arg(m_options.minutes)
                .arg(m_options.out));
        if (m_options.clockAheadMinutes != 0)
            say(QStringLiteral("A's clock is %1 minutes ahead").arg(m_options.clockAheadMinutes));
        if (m_options.slowLinkBytesPerSecond > 0)
            say(QStringLiteral("B's link passes %1 bytes a second")
                    .arg(m_options.slowLinkBytesPerSecond));
        if (!m_x.isReady())
            return abort(QStringLiteral("no X test extension"));
        if (!setUp())
            return abort(QStringLiteral("the homes could not be set up"));
        // A baseline before any edit: what differs here comes from pairing or from the folder just
        // made. The settle also gives B time to receive that folder.
        compare(settle());
        // The clock has run since the constructor, so set-up and the first settle use up part of
        // the time: of 3 minutes, 140 s are left after 40 s of them. A step begun before the end
        // is finished.
        const qint64 end = qint64(m_options.minutes) * 60000;
        while (m_clock.elapsed() < end && !m_aborted)
            step();
        // Without an edit or a kill since the last comparison there is nothing new to compare.
        if (!m_aborted && m_changesSinceComparison > 0) {
            say(QStringLiteral("time is up: everything started again for the last comparison"));
            compare(settle());
        }
        return report();
    }

private:
    QString logs() const { return m_options.out + QStringLiteral("/logs"); }

    static QStringList importablePdfs()
    {
        // Paths that the harness can type, of files small enough to sync in moments.
        static const QRegularExpression typable(QStringLiteral("^[A-Za-z0-9/._ -]+$"));
        QStringList pdfs;
        QDirIterator walk(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.pdf")}, QDir::Files,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            if (typable.match(path).hasMatch() && QFileInfo(path).size() <= 8 * 1024 * 1024)
                pdfs.append(path);
        }
        // Directory order is not fixed; sorted, a position in the list means the same file on each
        // run with the same files.
        pdfs.sort();
        return pdfs;
    }

    void say(const QString &line)
    {
        // Minutes are not wrapped into hours and seconds take two digits: 125 s shows as 2:05.
        const qint64 seconds = m_clock.elapsed() / 1000;
        std::printf("[%lld:%02lld] %s\n", seconds / 60, seconds % 60, qPrintable(line));
        // Output into a pipe or file is buffered in blocks; flushed, the progress can be followed
        // while the soak runs.
        std::fflush(stdout);
        // Harness failures since the last line are printed under this one, so they belong to the
        // step that it tells of.
        for (const QString &failure : m_checks.takeFailures()) {
            m_harnessFailures.append(failure);
            std::printf("         harness: %s\n", qPrintable(failure));
        }
    }

    // Still prints the report, which also ends the homes and saves the logs, but drops its exit
    // code in favour of 2.
    int abort(const QString &why)
    {
        m_aborted = true;
        m_findings.append(QStringLiteral("the soak stopped: ") + why);
        say(QStringLiteral("stopping: ") + why);
        report();
        return 2;
    }

    // Gives 0 to bound - 1; the bound must not be 0. Each call uses up one random number, so an
    // added or removed call changes all later choices of a seed.
    quint64 below(quint64 bound) { return m_random() % bound; }

    SharedCloud shared() const
    {
        // A snapshot of the cloud as it is now, so it has to be taken anew for each start of a
        // home.
        return SharedCloud {m_cloud.port(), m_cloud.dataFolder(), m_cloud.isRunning()};
    }
    // What the home reaches the cloud through: B through its slow link, when it has one.
    SharedCloud sharedFor(const Home &home)
    {
        SharedCloud cloud = shared();
        if (&home != m_homes[1].get() || m_options.slowLinkBytesPerSecond <= 0)
            return cloud;
        // The proxy is kept while the cloud's port stays the same, so B finds it at the same port
        // after a restart, and is replaced only when it would forward to a port that the cloud has
        // left.
        if (!m_link || m_linkTarget != cloud.port) {
            m_link = std::make_unique<qztest::ThrottlingProxy>(
                quint16(cloud.port),
                qztest::ThrottlingProxy::Shape {m_options.slowLinkBytesPerSecond, 1500000});
            m_linkTarget = cloud.port;
        }
        // Only the port is swapped; the data folder and whether the cloud runs stay those of the
        // real cloud.
        cloud.port = m_link->port();
        return cloud;
    }

    bool startCloud()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            // The first successful start sets the options; after that the same server is
            // restarted. A failed first start leaves the flag unset, so the next attempt passes
            // the options again.
            const bool started = m_cloudStarted ? m_cloud.restart() : [&] {
                localcloud::testing::ServerOptions options;
                options.dataFolder = m_options.out + QStringLiteral("/cloud");
                return m_cloud.start(options);
            }();
            if (started) {
                m_cloudStarted = true;
                return true;
            }
            say(QStringLiteral("the cloud did not start: ") + m_cloud.errorString().left(300));
            QTest::qWait(2000);
        }
        return false;
    }

    bool startHome(Home &home)
    {
        const bool alone = !m_cloud.isRunning();
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (home.start(sharedFor(home))) {
                // Signed in from the first frame on: a wizard would mean a lost account.
                const QImage wizard = windowtest::roadReference("login-window.png");
                // Before pairing the wizard is what should show, so it is looked for only
                // afterwards. Less than one hundredth of the picture differing counts as the
                // wizard.
                if (m_paired
                    && windowtest::differingShare(grabWindow(home.session().window), wizard)
                        < 0.01) {
                    m_findings.append(
                        QStringLiteral("%1 started at the login wizard: its account was lost")
                            .arg(home.name()));
                    // Ends the soak although the start itself worked, which is why true is still
                    // returned below.
                    m_aborted = true;
                }
                say(QStringLiteral("%1 started%2")
                        .arg(home.name(),
                             alone ? QStringLiteral(" alone, the cloud being stopped")
                                   : QString()));
                return true;
            }
            // Each failed attempt is a finding, even if a later one succeeds, so the run then ends
            // with exit code 1.
            m_findings.append(
                QStringLiteral("%1 did not start (attempt %2)").arg(home.name()).arg(attempt + 1));
            say(QStringLiteral("%1 did not start").arg(home.name()));
            // Saves the failed run's log and drops its session before the next attempt.
            home.end();
            QTest::qWait(3000);
        }
        m_aborted = true;
        return false;
    }

    bool setUp()
    {
        if (!startCloud())
            return false;
        for (auto &home : m_homes) {
            // The clock's notice stands over the bottom of the library.
            const bool notice = home.get() == m_homes[0].get() && m_options.clockAheadMinutes != 0;
            // The homes are started and paired one after the other, and the cloud must already run
            // for that.
            if (!startHome(*home) || !home->pair(notice ? 160 : 0))
                return false;
        }
        // Set only once both homes have an account: from here on startHome() takes a login wizard
        // for a lost account.
        m_paired = true;
        // Made in A only; B has to get it through the sync. An empty id means that it was not
        // made.
        const QString folder = m_homes[0]->session().createFolder(QStringLiteral("Archive"));
        if (folder.isEmpty())
            return false;
        m_editor.setFolder(folder);
        say(QStringLiteral("both paired; A made the folder %1").arg(folder));
        return true;
    }

    void pump()
    {
        for (auto &home : m_homes) {
            // isRunning() does more than ask: it notices a program that has gone, ends its session
            // and sets the flag read next, so it has to come first.
            if (home->isRunning())
                home->pump();
            if (home->endedByItself()) {
                // Cleared so that one end is reported once.
                home->clearEndedByItself();
                m_findings.append(QStringLiteral("%1's program ended by itself").arg(home->name()));
                say(QStringLiteral("%1's program ended by itself").arg(home->name()));
                // Due at once, so the next bringBack() starts it again without a delay.
                m_backAt[home.get()] = m_clock.elapsed();
            }
        }
        m_cloud.log();
    }

    // What was killed and is due comes back: the cloud first, then the homes, against it or
    // alone.
    void bringBack(bool everything)
    {
        // The cloud goes first so that homes started in the same call are started against it and
        // not alone. With `everything` set, the due times are ignored.
        if (!m_cloud.isRunning() && (everything || m_clock.elapsed() >= m_cloudBackAt)) {
            if (!startCloud())
                m_aborted = true;
            else
                say(QStringLiteral("the cloud started again"));
        }
        for (auto &home : m_homes) {
            // A home without a noted time gets 0 from the map and is due at once.
            if (!home->isRunning() && (everything || m_clock.elapsed() >= m_backAt[home.get()]))
                startHome(*home);
        }
    }

    void killHome(Home &home, const QString &when)
    {
        // Drops the session as well, so pump() does not later mistake this kill for a program that
        // ended by itself.
        home.kill();
        ++m_kills[home.name()];
        ++m_changesSinceComparison;
        // Back after 0 to 7999 ms, counted on the soak's clock.
        m_backAt[&home] = m_clock.elapsed() + qint64(below(8000));
        say(QStringLiteral("killed %1's program %2").arg(home.name(), when));
    }

    void killCloud(const QString &when)
    {
        m_cloud.kill();
        ++m_kills[QStringLiteral("cloud")];
        ++m_changesSinceComparison;
        // Stopped for 8 s to just under 38 s, long enough for edits to be made without it.
        m_cloudBackAt = m_clock.elapsed() + 8000 + qint64(below(30000));
        say(QStringLiteral("killed the cloud %1; it comes back in %2 s")
                .arg(when)
                .arg((m_cloudBackAt - m_clock.elapsed()) / 1000));
    }

    Home *runningHome()
    {
        QList<Home *> running;
        for (auto &home : m_homes) {
            if (home->isRunning())
                running.append(home.get());
        }
        // A number is drawn even when only one home runs; none is drawn when neither does, and the
        // caller gets null.
        return running.isEmpty() ? nullptr : running.at(int(below(running.size())));
    }

    // Draws among the kinds possible now, in proportion to their weights. There must be at least
    // one, or the total would be 0, and a new kind needs a weight here, since at() throws for a
    // missing one.
    Kind chooseKind(Home &home)
    {
        // Edits of pages most, imports and moves least.
        static const std::map<Kind, int> weights {
            {Kind::Notebook, 2}, {Kind::Stroke, 4}, {Kind::Text, 3},  {Kind::Rename, 2},
            {Kind::Move, 1},     {Kind::Tag, 2},    {Kind::Trash, 1}, {Kind::Import, 1}};
        const QList<Kind> possible = m_editor.possible(home);
        int total = 0;
        for (const Kind kind : possible)
            total += weights.at(kind);
        // With Notebook 2, Stroke 4 and Text 3 the total is 9. A pick of 5 goes to 3 after
        // Notebook and to -1 after Stroke, so it means Stroke, as do all picks from 2 to 5.
        int pick = int(below(quint64(total)));
        for (const Kind kind : possible) {
            pick -= weights.at(kind);
            if (pick < 0)
                return kind;
        }
        // Not reached while the pick is below the total; it only gives the function a value on
        // each path.
        return Kind::Notebook;
    }

    void step()
    {
        // Before bringBack(), so that a program that ended by itself is recorded before it is
        // started again.
        pump();
        bringBack(false);
        if (m_aborted)
            return;
        const int roll = int(below(100));
        Home *home = runningHome();
        // Both are down and not yet due: wait a little and look again.
        if (!home) {
            QTest::qWait(500);
            return;
        }
        // Of 100 rolls, 0 to 5 kill a home, 6 to 10 the cloud, 11 to 18 compare, and the rest
        // edit. While the cloud is stopped, 6 to 10 fall through to the comparison, and with fewer
        // than four edits since the last one a comparison becomes an edit.
        if (roll < 6) {
            killHome(*home, QStringLiteral("between edits"));
        } else if (roll < 11 && m_cloud.isRunning()) {
            killCloud(QStringLiteral("between edits"));
        } else if (roll < 19 && m_editsSinceComparison >= 4) {
            // settle() runs first, as the argument, and brings back whatever is down, the cloud
            // included.
            compare(settle());
        } else {
            edit(*home);
        }
    }

    void edit(Home &home)
    {
        const Kind kind = chooseKind(home);
        // About one edit in eight has its program killed, 0 to 1999 ms after the input; -1 means
        // no kill.
        const int killAfterMs = below(100) < 12 ? int(below(2000)) : -1;
        const bool offline = !m_cloud.isRunning();
        Edit made = m_editor.make(home, kind, killAfterMs);
        made.offline = offline;
        // Edits that were not made count too, so a run of failed steps still leads to a
        // comparison.
        ++m_editsSinceComparison;
        ++m_changesSinceComparison;
        const char *outcome = made.outcome == Edit::Outcome::Acknowledged ? "acknowledged"
            : made.outcome == Edit::Outcome::Unacknowledged               ? "not acknowledged"
                                                                          : "not made";
        say(QStringLiteral("%1: %2%3")
                .arg(QString::fromStdString(made.describe()), QLatin1String(outcome),
                     made.note.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(made.note)));
        // Listed among the harness's failures, which do not affect the exit code: an edit not made
        // says nothing about the sync.
        if (made.outcome == Edit::Outcome::NotMade && !made.note.isEmpty())
            m_harnessFailures.append(QString::fromStdString(made.describe()) + QStringLiteral(": ")
                                     + made.note);
        // The editor did the kill itself, so the bookkeeping of killHome() is done here instead;
        // the change was already counted above.
        if (made.killedAfterMs >= 0) {
            ++m_kills[home.name()];
            ++m_killsDuringEdits;
            m_backAt[&home] = m_clock.elapsed() + qint64(below(8000));
        } else if (m_cloud.isRunning() && below(100) < 8) {
            // Up to 1.5 s pass first, so that the kill can fall before, during or after the upload
            // of the edit.
            QTest::qWait(int(below(1500)));
            ++m_killsDuringEdits;
            killCloud(QStringLiteral("while the edit synced"));
        }
        // Each edit is kept, also one not made: lostEdits() relies on the order and compare()
        // finds an edit by its number's distance from the first.
        m_edits.append(made);
    }

    // Everything started again, then until both homes have settled; false after the bound.
    bool settle()
    {
        bringBack(true);
        QElapsedTimer waited;
        waited.start();
        QStringList why;
        while (!m_aborted) {
            pump();
            // Repeated in each round, because a program may end by itself during the wait.
            bringBack(true);
            // Rebuilt in each round, so that after a timeout it holds the reasons of the last look
            // and not those already gone.
            why.clear();
            for (auto &home : m_homes) {
                if (!home->isRunning()) {
                    why.append(home->name() + QStringLiteral(" is not running"));
                    continue;
                }
                // The log starts afresh with each start of the program, so a restarted home has to
                // report a new Success. Before its first final status the last status is empty,
                // and the home counts as unsettled.
                const SyncLog &log = home->log();
                if (!log.connected())
                    why.append(home->name() + QStringLiteral(": push socket not connected"));
                if (log.pending())
                    why.append(home->name() + QStringLiteral(": a sync runs or is asked for"));
                else if (log.lastStatus() != "Success")
                    why.append(QStringLiteral("%1: last status \"%2\"")
                                   .arg(home->name(),
                                        QString::fromStdString(log.lastStatusLine()).left(200)));
                if (log.quietMs() < kQuietMs)
                    why.append(home->name() + QStringLiteral(": sync active in the last seconds"));
            }
            if (why.isEmpty()) {
                m_settledMs = waited.elapsed();
                return true;
            }
            // Checked after the conditions, so homes that have settled by the last look still
            // pass.
            if (waited.elapsed() > kSettleWithinMs)
                break;
            QTest::qWait(250);
        }
        // The comparison that follows has not been counted yet, hence the 1 added to give it its
        // right number.
        m_unsettled.append(QStringLiteral("comparison %1: %2")
                               .arg(m_comparisons + 1)
                               .arg(why.join(QStringLiteral("; "))));
        return false;
    }

    // Compares even when the homes have not settled; differences found then may be of a sync still
    // under way, and the printed line says so. Every earlier edit is searched for again, not just
    // those since the last comparison.
    void compare(bool settled)
    {
        ++m_comparisons;
        m_editsSinceComparison = 0;
        m_changesSinceComparison = 0;
        const Home &a = *m_homes[0];
        const Home &b = *m_homes[1];
        const QList<Difference> differences
            = compareLibraries(a.root(), a.name(), b.root(), b.name());
        // Each library is searched by itself, so an edit that both lack is counted twice.
        QList<LostEdit> lost = lostEdits(m_edits, a.root(), a.name());
        lost += lostEdits(m_edits, b.root(), b.name());
        // The last unsettled reason is read only when `settled` is false, and settle() has added
        // one before returning that.
        say(QStringLiteral("comparison %1 (%2): %3 files differ, %4 acknowledged edits missing")
                .arg(m_comparisons)
                .arg(settled ? QStringLiteral("settled after %1 s").arg(m_settledMs / 1000)
                             : QStringLiteral("NOT settled within %1 s: %2")
                                   .arg(kSettleWithinMs / 1000)
                                   .arg(m_unsettled.constLast()))
                .arg(differences.size())
                .arg(lost.size()));
        for (const Difference &difference : differences) {
            std::printf("         %s: %s\n", qPrintable(difference.file),
                        qPrintable(difference.how));
            // One record a file: the numbers of the comparisons that found it differing grow,
            // while the description is replaced by the newest.
            auto &seen = m_differences[difference.file];
            seen.first.append(m_comparisons);
            seen.second = difference.how;
        }
        for (const LostEdit &missing : lost) {
            // Relies on the numbers in the list being consecutive: if the first edit is 1, edit 7
            // is at position 6.
            const Edit &edit = m_edits.at(missing.edit - m_edits.constFirst().number);
            // What came after it to the same entry, which the sync may have let win.
            QStringList later;
            for (const Edit &next : m_edits) {
                if (next.number > edit.number && next.entry == edit.entry
                    && next.outcome != Edit::Outcome::NotMade)
                    later.append(QStringLiteral("#%1 %2 in %3")
                                     .arg(next.number)
                                     .arg(QLatin1String(kindName(next.kind)), next.home));
            }
            const QString line
                = QStringLiteral("%1 missing in %2: %3%4")
                      .arg(QString::fromStdString(edit.describe()), missing.home, missing.how,
                           later.isEmpty() ? QString()
                                           : QStringLiteral(" (later edits of the entry: %1)")
                                                 .arg(later.join(QStringLiteral(", "))));
            std::printf("         %s\n", qPrintable(line));
            // The same edit missing in the same home again adds a comparison number to its record
            // instead of a new record.
            m_lost[QStringLiteral("%1 in %2")
                       .arg(QString::fromStdString(edit.describe()), missing.home)]
                .append(m_comparisons);
        }
        m_lastLost = lost.size();
        std::fflush(stdout);
    }

    int report()
    {
        // Ended before the cloud's log is saved below, so that their logs are complete and the
        // cloud's can hold what they did last.
        for (auto &home : m_homes)
            home->end();
        if (m_cloudStarted) {
            QFile log(logs() + QStringLiteral("/cloud.log"));
            if (log.open(QIODevice::WriteOnly))
                log.write(m_cloud.log());
        }
        std::map<QString, int> byKind;
        int acknowledged = 0, unacknowledged = 0, notMade = 0, offline = 0;
        for (const Edit &edit : m_edits) {
            ++byKind[QLatin1String(kindName(edit.kind))];
            acknowledged += edit.outcome == Edit::Outcome::Acknowledged ? 1 : 0;
            unacknowledged += edit.outcome == Edit::Outcome::Unacknowledged ? 1 : 0;
            notMade += edit.outcome == Edit::Outcome::NotMade ? 1 : 0;
            // Counts only edits whose input was given, unlike the count by kind, which takes in
            // those not made.
            offline += edit.offline && edit.outcome != Edit::Outcome::NotMade ? 1 : 0;
        }
        QStringList kinds;
        for (const auto &[kind, count] : byKind)
            kinds.append(QStringLiteral("%1 %2").arg(kind).arg(count));
        int kills = 0;
        QStringList killed;
        for (const auto &[what, count] : m_kills) {
            kills += count;
            killed.append(
                QStringLiteral("%1 %2")
                    .arg(what == QStringLiteral("cloud") ? what : QStringLiteral("program ") + what)
                    .arg(count));
        }
        std::printf("\nsoak-sync: seed %llu\n", static_cast<unsigned long long>(m_options.seed));
        std::printf("edits: %lld (%s); acknowledged %d, not acknowledged %d, not made %d; "
                    "made while the cloud was stopped %d\n",
                    static_cast<long long>(m_edits.size()),
                    qPrintable(kinds.join(QStringLiteral(", "))), acknowledged, unacknowledged,
                    notMade, offline);
        std::printf("kills: %d (%s), %d of them during an edit or its sync\n", kills,
                    qPrintable(killed.join(QStringLiteral(", "))), m_killsDuringEdits);
        std::printf("comparisons: %d, %lld of them not settled\n", m_comparisons,
                    static_cast<long long>(m_unsettled.size()));
        for (const QString &line : m_unsettled)
            std::printf("  %s\n", qPrintable(line));
        std::printf("differences found: %lld\n", static_cast<long long>(m_differences.size()));
        const auto seenIn = [](const QList<int> &comparisons) {
            QStringList numbers;
            for (const int number : comparisons)
                numbers.append(QString::number(number));
            return numbers.join(QStringLiteral(", "));
        };
        for (const auto &[file, seen] : m_differences)
            std::printf("  %s: %s (comparisons %s; how it differed at the last of them)\n",
                        qPrintable(file), qPrintable(seen.second), qPrintable(seenIn(seen.first)));
        // The first number counts each pair of edit and home over the whole run, the second only
        // the last comparison; a smaller second number means that some edits turned up later.
        std::printf("lost edits: %lld (%d missing at the last comparison)\n",
                    static_cast<long long>(m_lost.size()), m_lastLost);
        for (const auto &[edit, comparisons] : m_lost)
            std::printf("  %s (comparisons %s)\n", qPrintable(edit),
                        qPrintable(seenIn(comparisons)));
        std::printf("other findings: %lld\n", static_cast<long long>(m_findings.size()));
        for (const QString &finding : m_findings)
            std::printf("  %s\n", qPrintable(finding));
        std::printf("steps of the soak that did not go as expected: %lld (details in %s)\n",
                    static_cast<long long>(m_harnessFailures.size()),
                    qPrintable(m_options.out + QStringLiteral("/harness.log")));
        for (const QString &failure : m_harnessFailures)
            std::printf("  %s\n", qPrintable(failure));
        // A difference seen once is enough, even if a later comparison no longer had it, and so is
        // a settle that timed out. Harness failures alone leave the result at 0.
        const bool found = !m_differences.empty() || !m_lost.empty() || !m_unsettled.isEmpty()
            || !m_findings.isEmpty();
        std::printf("%s\n",
                    found ? "FOUND differences or lost edits" : "no difference, no lost edit");
        std::fflush(stdout);
        return found ? 1 : 0;
    }

    Options m_options;
    HarnessChecks &m_checks;
    // The homes and the editor hold references to it, so it is declared before them, to be made
    // first and destroyed last.
    XInput m_x;
    // The page readers read through it.
    FileSystem m_fileSystem;
    // Shared by reference with the editor, so both draw from one sequence.
    std::mt19937_64 m_random;
    QElapsedTimer m_clock;
    localcloud::testing::Server m_cloud;
    std::unique_ptr<qztest::ThrottlingProxy> m_link;
    // The cloud port that the proxy forwards to; 0 until there is a proxy.
    int m_linkTarget = 0;
    // Chooses between a first start and a restart, and tells the report whether there is a cloud
    // log to save.
    bool m_cloudStarted = false;
    bool m_paired = false;
    bool m_aborted = false;
    // In milliseconds of the soak's clock, and read only while the cloud is stopped.
    qint64 m_cloudBackAt = 0;
    // Declared after the cloud and the proxy, so the homes are destroyed before what they connect
    // to.
    std::array<std::unique_ptr<Home>, 2> m_homes;
    // When a stopped home is due, in milliseconds of the soak's clock.
    std::map<const Home *, qint64> m_backAt;
    Editor m_editor;
    QList<Edit> m_edits;
    // Reset by each comparison; a random one waits until this has reached 4.
    int m_editsSinceComparison = 0;
    // Edits and kills.
    int m_changesSinceComparison = 0;
    std::map<QString, int> m_kills;
    int m_killsDuringEdits = 0;
    int m_comparisons = 0;
    qint64 m_settledMs = 0;
    QStringList m_unsettled;
    // By file: the comparisons that found it differing, and how it differed at the last.
    std::map<QString, std::pair<QList<int>, QString>> m_differences;
    std::map<QString, QList<int>> m_lost;
    int m_lastLost = 0;
    QStringList m_findings;
    QStringList m_harnessFailures;
};

} // namespace
} // namespace soak

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // The soak reads page files with the program's own readers, whose notes on what they
    // read would fill its report.
    QLoggingCategory::setFilterRules(QStringLiteral("qz.*.info=false"));
    testing::InitGoogleTest(&argc, argv);
    soak::Options options;
    // An unset or unreadable variable gives 0, which is refused below. An unset seed also gives 0,
    // but that is a seed like any other.
    options.minutes = qEnvironmentVariableIntValue("QZ_SOAK_MINUTES");
    options.seed = qEnvironmentVariable("QZ_SOAK_SEED").toULongLong();
    options.out = qEnvironmentVariable("QZ_SOAK_OUT");
    options.clockAheadMinutes = qEnvironmentVariableIntValue("QZ_SOAK_CLOCK_AHEAD_MINUTES");
    options.faketimeLibrary = qEnvironmentVariable("QZ_SOAK_FAKETIME_LIBRARY");
    // Refused before anything starts: without the library A would run with the machine's clock
    // although the report speaks of one ahead.
    if (options.clockAheadMinutes != 0 && options.faketimeLibrary.isEmpty()) {
        std::fprintf(stderr, "soak_sync: a clock ahead needs QZ_SOAK_FAKETIME_LIBRARY\n");
        return 2;
    }
    options.slowLinkBytesPerSecond = qEnvironmentVariable("QZ_SOAK_SLOW_LINK").toLongLong();
    if (options.minutes <= 0 || options.out.isEmpty()) {
        std::fprintf(stderr, "soak_sync: run it through tools/soak-sync\n");
        return 2;
    }
    testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
    // Release() hands the printer over to the caller, hence the delete. Left in place, it would
    // print each failure in full.
    delete listeners.Release(listeners.default_result_printer());
    auto *checks = new soak::HarnessChecks(options.out + QStringLiteral("/harness.log"));
    // The listeners own it from here on, so it is not deleted here and outlives the soak that
    // refers to it.
    listeners.Append(checks);
    // The soak is a temporary: it is destroyed, with its homes and its cloud, before the
    // application object goes.
    return soak::Soak(options, *checks).run();
}
