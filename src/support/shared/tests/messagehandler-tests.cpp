/*
 * Checks the log handler's console lines on stdout, its file lines, its own complaints on stderr,
 * and when it is installed. A test makes a handler with a path, sends records through logRecord()
 * and reads the file through fileLines(). The installed handler, the output switch, the open file
 * and the environment belong to the whole process, so the fixture sets them up and puts them back
 * around each test. The exit test works without the fixture and runs its handler in a child
 * process.
 */
#include "shared/messagehandler.h"

#include "testsupport/fixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Restores what a test changes of the process-wide state.
class MessageHandlerTest : public ::testing::Test
{
protected:
    // With both variables gone, a new handler installs itself; tests that need them set them on
    // their own.
    void SetUp() override
    {
        m_pattern = qgetenv("QT_MESSAGE_PATTERN");
        // qgetenv() gives an empty array both for an unset variable and for an empty one, so this
        // flag is what tells TearDown() whether to set or to unset it. Both reads must come before
        // the variable is removed.
        m_hadPattern = qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN");
        qunsetenv("QT_MESSAGE_PATTERN");
        qunsetenv("QZ_FORCE_MESSAGE_HANDLER");
    }

    void TearDown() override
    {
        // The switch is static and outlasts the handler of the test that turned it off.
        MessageHandler::setOutputEnabled(true);
        // Leaves no file behind in the handler's state for the next test.
        testing::internal::CaptureStdout();
        {
            // An empty path means console only, so this handler takes the place of one that still
            // has a file open.
            const MessageHandler consoleOnly {QString()};
        }
        testing::internal::GetCapturedStdout();
        // A console-only handler stays installed after its destruction, so Qt's own has to be put
        // back by hand.
        qInstallMessageHandler(nullptr);
        qunsetenv("QZ_FORCE_MESSAGE_HANDLER");
        if (m_hadPattern)
            qputenv("QT_MESSAGE_PATTERN", m_pattern);
        else
            qunsetenv("QT_MESSAGE_PATTERN");
    }

    // Members are destroyed after TearDown(), so the handler has let go of the log before its
    // folder is deleted.
    qztest::TempDir m_dir;

private:
    QByteArray m_pattern;
    bool m_hadPattern = false;
};

// Sends one record and gives back the console output it made.
std::string logRecord(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Calls the callback directly, past Qt's filtering by category. This also lets the fatal row
    // run: Qt ends the process after a fatal message, the callback alone does not.
    testing::internal::CaptureStdout();
    MessageHandler::messageHandlerCallback(type, context, message);
    return testing::internal::GetCapturedStdout();
}

QByteArray fileLines(const QString &path)
{
    // Records may not have reached the disk when the callback returns, so a read without this
    // could miss the newest lines.
    MessageHandler::sync();
    return qztest::readFile(path);
}

// Qt has no call that only asks for the installed handler. Installing another returns the former
// one, which is put back straight away.
bool installedHandlerIsOurs()
{
    const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(previous);
    return previous == &MessageHandler::messageHandlerCallback;
}

