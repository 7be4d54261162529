#include "shared/messagehandler.h"

#include "log-time.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr qint64 kMaxLogFileSize = 1048576;
constexpr int kFlushIntervalMs = 5000;
constexpr size_t kCategoryWidth = 25;
constexpr char kEscape = '\x1b';

struct MessageLevel
{
    const char *name;
    const char *colour;
};

MessageLevel messageLevelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return {"Debug", "[02;32m"};
    case QtWarningMsg:
        return {"Warning", "[01;33m"};
    case QtCriticalMsg:
        return {"Critical", "[01;31m"};
    case QtFatalMsg:
        return {"Fatal", "[01;31m"};
    case QtInfoMsg:
        return {"Info", "[01;32m"};
    }
    return {"", ""};
}

struct MessageHandlerState
{
    QMutex mutex;
    // Reused for every line, console and file alike.
    std::string line;
    std::unique_ptr<QFile> logFile;
    // Never deleted: destroying a timer after the application object is gone would reach
    // into Qt's already destroyed timer bookkeeping.
    QTimer *flushTimer = nullptr;
    // Set when a start of the flush timer has been requested and cleared by the flush, so
    // that records from any thread need not ask the timer whether it runs.
    std::atomic_bool flushRequested {false};
    std::atomic_bool outputEnabled {true};
    // Set once the process's statics are being destroyed: the flush timer never fires again,
    // so every record goes to the file at once.
    bool exiting = false;
};

MessageHandlerState &messageHandlerState();

// Flushes what the file holds when the process's statics go, and every record after it.
struct FlushAtExit
{
    ~FlushAtExit()
    {
        MessageHandlerState &state = messageHandlerState();
        const QMutexLocker locker(&state.mutex);
        state.exiting = true;
        if (state.logFile)
            state.logFile->flush();
    }
};

// Never destroyed: records arrive until the process's last moment, from other threads and
// from Qt's own clean-up at exit (the unloading of its plugins), after the statics made
// with the handler are gone.
MessageHandlerState &messageHandlerState()
{
    static MessageHandlerState *const state = new MessageHandlerState;
    static const FlushAtExit flushAtExit;
    return *state;
}

// Messages about the handler's own trouble go to standard error, never through Qt's
// logging, so that the handler never calls itself.
void reportLogFileTrouble()
{
    std::fputs("MessageHandler: Unable to open log.txt!\n", stderr);
}

// The log names the user's documents and folders: only the user may read it, also a log that
// an older build created with the default mode.
bool openPrivately(QFile &file, QIODevice::OpenMode mode)
{
    constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
        | QFileDevice::ExeOther;
    if (!file.open(mode, ownerOnly))
        return false;
    if (file.permissions() & others)
        file.setPermissions(ownerOnly);
    return true;
}

bool rotateLogFile(QFile &file)
{
    if (file.isOpen())
        file.close();
    const QString fileName = file.fileName();
    const QString oldName = fileName + QStringLiteral(".old");
    QFile::remove(oldName);
    // When the log cannot be moved aside it is kept and appended to; a plain write-only
    // open would empty it.
    const bool moved = QFile::rename(fileName, oldName);
    const QIODevice::OpenMode mode
        = moved ? QIODevice::WriteOnly : (QIODevice::WriteOnly | QIODevice::Append);
    if (!openPrivately(file, mode)) {
        reportLogFileTrouble();
        return false;
    }
    return true;
}

// Runs before every write, so the file grows past the limit by at most one line.
bool openLogFile(QFile &file)
{
    if (!file.isOpen()) {
        if (file.exists() && file.size() > kMaxLogFileSize)
            return rotateLogFile(file);
        if (!openPrivately(file, QIODevice::WriteOnly | QIODevice::Append)) {
            reportLogFileTrouble();
            return false;
        }
        return true;
    }
    if (file.pos() > kMaxLogFileSize)
        return rotateLogFile(file);
    return true;
}

// The lines are put together in a std::string: QByteArray's appends of a count of one
// character and of C strings (measured through its insert path and strlen) cost more than
// the rest of the line.
std::string_view viewOf(const char *text)
{
    return text ? std::string_view(text) : std::string_view();
}

void appendLineNumber(std::string &line, int number)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    line.append(digits, static_cast<size_t>(end - digits));
}

void appendConsoleLine(std::string &line, std::string_view time, const MessageLevel &level,
                       const QMessageLogContext &context, std::string_view message)
{
    const std::string_view category = viewOf(context.category);
    const std::string_view function = viewOf(context.function);
    const std::string_view file = viewOf(context.file);
    line.append(time).push_back(' ');
    if (*level.colour)
        line.append(1, kEscape).append(level.colour);
    line.append(category);
    if (category.size() < kCategoryWidth)
        line.append(kCategoryWidth - category.size(), ' ');
    line.append(message);
    if (!function.empty() || !file.empty()) {
        line.append(1, kEscape).append("[0;37m (");
        if (!function.empty())
            line.append(function).push_back(' ');
        if (!file.empty()) {
            line.append(file).push_back(':');
            appendLineNumber(line, context.line);
        }
        line.push_back(')');
    }
    line.append(1, kEscape).append("[0m");
}

