#include "fileimporter.h"
#include "platformhelpers.h"

#include "filesystem/native-path.h"

#include "testsupport/child-process.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kHandOverFolderVariable[] = "QZ_TEST_HANDOVER_FOLDER";

QString lockPathIn(const QString &folder)
{
    return folder + QStringLiteral("/instance.lock");
}

QString storePathIn(const QString &folder)
{
    return folder + QStringLiteral("/desktop.conf");
}

QString storedValue(const QString &folder)
{
    return QSettings(storePathIn(folder), QSettings::IniFormat)
        .value(QStringLiteral("FileImported"))
        .toString();
}

// The paths as the file system names them.
QList<QByteArray> names(const QStringList &paths)
{
    QList<QByteArray> bytes;
    for (const QString &path : paths)
        bytes.append(QFile::encodeName(path));
    return bytes;
}

QStringList acceptedPaths(const QSignalSpy &spy)
{
    QStringList paths;
    for (const QList<QVariant> &arguments : spy)
        paths << arguments.at(0).toUrl().toLocalFile();
    return paths;
}

// The second start of the program: it finds the lock held and hands its arguments over.
TEST(FileImporter, DISABLED_SecondInstance)
{
    const QString folder = qEnvironmentVariable(kHandOverFolderVariable);
    FileImporter importer(lockPathIn(folder), storePathIn(folder));
    importer.setHasArguments(true);
    ASSERT_TRUE(importer.isOtherInstanceRunning());
    // Started in another folder than the running program, as from a shell.
    ASSERT_TRUE(QDir::setCurrent(folder + QStringLiteral("/child")));
    importer.forwardFiles(names({QStringLiteral("/docs/p1"), QStringLiteral("some/../p2.qzdoc")}));
}

TEST(FileImporter, ASecondInstanceHandsItsFilesToTheRunningOne)
{
    qztest::TempDir dir;
    FileImporter first(lockPathIn(dir.path()), storePathIn(dir.path()));
    first.setHasArguments(true);
    ASSERT_FALSE(first.isOtherInstanceRunning());
    QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
    first.startPolling();

    auto child
        = qztest::startChildTest(QStringLiteral("FileImporter.DISABLED_SecondInstance"),
                                 dir.makeDir(QStringLiteral("child")),
                                 {{QString::fromLatin1(kHandOverFolderVariable), dir.path()}});
    ASSERT_TRUE(child->waitForFinished(30000));
    EXPECT_EQ(child->exitCode(), 0);

    // The running program polls every second; the bound is for a loaded machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return accepted.size() == 2; }, 30000));
    EXPECT_EQ(acceptedPaths(accepted),
              (QStringList {QStringLiteral("/docs/p1"), dir.filePath("child/p2.qzdoc")}));
    EXPECT_TRUE(storedValue(dir.path()).isEmpty());
}

const char kHandOverLimitVariable[] = "QZ_TEST_HANDOVER_LIMIT_MS";

// A second start that waits for its hand-over: it prints what became of its files and, once
// it runs in place of the program that ended, which files its own first poll took.
TEST(FileImporter, DISABLED_SecondStartThatWaits)
{
    const QString folder = qEnvironmentVariable(kHandOverFolderVariable);
    FileImporter importer(lockPathIn(folder), storePathIn(folder));
    importer.setHasArguments(true);
    ASSERT_TRUE(importer.isOtherInstanceRunning());
    const auto limit
        = std::chrono::milliseconds(qEnvironmentVariableIntValue(kHandOverLimitVariable));
    const FileImporter::HandOver result
        = importer.handOver(names({QStringLiteral("/docs/p1"), QStringLiteral("/docs/p2")}), limit);
    const char *names[] = {"taken", "runs", "failed"};
    std::cout << "handover: " << names[int(result)] << std::endl;
    if (result != FileImporter::HandOver::ThisStartRuns)
        return;
    EXPECT_FALSE(importer.isOtherInstanceRunning());
    QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
    importer.startPolling();
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted.size() >= 2; }, 30000));
    std::cout << "opened: " << acceptedPaths(accepted).join(u' ').toStdString() << std::endl;
}

struct WaitingHandOverRow
{
    std::string name;
    // The running program's event loop has ended: it is shutting down.
    bool runningOneEnding;
    // It ends after its shutdown; otherwise it stays.
    bool runningOneEnds;
    int limitMs;
    QString expected;
};