// The console time takes 13 characters with its blank, the file time 20 because of the month and
// day in front. The tests cut the lines at these positions.
const QRegularExpression kConsoleTime(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d $"));
const QRegularExpression
    kFileTime(QStringLiteral("^[A-Z][a-z][a-z] \\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d $"));

TEST_F(MessageHandlerTest, WritesTheConsoleAndTheFileLine)
{
    struct Row
    {
        const char *name;
        QtMsgType type;
        const char *file;
        int line;
        const char *function;
        const char *category;
        QString message;
        std::string console; // after the time and its blank
        std::string fileLine; // after the time and its blank
    };
    const std::vector<Row> rows {
        {"warning with location", QtWarningMsg, "a.cpp", 7, "f", "qz.filesystem",
         QStringLiteral("m ä"),
         "\x1b[01;33mqz.filesystem            m ä\x1b[0;37m (f a.cpp:7)\x1b[0m\n",
         "Warning: m ä (a.cpp:7, f)\n"},
        {"without location", QtInfoMsg, nullptr, 0, nullptr, "default", QStringLiteral("m"),
         "\x1b[01;32mdefault                  m\x1b[0m\n", "Info: m (:0, )\n"},
        {"long category, file only", QtDebugMsg, "b.cpp", 3, nullptr,
         "qz.synchronizer.cloudarchive", QStringLiteral("m"),
         "\x1b[02;32mqz.synchronizer.cloudarchivem\x1b[0;37m (b.cpp:3)\x1b[0m\n",
         "Debug: m (b.cpp:3, )\n"},
        {"category of exactly 25", QtCriticalMsg, nullptr, 5, "g", "qz.scene.clipboardglyph.x",
         QStringLiteral("m"), "\x1b[01;31mqz.scene.clipboardglyph.xm\x1b[0;37m (g )\x1b[0m\n",
         "Critical: m (:5, g)\n"},
        {"fatal", QtFatalMsg, "c.cpp", 1, "h", "qz.x", QStringLiteral("m"),
         "\x1b[01;31mqz.x                     m\x1b[0;37m (h c.cpp:1)\x1b[0m\n",
         "Fatal: m (c.cpp:1, h)\n"},
        {"unknown type", static_cast<QtMsgType>(7), nullptr, 0, nullptr, "qz.x",
         QStringLiteral("m"), "qz.x                     m\x1b[0m\n", ": m (:0, )\n"},
    };
    const QString path = m_dir.filePath(QStringLiteral("log.txt"));
    const MessageHandler handler(path);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // All rows append to one log, so its former length tells where this row's line begins.
        const QByteArray before = fileLines(path);
        const QMessageLogContext context(row.file, row.line, row.function, row.category);
        const std::string console = logRecord(row.type, context, row.message);
        // Guards the cuts that follow: substr(13) throws on a shorter string.
        ASSERT_GT(console.size(), 13u);
        EXPECT_TRUE(kConsoleTime.match(QString::fromStdString(console.substr(0, 13))).hasMatch())
            << console;
        EXPECT_EQ(console.substr(13), row.console);

        const QByteArray added = fileLines(path).mid(before.size());
        ASSERT_GT(added.size(), 20);
        EXPECT_TRUE(kFileTime.match(QString::fromUtf8(added.left(20))).hasMatch()) << added.data();
        EXPECT_EQ(added.mid(20).toStdString(), row.fileLine);
    }
}

TEST_F(MessageHandlerTest, DisabledOutputWritesNothing)
{
    const QString path = m_dir.filePath(QStringLiteral("log.txt"));
    const MessageHandler handler(path);
    MessageHandler::setOutputEnabled(false);
    const QMessageLogContext context("a.cpp", 1, "f", "qz.x");
    EXPECT_EQ(logRecord(QtWarningMsg, context, QStringLiteral("m")), "");
    EXPECT_EQ(fileLines(path), QByteArray());
}