void appendFileLine(std::string &line, std::string_view time, const MessageLevel &level,
                    const QMessageLogContext &context, std::string_view message)
{
    line.append(time).append(1, ' ').append(level.name).append(": ").append(message).append(" (");
    line.append(viewOf(context.file)).push_back(':');
    appendLineNumber(line, context.line);
    line.append(", ").append(viewOf(context.function)).append(")\n");
}

} // namespace

MessageHandler::MessageHandler(const QString &logFilePath)
{
    if (qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN")
        && !qEnvironmentVariableIsSet("QZ_FORCE_MESSAGE_HANDLER")) {
        std::fputs("MessageHandler: Not installing custom logger as QT_MESSAGE_PATTERN is set; I "
                   "assume you know best...\n",
                   stderr);
        return;
    }
    auto &state = messageHandlerState();
    qInstallMessageHandler(&MessageHandler::messageHandlerCallback);
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    const QMutexLocker locker(&state.mutex);
    // An earlier handler's file goes in either case: a handler without a path writes to
    // the console only.
    state.logFile.reset();
    if (!logFilePath.isEmpty()) {
        state.logFile = std::make_unique<QFile>(logFilePath);
        openLogFile(*state.logFile);
    }

    if (!state.flushTimer) {
        state.flushTimer = new QTimer;
        QObject::connect(state.flushTimer, &QTimer::timeout, state.flushTimer,
                         &MessageHandler::sync);
    }
    state.flushTimer->setInterval(kFlushIntervalMs);
    state.flushTimer->setSingleShot(true);
}

MessageHandler::~MessageHandler()
{
    auto &state = messageHandlerState();
    const QMutexLocker locker(&state.mutex);
    if (state.logFile && state.logFile->isOpen())
        qInstallMessageHandler(nullptr);
}

void MessageHandler::setOutputEnabled(bool enabled)
{
    messageHandlerState().outputEnabled.store(enabled);
}

void MessageHandler::sync()
{
    auto &state = messageHandlerState();
    state.flushRequested.store(false);
    const QMutexLocker locker(&state.mutex);
    if (state.logFile)
        state.logFile->flush();
}

void MessageHandler::messageHandlerCallback(QtMsgType type, const QMessageLogContext &context,
                                            const QString &message)
{
    const MessageLevel level = messageLevelOf(type);
    auto &state = messageHandlerState();
    // The time and the text need no lock: only what touches the shared line and the file
    // waits for other threads.
    const std::array<char, qzlog::detail::kLogTimeSize> times
        = qzlog::detail::logLineTime(QDateTime::currentMSecsSinceEpoch());
    const std::string_view fileTime(times.data(), times.size());
    const std::string_view consoleTime
        = fileTime.substr(fileTime.size() - qzlog::detail::kConsoleTimeSize);
    const QByteArray utf8 = message.toUtf8();
    const std::string_view text(utf8.constData(), static_cast<size_t>(utf8.size()));
    QTimer *flushTimer = nullptr;
    {
        const QMutexLocker locker(&state.mutex);
        const bool outputEnabled = state.outputEnabled.load();

        std::string &line = state.line;
        if (line.capacity() < 1024)
            line.reserve(1024);
        line.clear();
        appendConsoleLine(line, consoleTime, level, context, text);
        if (outputEnabled) {
            // The local 8-bit encoding of Qt on this platform is UTF-8: the line is written
            // as it is, in one write, standard output being unbuffered.
            line.push_back('\n');
            std::fwrite(line.data(), 1, line.size(), stdout);
        }

        if (state.logFile) {
            if (!state.exiting)
                flushTimer = state.flushTimer;
            line.clear();
            appendFileLine(line, fileTime, level, context, text);
            if (outputEnabled && openLogFile(*state.logFile)) {
                state.logFile->write(line.data(), static_cast<qint64>(line.size()));
                if (state.exiting)
                    state.logFile->flush();
            }
        }
    }

    // Queued to the timer's own thread. A running timer is not restarted, so the file is
    // flushed about five seconds after the first record that follows the previous flush.
    if (flushTimer && !state.flushRequested.exchange(true)) {
        QMetaObject::invokeMethod(
            flushTimer,
            [flushTimer] {
                if (!flushTimer->isActive())
                    flushTimer->start();
            },
            Qt::QueuedConnection);
    }
}
