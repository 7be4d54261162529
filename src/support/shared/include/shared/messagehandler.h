#pragma once

// The process-wide message handler: every Qt log record goes to the console in colour
// and, when a log file is configured, to that file. main constructs one on its stack as
// its first action and destroys it last. The state is process-wide, so that the installed
// handler function needs no object.

#include <QObject>
#include <QString>
#include <QtGlobal>

class MessageHandler : public QObject
{
    Q_OBJECT

public:
    // An empty path writes to the console only. With QT_MESSAGE_PATTERN set (and
    // QZ_FORCE_MESSAGE_HANDLER not), Qt's own handler and pattern stay in place.
    explicit MessageHandler(const QString &logFilePath);
    ~MessageHandler() override;

    static void setOutputEnabled(bool enabled);

    // The function installed with Qt; records arrive on any thread.
    static void messageHandlerCallback(QtMsgType type, const QMessageLogContext &context,
                                       const QString &message);

public Q_SLOTS:
    // Flushes the log file, if there is one.
    static void sync();
};
