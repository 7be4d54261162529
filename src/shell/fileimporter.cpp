#include "fileimporter.h"

#include "log-categories.h"
#include "platformhelpers.h"

#include "filesystem/native-path.h"
#include "filesystem/private-files.h"
#include "shared/log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTimerEvent>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const char kHandOverKey[] = "FileImported";
const char kTakenKey[] = "FileImportsTaken";
// The paths that a start took again from the last one: a path still taken at the next start
// was tried twice and ended neither time (its import may end the program), and is dropped.
const char kRetakenKey[] = "FileImportsRetaken";
constexpr int kPollIntervalMs = 1000;
// How often a second start looks whether its paths were taken or the running program ended.
constexpr std::chrono::milliseconds kHandOverCheckInterval {50};
// How long a program that is ending waits for the exchange lock to note what it imported: a
// hand-over holds it for moments only, and no later poll would note it instead.
constexpr int kEndedNoteLimitMs = 500;

int openForLock(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Second starts and the running program change the value from several processes: each
// read-modify-write holds this lock, so none of them loses what another stored meanwhile.
// It is tried until the deadline, never waited for in the kernel: the running program takes
// it on its window's thread, where a holder that does not let go would freeze the window.
class ExchangeLock
{
public:
    ExchangeLock(const QString &path, QDeadlineTimer deadline) : m_fd(openForLock(path))
    {
        if (m_fd < 0)
            return;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            std::this_thread::sleep_for(kHandOverCheckInterval);
        }
    }
    ~ExchangeLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ExchangeLock(const ExchangeLock &) = delete;
    ExchangeLock &operator=(const ExchangeLock &) = delete;

    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd;
};

// The folder of the locks: another user who can make, hold or replace a lock there keeps the
// program from starting or freezes its window. The runtime folder is the user's alone; without
// one the shared temporary folder is everybody's (another user may even have made the folder
// that Qt falls back to there), so the locks go to a folder of the home instead.
// Empty, with the reason in `error`, when no such folder can be had.
QString lockFolder(QString &error)
{
    // Qt falls back to the shared temporary folder itself when the runtime folder is not the
    // user's: only the one named is taken.
    const QString named = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (!named.isEmpty() && named != u".") {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (QDir::cleanPath(runtime) == named && privatefiles::ownPrivateFolder(runtime))
            return runtime;
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) {
        error = QStringLiteral("there is neither a runtime folder nor a data folder");
        return {};
    }
    const QString folder = data + QStringLiteral("/corvantine/locks");
    if (auto made = privatefiles::ownPrivateFolder(folder); !made) {
        error = made.unwrap_error_as();
        return {};
    }
    return folder;
}

// The folder as the file system resolves it, also while its last parts do not exist yet: a
// home spelled through a link or with "..", before or after its folders are made, is one.
QString resolvedFolder(const QString &path)
{
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        missing.prepend(existing.mid(slash + 1));
        existing.truncate(slash);
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return QDir(canonical.isEmpty() ? existing : canonical)
        .filePath(missing.join(QLatin1Char('/')));
}

// A file name may hold the ";" that ends each path: it goes over as "\;", and a "\" of the
// name as "\\", so that a plain path reads as it was written.
QString escapedForHandOver(const QString &path)
{
    QString escaped;
    escaped.reserve(path.size());
    for (const QChar c : path) {
        if (c == u';' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// The paths of a hand-over text, empty parts left out.
QStringList splitHandOverText(const QString &text)
{
    QStringList paths;
    QString path;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size()) {
            path += text.at(++i);
        } else if (c == u';') {
            if (!path.isEmpty())
                paths.append(std::exchange(path, QString()));
        } else {
            path += c;
        }
    }
    if (!path.isEmpty())
        paths.append(path);
    return paths;
}

QString joinedHandOverText(const QStringList &paths)
{
    QString text;
    for (const QString &path : paths)
        text += escapedForHandOver(path) + QLatin1Char(';');
    return text;
}

// A path as the hand-over holds it: as itself, or as its file URL where a QString would lose
// bytes of its name that are not UTF-8. Paths are absolute, so a URL is told by its scheme.
QString handOverEntry(const QByteArray &path)
{
    return nativepath::namedByString(path)
        ? QFile::decodeName(path)
        : QString::fromLatin1(nativepath::fileUrl(path).toEncoded());
}

QUrl handOverUrl(const QString &entry)
{
    if (entry.startsWith(QLatin1String("file:")))
        return QUrl(entry, QUrl::StrictMode);
    return QUrl::fromLocalFile(entry);
}

// Each path made absolute and followed by ";". The running program has a working folder of
// its own: a relative path names the file meant only here.
QString handOverText(const QList<QByteArray> &paths)
{
    const QByteArray workingFolder = nativepath::currentFolder();
    QString text;
    for (const QByteArray &path : paths) {
        if (!path.isEmpty())
            text += escapedForHandOver(
                        handOverEntry(nativepath::absoluteCleanPath(path, workingFolder)))
                + QLatin1Char(';');
    }
    return text;
}

} // namespace

