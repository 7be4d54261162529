#include "shared/messagehandler.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kMaxLogFileSize = 1048576;
constexpr int kFlushIntervalMs = 5000;
constexpr qsizetype kCategoryWidth = 25;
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
    QByteArray line;
    std::unique_ptr<QFile> logFile;
    // Never deleted: destroying a timer after the application object is gone would reach
    // into Qt's already destroyed timer bookkeeping.
    QTimer *flushTimer = nullptr;
    // Set when a start of the flush timer has been requested and cleared by the flush, so
    // that records from any thread need not ask the timer whether it runs.
    std::atomic_bool flushRequested {false};
    std::atomic_bool outputEnabled {true};

    // The handler goes before the state it uses, so that a record of the final clean-up
    // reaches Qt's default handler instead.
    ~MessageHandlerState()
    {
        const QtMessageHandler previous = qInstallMessageHandler(nullptr);
        if (previous != &MessageHandler::messageHandlerCallback)
            qInstallMessageHandler(previous);
    }
};

MessageHandlerState &messageHandlerState()
{
    static MessageHandlerState state;
    return state;
}

// Messages about the handler's own trouble go to standard error, never through Qt's
// logging, so that the handler never calls itself.
void reportLogFileTrouble()
{
    std::fputs("MessageHandler: Unable to open log.txt!\n", stderr);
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
    if (!file.open(mode)) {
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
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            reportLogFileTrouble();
            return false;
        }
        return true;
    }
    if (file.pos() > kMaxLogFileSize)
        return rotateLogFile(file);
    return true;
}

void appendConsoleLine(QByteArray &line, QByteArrayView time, const MessageLevel &level,
                       const QMessageLogContext &context, const QByteArray &message)
{
    const QByteArrayView category(context.category ? context.category : "");
    const QByteArrayView function(context.function ? context.function : "");
    const QByteArrayView file(context.file ? context.file : "");
    line.append(time).append(' ');
    if (*level.colour)
        line.append(kEscape).append(level.colour);
    line.append(category);
    if (category.size() < kCategoryWidth)
        line.append(kCategoryWidth - category.size(), ' ');
    line.append(message);
    if (!function.isEmpty() || !file.isEmpty()) {
        line.append(kEscape).append("[0;37m (");
        if (!function.isEmpty())
            line.append(function).append(' ');
        if (!file.isEmpty())
            line.append(file).append(':').append(QByteArray::number(context.line));
        line.append(')');
    }
    line.append(kEscape).append("[0m");
}

void appendFileLine(QByteArray &line, QByteArrayView time, const MessageLevel &level,
                    const QMessageLogContext &context, const QByteArray &message)
{
    line.append(time)
        .append(' ')
        .append(level.name)
        .append(": ")
        .append(message)
        .append(" (")
        .append(context.file ? context.file : "")
        .append(':')
        .append(QByteArray::number(context.line))
        .append(", ")
        .append(context.function ? context.function : "")
        .append(")\n");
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
    QTimer *flushTimer = nullptr;
    {
        const QMutexLocker locker(&state.mutex);
        // One formatting serves both lines: the file time, a line feed, the console time.
        const QByteArray times = QLocale::c()
                                     .toString(QDateTime::currentDateTimeUtc(),
                                               QStringLiteral("MMM dd hh:mm:ss.zzz\nhh:mm:ss.zzz"))
                                     .toUtf8();
        const qsizetype split = times.indexOf('\n');
        const QByteArrayView fileTime = QByteArrayView(times).first(split);
        const QByteArrayView consoleTime = QByteArrayView(times).sliced(split + 1);
        const QByteArray utf8 = message.toUtf8();
        const bool outputEnabled = state.outputEnabled.load();

        QByteArray &line = state.line;
        if (line.capacity() < 1024)
            line.reserve(1024);
        line.resize(0);
        appendConsoleLine(line, consoleTime, level, context, utf8);
        if (outputEnabled) {
            // The local 8-bit encoding of Qt on this platform is UTF-8: the line is written
            // as it is, in one write, standard output being unbuffered.
            line.append('\n');
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        }

        if (state.logFile) {
            flushTimer = state.flushTimer;
            line.resize(0);
            appendFileLine(line, fileTime, level, context, utf8);
            if (outputEnabled && openLogFile(*state.logFile))
                state.logFile->write(line);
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
