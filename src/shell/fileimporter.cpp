#include "fileimporter.h"

#include "log-categories.h"
#include "platformhelpers.h"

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
constexpr int kPollIntervalMs = 1000;
// How often a second start looks whether its paths were taken or the running program ended.
constexpr std::chrono::milliseconds kHandOverCheckInterval {50};

int openForLock(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// Second starts and the running program change the value from several processes: each
// read-modify-write holds this lock, so none of them loses what another stored meanwhile.
class ExchangeLock
{
public:
    explicit ExchangeLock(const QString &path) : m_fd(openForLock(path))
    {
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ExchangeLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ExchangeLock(const ExchangeLock &) = delete;
    ExchangeLock &operator=(const ExchangeLock &) = delete;

private:
    int m_fd;
};

QString runtimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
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

// Each path made absolute and followed by ";". The running program has a working folder of
// its own: a relative path names the file meant only here.
QString handOverText(const QStringList &paths)
{
    const QDir workingFolder = QDir::current();
    QString text;
    for (const QString &path : paths) {
        if (!path.isEmpty())
            text += escapedForHandOver(QDir::cleanPath(workingFolder.absoluteFilePath(path)))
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
    // One user's homes share the runtime folder (all of them share the fallback when
    // XDG_RUNTIME_DIR is unset): the name tells whose settings and library the lock guards.
    const QByteArray home
        = (resolvedFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
           + QLatin1Char('\n')
           + resolvedFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)))
              .toUtf8();
    const QByteArray key
        = QCryptographicHash::hash(home, QCryptographicHash::Sha256).toHex().left(16);
    return runtimeFolder() + QStringLiteral("/corvantine-desktop-") + QString::fromLatin1(key)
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

QString FileImporter::takenText() const
{
    QSettings store(m_handOverFilePath, QSettings::IniFormat);
    return store.value(kTakenKey).toString();
}

void FileImporter::storeTakenText(const QString &text)
{
    QSettings store(m_handOverFilePath, QSettings::IniFormat);
    if (text.isEmpty())
        store.remove(kTakenKey);
    else
        store.setValue(kTakenKey, text);
    store.sync();
}

void FileImporter::forwardFiles(const QStringList &paths)
{
    const QString text = handOverText(paths);
    if (text.isEmpty())
        return;
    ExchangeLock lock(m_exchangeLockPath);
    storePendingText(pendingText() + text);
}

FileImporter::HandOver FileImporter::handOver(const QStringList &paths,
                                              std::chrono::milliseconds limit)
{
    const QString text = handOverText(paths);
    if (text.isEmpty())
        return HandOver::Taken;
    forwardFiles(paths);
    const QDeadlineTimer deadline(limit);
    for (;;) {
        {
            ExchangeLock lock(m_exchangeLockPath);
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
    {
        ExchangeLock lock(m_exchangeLockPath);
        if (const QString taken = takenText(); !taken.isEmpty()) {
            LOG_INFO(lcPeApp, "Taking again {} files that the last run did not import",
                     splitHandOverText(taken).size());
            storePendingText(taken + pendingText());
            storeTakenText({});
        }
    }
    m_pollTimer.start(kPollIntervalMs, this);
}

void FileImporter::stopPolling()
{
    m_pollTimer.stop();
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
        ExchangeLock lock(m_exchangeLockPath);
        const QString text = pendingText();
        if (text.isEmpty())
            return;
        parts = splitHandOverText(text);
        // The importer queues a file once while it waits, and ends it once.
        QStringList taken = splitHandOverText(takenText());
        for (const QString &part : std::as_const(parts)) {
            if (!taken.contains(part))
                taken.append(part);
        }
        storeTakenText(joinedHandOverText(taken));
        storePendingText({});
    }
    for (const QString &part : std::as_const(parts)) {
        Q_EMIT PlatformHelpers::instance()->documentAccepted(QUrl::fromLocalFile(part), {}, {},
                                                             false, false);
    }
}

void FileImporter::importEnded(const QUrl &url)
{
    if (!url.isLocalFile())
        return;
    ExchangeLock lock(m_exchangeLockPath);
    QStringList taken = splitHandOverText(takenText());
    if (taken.removeAll(url.toLocalFile()) > 0)
        storeTakenText(joinedHandOverText(taken));
}