FileImporter::FileImporter() : FileImporter(defaultLockFilePath(), defaultHandOverFilePath()) { }

FileImporter::FileImporter(const QString &lockFilePath, const QString &handOverFilePath)
    : m_lockFilePath(lockFilePath),
      m_handOverFilePath(handOverFilePath),
      m_exchangeLockPath(lockFilePath + QStringLiteral(".handover"))
{
    if (lockFilePath.isEmpty()) {
        lockFolder(m_lockFolderError);
        return;
    }
    m_otherRunning = takeInstanceLock() == InstanceLock::HeldElsewhere;
}

FileImporter::InstanceLock FileImporter::takeInstanceLock()
{
    const int fd = openForLock(m_lockFilePath);
    if (fd < 0) {
        // Without a lock file this process can't tell: it starts as the first one.
        LOG_WARNING(lcPeApp, "Cannot open the instance lock {}: {}", m_lockFilePath,
                    std::strerror(errno));
        return InstanceLock::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? InstanceLock::HeldElsewhere : InstanceLock::Unavailable;
    }
    m_lockFd = fd;
    return InstanceLock::Taken;
}

FileImporter::~FileImporter()
{
    m_pollTimer.stop();
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString FileImporter::defaultLockFilePath()
{
    QString error;
    const QString folder = lockFolder(error);
    return folder.isEmpty() ? QString() : folder + u'/' + lockFileName();
}

QString FileImporter::lockFileName()
{
    // One user's homes share the runtime folder (all of them share the fallback when
    // XDG_RUNTIME_DIR is unset): the name tells whose settings and library the lock guards.
    const QByteArray home
        = (resolvedFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
           + QLatin1Char('\n')
           + resolvedFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)))
              .toUtf8();
    const QByteArray key
        = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("corvantine-desktop-") + QString::fromLatin1(key)
        + QStringLiteral(".lock");
}

QString FileImporter::defaultHandOverFilePath()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/corvantine/desktop.conf");
}

bool FileImporter::isOtherInstanceRunning() const
{
    return m_otherRunning && m_hasArguments;
}

QString FileImporter::pendingText() const
{
    QSettings store(m_handOverFilePath, QSettings::IniFormat);
    return store.value(kHandOverKey).toString();
}

void FileImporter::storePendingText(const QString &text)
{
    QSettings store(m_handOverFilePath, QSettings::IniFormat);
    store.setValue(kHandOverKey, text);
    store.sync();
}

QString FileImporter::storedText(const char *key) const
{
    QSettings store(m_handOverFilePath, QSettings::IniFormat);
    return store.value(QLatin1String(key)).toString();
}

void FileImporter::storeText(const char *key, const QString &text)
{
    QSettings store(m_handOverFilePath, QSettings::IniFormat);
    if (text.isEmpty())
        store.remove(QLatin1String(key));
    else
        store.setValue(QLatin1String(key), text);
    store.sync();
}

void FileImporter::forwardFiles(const QList<QByteArray> &paths)
{
    storeForRunningProgram(handOverText(paths), QDeadlineTimer(0));
}

bool FileImporter::storeForRunningProgram(const QString &text, QDeadlineTimer deadline)
{
    if (text.isEmpty())
        return true;
    ExchangeLock lock(m_exchangeLockPath, deadline);
    if (!lock.isHeld()) {
        // This program's own paths wait for its first poll that takes the lock.
        m_heldText += text;
        return false;
    }
    storePendingText(pendingText() + text);
    return true;
}