// A second start gives its files to a running program that takes them; while the running
// program shuts down, it takes none of them (it could no longer import them) and the second
// start waits for it to end and opens them itself, or takes them back and says so when it
// does not end in time.
TEST(FileImporter, ASecondStartWaitsUntilItsFilesAreTakenOrTheRunningOneEnded)
{
    const std::vector<WaitingHandOverRow> rows = {
        {"the running program takes them", false, false, 60000, "handover: taken"},
        {"the running program ends", true, true, 60000,
         "handover: runs\nopened: /docs/p1 /docs/p2"},
        // The second start takes its files back at its limit: long enough for this process
        // to see them stored first on a loaded machine, where 1.5 s was not.
        {"the running program does not end in time", true, false, 10000, "handover: failed"},
    };
    for (const WaitingHandOverRow &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        auto running
            = std::make_unique<FileImporter>(lockPathIn(dir.path()), storePathIn(dir.path()));
        QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
        running->startPolling();
        if (row.runningOneEnding)
            running->stopPolling();

        auto child = qztest::startChildTest(
            QStringLiteral("FileImporter.DISABLED_SecondStartThatWaits"),
            dir.makeDir(QStringLiteral("child")),
            {{QString::fromLatin1(kHandOverFolderVariable), dir.path()},
             {QString::fromLatin1(kHandOverLimitVariable), QString::number(row.limitMs)}});
        if (row.runningOneEnding) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return storedValue(dir.path()) == QStringLiteral("/docs/p1;/docs/p2;"); },
                30000));
            // The shutdown takes a while, over two poll intervals, with the event loop's
            // work still being done.
            QTest::qWait(2500);
            if (row.runningOneEnds)
                running.reset();
        }
        // The running program's poll needs this event loop while the child waits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return child->state() == QProcess::NotRunning; }, 90000));
        const QString output = QString::fromUtf8(child->readAll());
        EXPECT_EQ(child->exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(row.expected)) << output.toStdString();
        if (row.runningOneEnding) {
            EXPECT_TRUE(accepted.isEmpty());
            // Opened by the second start, or taken back by it.
            EXPECT_TRUE(storedValue(dir.path()).isEmpty());
        } else {
            EXPECT_EQ(acceptedPaths(accepted),
                      (QStringList {QStringLiteral("/docs/p1"), QStringLiteral("/docs/p2")}));
        }
    }
}

TEST(FileImporter, TheLockGoesWithItsHolder)
{
    qztest::TempDir dir;
    {
        FileImporter first(lockPathIn(dir.path()), storePathIn(dir.path()));
        first.setHasArguments(true);
        FileImporter second(lockPathIn(dir.path()), storePathIn(dir.path()));
        second.setHasArguments(true);
        EXPECT_TRUE(second.isOtherInstanceRunning());
    }
    FileImporter next(lockPathIn(dir.path()), storePathIn(dir.path()));
    next.setHasArguments(true);
    EXPECT_FALSE(next.isOtherInstanceRunning());
}

// Points the settings and data folders at a home's to read the name of its lock, and puts
// the test's own back when it goes.
class HomeFolders
{
public:
    HomeFolders() : m_config(qgetenv("XDG_CONFIG_HOME")), m_data(qgetenv("XDG_DATA_HOME")) { }
    ~HomeFolders()
    {
        qputenv("XDG_CONFIG_HOME", m_config);
        qputenv("XDG_DATA_HOME", m_data);
    }
    HomeFolders(const HomeFolders &) = delete;
    HomeFolders &operator=(const HomeFolders &) = delete;

    // The lock of the home with these folders.
    static QString lockOf(const QString &config, const QString &data)
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        return FileImporter::defaultLockFilePath();
    }

private:
    QByteArray m_config;
    QByteArray m_data;
};

