#pragma once

// One running program per home (the settings and the library it uses), and the channel
// through which a second start hands its file arguments to it. The guard is an exclusive lock
// on a file of the runtime folder named after the home: the kernel drops it when the holder
// ends, also when it crashes. The channel is the settings value "FileImported" (each path
// followed by ";"; a path whose name is not UTF-8 as its file URL, which keeps the name's
// bytes), which the running program polls once a second while its event loop runs. A program
// that is ending takes nothing more, and a second start waits until its paths are taken or the
// running program has ended. Paths taken stay in the value "FileImportsTaken" until their
// import has ended: a program that ends first hands them to the next start, which takes them
// again.

#include <QBasicTimer>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>

class FileImporter : public QObject
{
    Q_OBJECT

public:
    // The lock file lies in the runtime folder, named after the settings and data folders of
    // the home, and the value in the settings file of the organisation "corvantine" and the
    // application "desktop", whatever names the program later takes (test mode renames the
    // application).
    FileImporter();
    FileImporter(const QString &lockFilePath, const QString &handOverFilePath);
    ~FileImporter() override;

    // Empty when no folder of this user's alone can be had for it (see lockFolderError).
    static QString defaultLockFilePath();
    static QString defaultHandOverFilePath();

    void setHasArguments(bool hasArguments) { m_hasArguments = hasArguments; }
    bool isOtherInstanceRunning() const;
    // Why no lock could be taken, when the folder for it could not be had: this start must
    // not run then, for it could not tell whether another one runs.
    QString lockFolderError() const { return m_lockFolderError; }

    // Adds the paths, as the file system names them, to those still pending, so that no
    // hand-over is lost to another one stored in the same second.
    void forwardFiles(const QList<QByteArray> &paths);
    // Hands the paths that the last program took and did not import to this one's first poll,
    // then polls.
    void startPolling();
    // The event loop has ended: what is handed over now waits for the next program.
    void stopPolling();

    enum class HandOver {
        // The running program took the paths.
        Taken,
        // The running program ended without them: this start is the running program now,
        // and its first poll takes them.
        ThisStartRuns,
        // Neither happened in time: the paths are taken back.
        Failed,
    };
    // A second start's hand-over: stores the paths and waits until the running program has
    // taken them or has ended.
    HandOver handOver(const QList<QByteArray> &paths, std::chrono::milliseconds limit);

public Q_SLOTS:
    // Hands every pending path to the platform helpers and keeps it as taken.
    void handleImportedFiles();
    // The import of a file has ended, imported or refused: it is no longer taken.
    void importEnded(const QUrl &url);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    static QString lockFileName();
    // Adds the text to what is pending, trying the exchange lock until the deadline; false
    // when it could not be had, and the text waits in this process for its next poll.
    bool storeForRunningProgram(const QString &text, QDeadlineTimer deadline);
    QString pendingText() const;
    void storePendingText(const QString &text);
    // A list of the hand-over file kept under `key`; an empty one removes the key.
    QString storedText(const char *key) const;
    void storeText(const char *key, const QString &text);
    // Under the exchange lock: the last program's taken paths back to pending, once, and the
    // imports that ended since the last call no longer taken.
    void settleTakenFiles();
    enum class InstanceLock { Taken, HeldElsewhere, Unavailable };
    InstanceLock takeInstanceLock();

    QString m_lockFilePath;
    QString m_handOverFilePath;
    QString m_exchangeLockPath;
    QString m_lockFolderError;
    // This program's own paths that found the exchange lock held.
    QString m_heldText;
    // Imports that ended while the exchange lock was held elsewhere.
    QStringList m_endedImports;
    bool m_retakePending = false;
    bool m_pollingStopped = false;
    int m_lockFd = -1;
    bool m_otherRunning = false;
    bool m_hasArguments = false;
    QBasicTimer m_pollTimer;
};