FileImporter::HandOver FileImporter::handOver(const QList<QByteArray> &paths,
                                              std::chrono::milliseconds limit)
{
    const QString text = handOverText(paths);
    if (text.isEmpty())
        return HandOver::Taken;
    const QDeadlineTimer deadline(limit);
    if (!storeForRunningProgram(text, deadline))
        return HandOver::Failed;
    for (;;) {
        {
            ExchangeLock lock(m_exchangeLockPath, deadline);
            if (!lock.isHeld())
                return HandOver::Failed;
            const QString pending = pendingText();
            if (!pending.contains(text))
                return HandOver::Taken;
            // The running program ended, or crashed, without them: they wait for this
            // start's own first poll.
            if (takeInstanceLock() == InstanceLock::Taken) {
                m_otherRunning = false;
                return HandOver::ThisStartRuns;
            }
            if (deadline.hasExpired()) {
                storePendingText(QString(pending).remove(pending.indexOf(text), text.size()));
                return HandOver::Failed;
            }
        }
        std::this_thread::sleep_for(kHandOverCheckInterval);
    }
}

void FileImporter::startPolling()
{
    m_retakePending = true;
    m_pollTimer.start(kPollIntervalMs, this);
}

void FileImporter::settleTakenFiles()
{
    QStringList taken = splitHandOverText(storedText(kTakenKey));
    QStringList retaken = splitHandOverText(storedText(kRetakenKey));
    const bool changed = !m_endedImports.isEmpty() || m_retakePending;
    for (const QString &ended : std::exchange(m_endedImports, {})) {
        taken.removeAll(ended);
        retaken.removeAll(ended);
    }
    if (m_retakePending) {
        m_retakePending = false;
        QStringList again;
        for (const QString &path : std::as_const(taken)) {
            if (retaken.contains(path))
                LOG_WARNING(lcPeApp, "Dropping a file that two runs took and did not import");
            else
                again.append(path);
        }
        if (!again.isEmpty()) {
            LOG_INFO(lcPeApp, "Taking again {} files that the last run did not import",
                     again.size());
            storePendingText(joinedHandOverText(again) + pendingText());
        }
        retaken = again;
        taken.clear();
    }
    if (changed) {
        storeText(kTakenKey, joinedHandOverText(taken));
        storeText(kRetakenKey, joinedHandOverText(retaken));
    }
}

void FileImporter::stopPolling()
{
    m_pollTimer.stop();
    m_pollingStopped = true;
    // Imports that ended while a hand-over held the lock: taken still, the next start would
    // import them again.
    m_retakePending = false;
    if (!m_endedImports.isEmpty()) {
        ExchangeLock lock(m_exchangeLockPath, QDeadlineTimer(kEndedNoteLimitMs));
        if (lock.isHeld())
            settleTakenFiles();
    }
}

void FileImporter::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_pollTimer.timerId())
        handleImportedFiles();
}

void FileImporter::handleImportedFiles()
{
    QStringList parts;
    {
        // Not waited for: whatever holds it now, the next poll finds it free.
        ExchangeLock lock(m_exchangeLockPath, QDeadlineTimer(0));
        if (!lock.isHeld())
            return;
        settleTakenFiles();
        const QString text = pendingText() + std::exchange(m_heldText, QString());
        if (text.isEmpty())
            return;
        parts = splitHandOverText(text);
        // The importer queues a file once while it waits, and ends it once.
        QStringList taken = splitHandOverText(storedText(kTakenKey));
        for (const QString &part : std::as_const(parts)) {
            if (!taken.contains(part))
                taken.append(part);
        }
        storeText(kTakenKey, joinedHandOverText(taken));
        storePendingText({});
    }
    for (const QString &part : std::as_const(parts)) {
        Q_EMIT PlatformHelpers::instance()->documentAccepted(handOverUrl(part), {}, {}, false,
                                                             false);
    }
}

void FileImporter::importEnded(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    m_endedImports.append(handOverEntry(nativepath::pathBytes(url)));
    // Not waited for while the window runs: a hand-over that holds the lock now leaves it to
    // the next poll. Imports end also while the program ends, when no poll comes any more.
    ExchangeLock lock(m_exchangeLockPath, QDeadlineTimer(m_pollingStopped ? kEndedNoteLimitMs : 0));
    if (lock.isHeld())
        settleTakenFiles();
}
