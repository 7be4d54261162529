// Whatever a test starts ends with it, also when the test dies without any clean-up (a
// sanitizer's halt, an abort): a child test starts one of every kind of helper the tests use
// and aborts, and nothing it started may still run then.

#include "localcloud/testing/server.h"
#include "secret-service.h"
#include "testsupport/child-process.h"
#include "testsupport/fixtures.h"
#include "testsupport/helper-process.h"
#include "testsupport/private-system-bus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

constexpr char kStartedMarker[] = "helpers-started";

// From /proc/<pid>/stat: the state, the parent and the process group, after the program's
// name, which may hold spaces.
struct ProcessFacts
{
    char state = 0;
    qint64 parent = 0;
    qint64 group = 0;
};

std::optional<ProcessFacts> processFacts(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 3 || fields[0].isEmpty())
        return std::nullopt;
    return ProcessFacts {fields[0][0], fields[1].toLongLong(), fields[2].toLongLong()};
}

// The processes of the machine that still run (a zombie has ended: its parent has not yet
// asked for its status), whose id or process group is `id`.
QStringList livingProcessesOf(qint64 id)
{
    QStringList living;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const std::optional<ProcessFacts> facts = processFacts(entry);
        if (facts && facts->state != 'Z' && (pid == id || facts->group == id))
            living.append(entry);
    }
    return living;
}

// What this process started and what those started in turn, by program name.
std::map<QString, qint64> descendantsOfThisProcess()
{
    std::map<qint64, qint64> parents;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        const std::optional<ProcessFacts> facts = processFacts(entry);
        if (facts && facts->state != 'Z')
            parents[entry.toLongLong()] = facts->parent;
    }
    std::map<QString, qint64> descendants;
    for (const auto &[pid, parent] : parents) {
        qint64 ancestor = parent;
        while (ancestor > 1 && ancestor != ::getpid()) {
            const auto next = parents.find(ancestor);
            ancestor = next == parents.end() ? 0 : next->second;
        }
        if (ancestor != ::getpid())
            continue;
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        if (name.open(QIODevice::ReadOnly))
            descendants[QString::fromUtf8(name.readAll().trimmed()) + u'-' + QString::number(pid)]
                = pid;
    }
    return descendants;
}

// Started by HelpersEndWithTheTest below. Every helper writes to the test's standard error
// if its channels let it, and the test aborts with all of them running.
TEST(HelpersEndChild, DISABLED_StartEveryHelperAndAbort)
{
    settingstest::PrivateSecretService secrets;
    ASSERT_TRUE(secrets.error().isEmpty()) << secrets.error().toStdString();
    qztest::PrivateSystemBus systemBus;
    ASSERT_TRUE(systemBus.isRunning());
    localcloud::testing::Server cloud;
    ASSERT_TRUE(cloud.start()) << cloud.errorString().toStdString();

    QProcess tablet;
    tablet.setProcessChannelMode(QProcess::ForwardedChannels);
    qztest::tieToTest(tablet);
    tablet.start(QStringLiteral(QZ_TABLET_PROGRAM),
                 {QStringLiteral("--cloud"), cloud.url().toString(QUrl::RemovePath),
                  QStringLiteral("--ca"), cloud.certificateAuthorityPath(),
                  QStringLiteral("--code"), cloud.newCode()});
    ASSERT_TRUE(tablet.waitForStarted(30000));

    QProcess synchroniser;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus.address());
    synchroniser.setProcessEnvironment(environment);
    synchroniser.setProcessChannelMode(QProcess::ForwardedChannels);
    qztest::tieToTest(synchroniser);
    synchroniser.start(QStringLiteral(QZ_SYNCHRONIZER_PROGRAM), {});
    ASSERT_TRUE(synchroniser.waitForStarted(30000));

    // The X server of the window tests, with a program on it that runs until it is killed.
    QProcess display;
    display.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    qztest::tieToTest(display);
    display.start(QStringLiteral(QZ_XVFB_TEST),
                  {QStringLiteral("sh"), QStringLiteral("-c"),
                   QStringLiteral("echo \"$QZ_XVFB_PID\"; exec sleep 600")});
    ASSERT_TRUE(display.waitForReadyRead(60000));
    const qint64 server = display.readLine().trimmed().toLongLong();
    ASSERT_GT(server, 0);

    // What runs now: the helpers, what they started (the X server among it) and the watcher
    // that ends them.
    QFile list(QDir::temp().filePath(QStringLiteral("helpers")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    for (const auto &[name, pid] : descendantsOfThisProcess())
        list.write(name.toUtf8() + ' ' + QByteArray::number(pid) + '\n');
    list.close();
    qztest::tellParent(kStartedMarker);
    std::abort();
}

TEST(HelpersEndWithTheTest, NothingATestStartedOutlivesItsAbort)
{
    qztest::TempDir scratch;
    const std::unique_ptr<QProcess> child = qztest::startChildTest(
        QStringLiteral("HelpersEndChild.DISABLED_StartEveryHelperAndAbort"), scratch.path(), {});
    ASSERT_TRUE(qztest::waitForLine(*child, kStartedMarker));
    ASSERT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitStatus(), QProcess::CrashExit);

    std::map<QString, qint64> helpers;
    for (const QByteArray &line :
         qztest::readFile(scratch.filePath(QStringLiteral("helpers"))).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() == 2)
            helpers[QString::fromUtf8(fields[0])] = fields[1].toLongLong();
    }
    // The secret service's bus and keyring, the system bus, the local cloud, the tablet, the
    // synchroniser, the X server with its script and program, and the watcher.
    EXPECT_GE(helpers.size(), 10u);
    std::map<QString, QStringList> living;
    // Killed at once; the machine may be slow to take a process down.
    const bool allGone = QTest::qWaitFor(
        [&] {
            living.clear();
            for (const auto &[name, pid] : helpers) {
                const QStringList left = livingProcessesOf(pid);
                if (!left.isEmpty())
                    living[name] = left;
            }
            return living.empty();
        },
        60000);
    EXPECT_TRUE(allGone);
    for (const auto &[name, left] : living) {
        ADD_FAILURE() << name.toStdString() << " left " << left.join(u' ').toStdString();
        // Not for this test to leave behind either.
        for (const QString &pid : left)
            ::kill(static_cast<pid_t>(pid.toLongLong()), SIGKILL);
    }
}

// The sanitizer build runs each test through a script that CTest kills alone when the test
// outlives its time: the test must end with it, or CTest waits on the output it still holds.
TEST(HelpersEndWithTheTest, ATestRunThroughTheLeakCheckRetryEndsWhenItsRunnerIsKilled)
{
    QProcess runner;
    runner.setProgram(QStringLiteral(QZ_LSAN_RETRY));
    runner.setArguments({QStringLiteral("sleep"), QStringLiteral("600")});
    runner.start();
    ASSERT_TRUE(runner.waitForStarted(30000));
    qint64 test = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &[name, pid] : descendantsOfThisProcess()) {
                if (name.startsWith(QStringLiteral("sleep-")))
                    test = pid;
            }
            return test != 0;
        },
        30000));
    ::kill(static_cast<pid_t>(runner.processId()), SIGKILL);
    ASSERT_TRUE(runner.waitForFinished(30000));
    const bool gone = QTest::qWaitFor([&] { return livingProcessesOf(test).isEmpty(); }, 60000);
    EXPECT_TRUE(gone) << "the test outlived its runner";
    if (!gone)
        ::kill(static_cast<pid_t>(test), SIGKILL);
}

} // namespace