// Two homes of one user share the runtime folder (every home shares the fallback when
// XDG_RUNTIME_DIR is unset): each home's program takes a lock of its own there, and the same
// home however spelled takes the same one.
TEST(FileImporter, EachHomeHasALockOfItsOwnInTheRuntimeFolder)
{
    qztest::TempDir dir;
    HomeFolders restore;
    const QString first = dir.makeDir(QStringLiteral("first"));
    const QString second = dir.makeDir(QStringLiteral("second"));
    ASSERT_TRUE(QFile::link(first, dir.filePath(QStringLiteral("linked"))));
    const QString linked = dir.filePath(QStringLiteral("linked"));
    const struct
    {
        const char *name;
        QString config;
        QString data;
        bool sameLock;
    } rows[] = {
        {"another home", second + "/.config", second + "/.local/share", false},
        {"other settings, the same library", second + "/.config", first + "/.local/share", false},
        {"the same settings, another library", first + "/.config", second + "/.local/share", false},
        {"the same home through a link", linked + "/.config", linked + "/.local/share", true},
        {"the same home with .. and a slash at the end", second + "/../first/.config/",
         first + "/x/../.local/share", true},
    };
    const QString lock = HomeFolders::lockOf(first + "/.config", first + "/.local/share");
    EXPECT_EQ(QFileInfo(lock).absolutePath(),
              QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HomeFolders::lockOf(row.config, row.data) == lock, row.sameLock);
    }

    // The home's folders are made once its program runs: the lock stays the one it was.
    QDir(first).mkpath(QStringLiteral(".config/corvantine"));
    QDir(first).mkpath(QStringLiteral(".local/share/corvantine"));
    EXPECT_EQ(HomeFolders::lockOf(linked + "/.config", linked + "/.local/share"), lock);

    // The program of one home runs beside the other's and finds its own home's.
    HomeFolders::lockOf(first + "/.config", first + "/.local/share");
    FileImporter running;
    HomeFolders::lockOf(second + "/.config", second + "/.local/share");
    FileImporter other;
    other.setHasArguments(true);
    EXPECT_FALSE(other.isOtherInstanceRunning());
    HomeFolders::lockOf(first + "/.config", first + "/.local/share");
    FileImporter again;
    again.setHasArguments(true);
    EXPECT_TRUE(again.isOtherInstanceRunning());
}

// Sets environment variables for its life (or unsets them), and puts back what they were.
class ChangedEnvironment
{
public:
    ~ChangedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }
    void set(const char *name, const std::optional<QString> &value)
    {
        m_saved.emplace_back(name,
                             qEnvironmentVariableIsSet(name)
                                 ? std::optional<QByteArray>(qgetenv(name))
                                 : std::nullopt);
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }

private:
    std::vector<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

bool ownedBy(const QString &path, uid_t user, mode_t modes)
{
    const QByteArray native = QFile::encodeName(path);
    return ::chown(native.constData(), user, gid_t(-1)) == 0
        && ::chmod(native.constData(), modes) == 0;
}

// Another user who can make, hold or replace the program's locks keeps it from starting or
// freezes its window: the locks stay in a folder that only this user can reach, and a start
// that has none ends. Tests run as root: the other user is an id with no account behind it.
TEST(FileImporter, TheLocksLieInAFolderOfThisUsersAlone)
{
    constexpr uid_t OtherUser = 12345;
    const struct
    {
        const char *name;
        bool runtimeFolder;
        // What the other user made beforehand, in the test's folder.
        std::function<bool(const qztest::TempDir &)> prepare;
        // Empty: the start ends with a reason that holds this.
        const char *refusal;
    } rows[] = {
        {"no runtime folder, the shared temporary folder clean", false,
         [](const qztest::TempDir &) { return true; }, nullptr},
        {"no runtime folder, the fallback in the temporary folder another user's", false,
         [](const qztest::TempDir &dir) {
             return ownedBy(dir.makeDir("tmp/runtime-" + qEnvironmentVariable("USER", "root")),
                            OtherUser, 0777)
                 && ownedBy(dir.makeDir("tmp/runtime-root"), OtherUser, 0777);
         },
         nullptr},
        {"a runtime folder of another user's", true,
         [](const qztest::TempDir &dir) {
             return ownedBy(dir.makeDir("runtime"), OtherUser, 0700);
         },
         nullptr},
        {"the home's lock folder another user's", false,
         [](const qztest::TempDir &dir) {
             return ownedBy(dir.makeDir("data/corvantine/locks"), OtherUser, 0777);
         },
         "belongs to the user with id 12345"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        ChangedEnvironment environment;
        environment.set("TMPDIR", dir.makeDir("tmp"));
        environment.set("XDG_RUNTIME_DIR",
                        row.runtimeFolder ? std::optional(dir.filePath("runtime")) : std::nullopt);
        environment.set("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.set("XDG_DATA_HOME", dir.filePath("data"));
        ASSERT_TRUE(row.prepare(dir));

        const QString lock = FileImporter::defaultLockFilePath();
        FileImporter importer;
        if (row.refusal) {
            EXPECT_TRUE(lock.isEmpty()) << lock.toStdString();
            EXPECT_TRUE(importer.lockFolderError().contains(row.refusal))
                << importer.lockFolderError().toStdString();
        } else {
            EXPECT_TRUE(importer.lockFolderError().isEmpty())
                << importer.lockFolderError().toStdString();
            ASSERT_FALSE(lock.isEmpty());
            EXPECT_FALSE(lock.startsWith(dir.filePath("tmp/"))) << lock.toStdString();
            struct stat folder
            { };
            ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(lock).path()).constData(), &folder), 0);
            EXPECT_EQ(folder.st_uid, ::geteuid());
            EXPECT_EQ(folder.st_mode & 07777, 0700u) << lock.toStdString();
            EXPECT_TRUE(QFileInfo::exists(lock)) << "the lock was not taken there";
        }
        // Given back to the test's user, so that its folder can go.
        QDirIterator made(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (made.hasNext())
            ::lchown(QFile::encodeName(made.next()).constData(), ::geteuid(), gid_t(-1));
    }
}