TEST_F(MessageHandlerTest, MovesALargeLogAsideBeforeWriting)
{
    // The limit is 1048576 bytes, and a log of just that size is still appended to; one more byte
    // makes it move.
    const QByteArray full(1048576, 'x');
    const QByteArray over(1048577, 'y');
    struct Row
    {
        const char *name;
        QByteArray log;
        bool oldIsFolder;
        bool moved;
    };
    const std::vector<Row> rows {
        {"exactly the limit is appended to", full, false, false},
        {"one byte over moves to .old", over, false, true},
        // The folder cannot be deleted or replaced, so the log cannot move aside.
        {"a log that cannot move is kept", over, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has a folder of its own, so no ".old" is left over from the row before.
        const qztest::TempDir dir;
        const QString path = dir.writeFile(QStringLiteral("log.txt"), row.log);
        const QString oldPath = path + QStringLiteral(".old");
        // The file inside keeps the folder from being removed as an empty one. In the other rows
        // an earlier ".old" exists, which a move has to replace.
        if (row.oldIsFolder)
            dir.writeFile(QStringLiteral("log.txt.old/keep"), "k");
        else
            dir.writeFile(QStringLiteral("log.txt.old"), "earlier");

        const MessageHandler handler(path);
        logRecord(QtInfoMsg, QMessageLogContext("a.cpp", 1, "f", "qz.x"), QStringLiteral("m"));
        const QByteArray log = fileLines(path);
        if (row.moved) {
            EXPECT_EQ(qztest::readFile(oldPath), row.log);
            EXPECT_TRUE(log.endsWith("Info: m (a.cpp:1, f)\n"));
            // The new log starts empty and holds only the one record, far less than 100 bytes.
            EXPECT_LT(log.size(), 100);
        } else {
            EXPECT_TRUE(log.startsWith(row.log));
            EXPECT_TRUE(log.endsWith("Info: m (a.cpp:1, f)\n"));
            // 20 characters of time and blank plus the 21 of "Info: m (a.cpp:1, f)" with its line
            // break.
            EXPECT_EQ(log.size(), row.log.size() + 41);
        }
        if (row.oldIsFolder) {
            EXPECT_EQ(qztest::readFile(oldPath + QStringLiteral("/keep")), "k");
        } else if (!row.moved) {
            EXPECT_EQ(qztest::readFile(oldPath), "earlier");
        }
    }
}

TEST_F(MessageHandlerTest, OnlyTheUserMayReadTheLog)
{
    struct Row
    {
        const char *name;
        // Empty: no log yet.
        QByteArray log;
    };
    const std::vector<Row> rows {
        {"a new log", {}},
        {"a log an older run left readable by all", "earlier\n"},
        {"a log that is moved aside", QByteArray(1048577, 'y')},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const qztest::TempDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        if (!row.log.isEmpty()) {
            dir.writeFile(QStringLiteral("log.txt"), row.log);
            // Sets the mode outright, since that of a newly written file depends on the umask. The
            // handler has to narrow a log that already exists, not just create new ones privately.
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        }
        const MessageHandler handler(path);
        logRecord(QtInfoMsg, QMessageLogContext("a.cpp", 1, "f", "qz.x"), QStringLiteral("m"));
        MessageHandler::sync();
        struct stat info;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask drops the file type, which st_mode carries beside the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

TEST_F(MessageHandlerTest, OpenLogGrowsByAtMostOneLineBeforeItMoves)
{
    // Six bytes below the limit, so opening moves nothing. The first line adds 45 bytes and takes
    // the log to 1048615, 39 over. The size is looked at before a line is written, so only the
    // second record moves the log and begins a new one.
    const QByteArray start(1048570, 'x');
    const QString path = m_dir.writeFile(QStringLiteral("log.txt"), start);
    const MessageHandler handler(path);
    const QMessageLogContext context("a.cpp", 1, "f", "qz.x");
    logRecord(QtInfoMsg, context, QStringLiteral("first"));
    logRecord(QtInfoMsg, context, QStringLiteral("second"));
    const QByteArray old = qztest::readFile(path + QStringLiteral(".old"));
    EXPECT_TRUE(old.startsWith(start));
    EXPECT_TRUE(old.endsWith("Info: first (a.cpp:1, f)\n"));
    const QByteArray log = fileLines(path);
    EXPECT_TRUE(log.endsWith("Info: second (a.cpp:1, f)\n"));
    EXPECT_EQ(log.count('\n'), 1);
}

TEST_F(MessageHandlerTest, UnopenableLogCostsOnlyTheFileLine)
{
    // The folder does not exist, and the handler does not create it.
    const QString path = m_dir.filePath(QStringLiteral("missing/log.txt"));
    // Begins before the handler is made, so the text below covers both its construction and the
    // one record. Stdout is a separate capture and can run inside this one.
    testing::internal::CaptureStderr();
    const MessageHandler handler(path);
    const std::string console
        = logRecord(QtWarningMsg, QMessageLogContext("a.cpp", 1, "f", "qz.x"), "m");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "MessageHandler: Unable to open log.txt!\nMessageHandler: Unable to open log.txt!\n");
    EXPECT_NE(console.find("qz.x"), std::string::npos);
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(MessageHandlerTest, MessagePatternKeepsQtsHandlerUnlessForced)
{
    struct Row
    {
        const char *name;
        bool forced;
    };
    for (const Row &row : {Row {"pattern only", false}, Row {"forced", true}}) {
        SCOPED_TRACE(row.name);
        const qztest::TempDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        // Set before the handler is made, as the constructor is where the choice of handler falls.
        qputenv("QT_MESSAGE_PATTERN", "%{message}");
        if (row.forced)
            qputenv("QZ_FORCE_MESSAGE_HANDLER", "1");
        testing::internal::CaptureStderr();
        {
            // The inner scope ends the handler before the capture is read, so output of its
            // destructor would be noticed too.
            const MessageHandler handler(path);
            EXPECT_EQ(installedHandlerIsOurs(), row.forced);
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  row.forced ? ""
                             : "MessageHandler: Not installing custom logger as QT_MESSAGE_PATTERN "
                               "is set; I assume you know best...\n");
        // A handler that steps back for the pattern does not even create its log.
        EXPECT_EQ(QFile::exists(path), row.forced);
        qunsetenv("QZ_FORCE_MESSAGE_HANDLER");
        qunsetenv("QT_MESSAGE_PATTERN");
    }
}

TEST_F(MessageHandlerTest, DestructionRestoresQtsHandlerOnlyWithAnOpenFile)
{
    {
        const MessageHandler handler(m_dir.filePath(QStringLiteral("log.txt")));
        EXPECT_TRUE(installedHandlerIsOurs());
    }
    EXPECT_FALSE(installedHandlerIsOurs());
    {
        // Without a file the destructor leaves the callback installed, so console logging goes on
        // after the object is gone.
        const MessageHandler handler {QString()};
        EXPECT_TRUE(installedHandlerIsOurs());
    }
    EXPECT_TRUE(installedHandlerIsOurs());
}

TEST_F(MessageHandlerTest, RecordsFromManyThreadsStayWholeLines)
{
    const QString path = m_dir.filePath(QStringLiteral("log.txt"));
    const MessageHandler handler(path);
    constexpr int kThreads = 4;
    constexpr int kRecords = 200;
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // The thread's index serves as line number; the pattern below allows one digit, so at
            // most ten threads fit.
            const QMessageLogContext context("a.cpp", t, "f", "qz.x");
            for (int i = 0; i < kRecords; ++i)
                MessageHandler::messageHandlerCallback(QtInfoMsg, context,
                                                       QStringLiteral("record %1").arg(i));
        });
    }
    // All threads must be done before the capture ends, or late records would miss it.
    for (auto &thread : threads)
        thread.join();
    const std::string console = testing::internal::GetCapturedStdout();

    const QRegularExpression fileLine(
        QStringLiteral("^[A-Z][a-z][a-z] \\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d Info: record \\d+ "
                       "\\(a\\.cpp:\\d, f\\)$"));
    const QList<QByteArray> lines = fileLines(path).split('\n');
    // Splitting after the final line break yields one empty piece more: 800 records give 801.
    // Ending the test here on a wrong count keeps the indexes below in range.
    ASSERT_EQ(lines.size(), kThreads * kRecords + 1);
    for (int i = 0; i < kThreads * kRecords; ++i)
        ASSERT_TRUE(fileLine.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].data();
    EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), kThreads * kRecords);
}