// Whatever holds the exchange lock, the running program's poll does not wait for it on the
// window's thread: it takes the paths on a later poll, its own arguments among them.
TEST(FileImporter, APollDoesNotWaitForAHeldExchangeLock)
{
    qztest::TempDir dir;
    FileImporter importer(lockPathIn(dir.path()), storePathIn(dir.path()));
    QSettings(storePathIn(dir.path()), QSettings::IniFormat)
        .setValue(QStringLiteral("FileImported"), QStringLiteral("/handed.pdf;"));
    const int holder = ::open(QFile::encodeName(lockPathIn(dir.path()) + ".handover").constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
    auto polled = std::async(std::launch::async, [&] {
        importer.forwardFiles(names({QStringLiteral("/own.pdf")}));
        importer.handleImportedFiles();
    });
    const bool waited = polled.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
    ::close(holder);
    polled.wait();
    ASSERT_FALSE(waited) << "the poll waited for the held lock";
    EXPECT_TRUE(accepted.isEmpty());
    importer.handleImportedFiles();
    EXPECT_EQ(acceptedPaths(accepted),
              (QStringList {QStringLiteral("/handed.pdf"), QStringLiteral("/own.pdf")}));
    EXPECT_TRUE(storedValue(dir.path()).isEmpty());
}

struct PollRow
{
    std::string name;
    // Hand-overs stored before the poll, in order.
    std::vector<QStringList> handOvers;
    QString storedBefore;
    QStringList expected;
};

TEST(FileImporter, APollImportsEveryPendingPathOnce)
{
    const std::vector<PollRow> rows = {
        {"an empty part in the middle",
         {},
         QStringLiteral("/a.pdf;;/b.pdf;"),
         {QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf")}},
        {"left over by an earlier run",
         {},
         QStringLiteral("/old.pdf;"),
         {QStringLiteral("/old.pdf")}},
        {"two hand-overs in one second",
         {{QStringLiteral("/a.pdf")}, {QStringLiteral("/b.pdf"), QStringLiteral("/c.pdf")}},
         {},
         {QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf"), QStringLiteral("/c.pdf")}},
        {"a hand-over while old paths wait",
         {{QStringLiteral("/new.pdf")}},
         QStringLiteral("/old.pdf;"),
         {QStringLiteral("/old.pdf"), QStringLiteral("/new.pdf")}},
        {"no arguments", {{}}, {}, {}},
        // What ends a path in the hand-over may be part of a file's name.
        {"names holding the separator and its escape",
         {{QStringLiteral("/docs/minutes; draft.pdf"), QStringLiteral("/docs/back\\slash;.pdf"),
           QStringLiteral("/docs/plain.pdf")}},
         {},
         {QStringLiteral("/docs/minutes; draft.pdf"), QStringLiteral("/docs/back\\slash;.pdf"),
          QStringLiteral("/docs/plain.pdf")}},
    };
    for (const PollRow &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        if (!row.storedBefore.isEmpty()) {
            QSettings(storePathIn(dir.path()), QSettings::IniFormat)
                .setValue(QStringLiteral("FileImported"), row.storedBefore);
        }
        FileImporter importer(lockPathIn(dir.path()), storePathIn(dir.path()));
        for (const QStringList &paths : row.handOvers)
            importer.forwardFiles(names(paths));
        QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
        importer.handleImportedFiles();
        EXPECT_EQ(acceptedPaths(accepted), row.expected);
        EXPECT_TRUE(storedValue(dir.path()).isEmpty());
    }
}

struct RestartRow
{
    const char *name;
    std::vector<QStringList> handOvers;
    QStringList ended;
    // What the next start takes again.
    QStringList expected;
};

// A file taken stays with the hand-over until its import has ended: a program that ends
// first, on SIGTERM or with its window, leaves it to the next start, which imports it once.
TEST(FileImporter, FilesTakenButNotImportedGoToTheNextStart)
{
    const QString odd = QStringLiteral("/docs/minutes; draft.pdf");
    const std::vector<RestartRow> rows = {
        {"the running import and those queued behind it",
         {{QStringLiteral("/a.pdf"), QStringLiteral("/b.pdf"), QStringLiteral("/c.pdf")}},
         {QStringLiteral("/a.pdf")},
         {QStringLiteral("/b.pdf"), QStringLiteral("/c.pdf")}},
        {"every import ended", {{QStringLiteral("/a.pdf")}}, {QStringLiteral("/a.pdf")}, {}},
        {"handed over twice while it waits", {{odd}, {odd}}, {odd}, {}},
        {"a name holding the separator, and one ending the same",
         {{odd, QStringLiteral("/x") + odd}},
         {odd},
         {QStringLiteral("/x") + odd}},
        {"an ended import that was never handed over",
         {{QStringLiteral("/a.pdf")}},
         {QStringLiteral("/elsewhere.pdf")},
         {QStringLiteral("/a.pdf")}},
    };
    for (const RestartRow &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        {
            FileImporter running(lockPathIn(dir.path()), storePathIn(dir.path()));
            for (const QStringList &paths : row.handOvers) {
                running.forwardFiles(names(paths));
                running.handleImportedFiles();
            }
            for (const QString &path : row.ended)
                running.importEnded(QUrl::fromLocalFile(path));
        }
        QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
        {
            FileImporter next(lockPathIn(dir.path()), storePathIn(dir.path()));
            next.startPolling();
            next.handleImportedFiles();
            EXPECT_EQ(acceptedPaths(accepted), row.expected);
            for (const QString &path : row.expected)
                next.importEnded(QUrl::fromLocalFile(path));
        }
        accepted.clear();
        FileImporter third(lockPathIn(dir.path()), storePathIn(dir.path()));
        third.startPolling();
        third.handleImportedFiles();
        EXPECT_TRUE(accepted.isEmpty()) << acceptedPaths(accepted).join(u' ').toStdString();
    }
}

// A name that is not UTF-8 goes over by its bytes, relative ones from the folder it was
// given in, and the import's end frees it as it does any other: a QString of such a name names
// no file, and "the file is no longer there" was all the import could say.
TEST(FileImporter, ANameThatIsNotUtf8IsHandedOverByItsBytes)
{
    qztest::TempDir dir;
    const QString child = dir.makeDir(QStringLiteral("child"));
    const QByteArray absolute = QByteArrayLiteral("/docs/Caf\xe9-latin1.pdf");
    const QByteArray relative = QByteArrayLiteral("sub/../Na\xefve.pdf");
    const QByteArray resolved = QFile::encodeName(child) + "/Na\xefve.pdf";
    const QString before = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    ASSERT_TRUE(QDir::setCurrent(child));
    {
        FileImporter running(lockPathIn(dir.path()), storePathIn(dir.path()));
        running.forwardFiles({absolute, relative});
        QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
        running.handleImportedFiles();
        ASSERT_EQ(accepted.size(), 2);
        std::vector<QByteArray> names;
        for (const QList<QVariant> &arguments : accepted)
            names.push_back(nativepath::pathBytes(arguments.at(0).toUrl()));
        EXPECT_EQ(names, (std::vector<QByteArray> {absolute, resolved}));
        running.importEnded(accepted.at(0).at(0).toUrl());
    }
    // The next start takes again only the one whose import did not end.
    QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
    FileImporter next(lockPathIn(dir.path()), storePathIn(dir.path()));
    next.startPolling();
    next.handleImportedFiles();
    ASSERT_EQ(accepted.size(), 1);
    EXPECT_EQ(nativepath::pathBytes(accepted.at(0).at(0).toUrl()), resolved);
}

// A hand-over holding the exchange lock for a moment, as a second start does while it waits
// for the running program: held from the constructor, let go a little after `letGo`.
class MomentaryHandOver
{
public:
    explicit MomentaryHandOver(const QString &folder)
        : m_path(QFile::encodeName(lockPathIn(folder) + ".handover").toStdString()),
          m_fd(::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
    }
    ~MomentaryHandOver()
    {
        if (m_released.valid())
            EXPECT_TRUE(m_released.get()) << "the importer never came for the lock";
        else
            ::close(m_fd);
    }
    // Lets go once the importer opens the lock to take it, so that it finds the lock held
    // first and must wait for it, however late either thread runs.
    void letGo()
    {
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, m_path.c_str(), IN_OPEN), 0);
        m_released = std::async(std::launch::async, [watch, fd = m_fd] {
            pollfd ready {watch, POLLIN, 0};
            const bool opened = ::poll(&ready, 1, 60'000) == 1;
            ::close(fd);
            ::close(watch);
            return opened;
        });
    }

private:
    std::string m_path;
    int m_fd;
    std::future<bool> m_released;
};

struct QuitRow
{
    const char *name;
    bool endedAfterTheEventLoop;
    bool lockHeld;
};

// The import of a file taken ends whenever it does as the program quits, also while a second
// start holds the exchange lock: the next start does not import the file a second time.
TEST(FileImporter, AnImportThatEndsAsTheProgramQuitsIsNotTakenAgain)
{
    const std::vector<QuitRow> rows = {
        {"ended while the window ran, the lock held", false, true},
        {"ended after the event loop, the lock held", true, true},
        {"ended after the event loop, the lock free", true, false},
    };
    const QString path = QStringLiteral("/imported.pdf");
    for (const QuitRow &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        {
            FileImporter running(lockPathIn(dir.path()), storePathIn(dir.path()));
            running.startPolling();
            running.forwardFiles(names({path}));
            running.handleImportedFiles();
            std::optional<MomentaryHandOver> handOver;
            if (!row.endedAfterTheEventLoop) {
                if (row.lockHeld)
                    handOver.emplace(dir.path());
                running.importEnded(QUrl::fromLocalFile(path));
                if (handOver)
                    handOver->letGo();
                running.stopPolling();
            } else {
                running.stopPolling();
                if (row.lockHeld) {
                    handOver.emplace(dir.path());
                    handOver->letGo();
                }
                running.importEnded(QUrl::fromLocalFile(path));
            }
        }
        QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
        FileImporter next(lockPathIn(dir.path()), storePathIn(dir.path()));
        next.startPolling();
        next.handleImportedFiles();
        EXPECT_TRUE(accepted.isEmpty()) << acceptedPaths(accepted).join(u' ').toStdString();
    }
}

// A file whose import ends the program (a crash, a kill) is taken again by the next start
// once, not at every start: a program that could never start again would hold every later
// hand-over with it.
TEST(FileImporter, AFileTakenAgainThatNeverEndsIsDroppedAtTheStartAfter)
{
    qztest::TempDir dir;
    const QString path = QStringLiteral("/crashes.pdf");
    {
        FileImporter running(lockPathIn(dir.path()), storePathIn(dir.path()));
        running.forwardFiles(names({path}));
        running.handleImportedFiles();
    }
    QSignalSpy accepted(PlatformHelpers::instance(), &PlatformHelpers::documentAccepted);
    {
        FileImporter next(lockPathIn(dir.path()), storePathIn(dir.path()));
        next.startPolling();
        next.handleImportedFiles();
        EXPECT_EQ(acceptedPaths(accepted), QStringList {path}) << "taken again once";
    }
    accepted.clear();
    {
        FileImporter third(lockPathIn(dir.path()), storePathIn(dir.path()));
        third.startPolling();
        third.forwardFiles(names({QStringLiteral("/later.pdf")}));
        third.handleImportedFiles();
        EXPECT_EQ(acceptedPaths(accepted), QStringList {QStringLiteral("/later.pdf")})
            << "the file that never ended is dropped, the later hand-over goes on";
    }
}

} // namespace