// Writes a record while the process's statics are destroyed, as Qt's clean-up does at exit
// (the unloading of its plugins, with debug logging on).
struct LateRecord
{
    // Names its place and category itself, so the record does not depend on a category object that
    // may already be destroyed.
    ~LateRecord() { QMessageLogger("late.cpp", 1, "end", "qz.test").info("late record"); }
};

TEST(MessageHandlerExit, RecordsOfTheLastMomentOfExitReachTheFile)
{
    // The death test's child runs this body again and takes the parent's folder.
    constexpr char kFolder[] = "QZ_TEST_EXIT_LOG_FOLDER";
    // Stays empty in the child, so only the parent owns the folder and deletes it.
    std::optional<qztest::TempDir> dir;
    if (!qEnvironmentVariableIsSet(kFolder)) {
        dir.emplace();
        qputenv(kFolder, dir->path().toUtf8());
    }
    const QString path = qEnvironmentVariable(kFolder) + QStringLiteral("/log.txt");
    // The statement runs in the child alone. std::exit() destroys statics in the reverse order of
    // their construction but no locals, so the late record is sent while the handler, never
    // deleted, is still installed.
    EXPECT_EXIT(
        {
            qunsetenv("QT_MESSAGE_PATTERN");
            // Made before the handler's state, so destroyed after it; the handler stays
            // installed to the end, as one whose owner never ends.
            static const LateRecord late;
            [[maybe_unused]] static const MessageHandler *const handler = new MessageHandler(path);
            QMessageLogger("early.cpp", 1, "start", "qz.test").info("early record");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // Only the parent gets here, after the child has ended, so the file can be read without
    // sync().
    qunsetenv(kFolder);
    const QByteArray lines = qztest::readFile(path);
    EXPECT_TRUE(lines.contains("early record")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("late record")) << lines.toStdString();
}

} // namespace
