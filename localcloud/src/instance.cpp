#include "instance.h"

#include "blob-files.h"
#include "cloud.h"
#include "control-socket.h"
#include "fault-switch.h"
#include "gate.h"
#include "gentree-service.h"
#include "gentree-store.h"
#include "http-service.h"
#include "localcloud-log.h"
#include "notification-hub.h"
#include "room-service.h"
#include "secret-files.h"
#include "store.h"
#include "sync-service.h"
#include "sync-store.h"
#include "termination.h"
#include "tls-material.h"

#include "filesystem/file-system.h"
#include "filesystem/private-files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslEllipticCurve>
#include <QTimer>

#include <chrono>
#include <optional>
#include <thread>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace localcloud {

namespace {

// TLS 1.3 as it comes; of TLS 1.2 only the suites with authenticated encryption and forward
// secrecy, none of the CBC ones with their SHA-1 or SHA-2 HMAC.
QList<QSslCipher> allowedCiphers(const QList<QSslCipher> &offered)
{
    QList<QSslCipher> allowed;
    for (const QSslCipher &cipher : offered) {
        const QString name = cipher.name();
        const bool aead
            = name.contains(QLatin1String("GCM")) || name.contains(QLatin1String("CHACHA20"));
        if (cipher.protocol() == QSsl::TlsV1_3
            || (cipher.protocol() == QSsl::TlsV1_2 && aead
                && name.startsWith(QLatin1String("ECDHE"))))
            allowed.append(cipher);
    }
    return allowed;
}

// Descriptors beside the connections': the database and its log, the lock, the control
// socket, a blob being written, the listener.
constexpr rlim_t SpareDescriptors = 64;

// The listener stops accepting for good once the process runs out of descriptors, so every
// connection allowed must be able to have one. Raises the soft limit when the hard one allows.
bool descriptorsFor(int connections)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return true;
    const rlim_t needed = rlim_t(connections) + SpareDescriptors;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
        return false;
    limit.rlim_cur = needed;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// Threads of this process, from the kernel's list of them.
int threadCount()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(tasks);
    return count;
}

// A QThread is detached: its wait() returns, and its object may be deleted, while the thread
// is still ending, and the thread lets go of its thread data only as it goes, through a key
// that Qt deletes as the process exits. A thread that ends after that leaves its data behind,
// which a sanitizer build's leak check reports at the exit. By now the reading thread, the blob
// workers and the threads of Qt's pool that drew strokes have been told to end and waited for
// (the pool's by the application object's end): the process ends once they are gone.
void waitForEndingThreads()
{
    const QDeadlineTimer deadline(5000);
    int count = threadCount();
    while (count > 1 && !deadline.hasExpired()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = threadCount();
    }
    if (count > 1)
        LOG_WARNING(lcLocalCloud, "{} threads besides the main one still run at the exit",
                    count - 1);
}

// The data folder, made where it is missing, and the service's alone.
pestd::expected<void, QString> prepareDataFolder(FileSystem &fileSystem, const QString &folder)
{
    if (!fileSystem.mkpath(folder))
        return pestd::unexpected(QStringLiteral("cannot make the data folder %1").arg(folder));
    // The service serves and trusts what it finds here: a folder that another user made, or
    // could write to, may hold a schema or a key of theirs, or a link to wherever they chose.
    if (auto owned = privatefiles::checkOwnedTree(QFileInfo(folder).canonicalFilePath()); !owned)
        return pestd::unexpected(
            QStringLiteral("refusing the data folder %1: %2").arg(folder, owned.unwrap_error_as()));
    // Keys, codes and tokens live here: nobody else may look inside.
    if (!QFile::setPermissions(
            folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        return pestd::unexpected(
            QStringLiteral("cannot restrict the permissions of %1").arg(folder));
    }
    return {};
}

// Uploads that a crash or a stop cut short left their files in the folder; none is wanted.
pestd::expected<void, QString> makeEmptyUploadFolder(FileSystem &fileSystem,
                                                     const QString &incoming)
{
    // A link there is dropped, not followed into whatever it names.
    const bool cleared = QFileInfo(incoming).isSymLink() ? QFile::remove(incoming)
                                                         : QDir(incoming).removeRecursively();
    if (!cleared || !fileSystem.mkpath(incoming))
        return pestd::unexpected(QStringLiteral("cannot make the folder %1").arg(incoming));
    return {};
}

// What the server's TLS offers: its certificate chain, no request for the client's, and the
// curves, protocols and ciphers that the clients use.
QSslConfiguration serverTlsConfiguration(const TlsMaterial &tls)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain({tls.server, tls.authority});
    configuration.setPrivateKey(tls.serverKey);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Clients are not asked for certificates: the system's authorities would only be copied
    // into the TLS context of every connection, the larger part of what a hello cost.
    configuration.setCaCertificates({});
    // A client's first flight costs the service a key exchange in the group it offers: with
    // the larger NIST curves, done in OpenSSL's generic arithmetic, milliseconds of work for a
    // few hundred bytes from anyone. The clients offer these two.
    configuration.setEllipticCurves(
        {QSslEllipticCurve::fromShortName(QStringLiteral("X25519")),
         QSslEllipticCurve::fromShortName(QStringLiteral("prime256v1"))});
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    configuration.setCiphers(allowedCiphers(configuration.ciphers()));
    // The HTTP server speaks HTTP/1.1 only; clients that offer HTTP/2 fall back.
    configuration.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    return configuration;
}

} // namespace

struct Instance::Parts
{
    FileSystem fileSystem;
    std::unique_ptr<FileLockerImpl> lock;
    std::unique_ptr<Store> store;
    std::unique_ptr<Cloud> cloud;
    std::unique_ptr<NotificationHub> hub;
    std::unique_ptr<SyncStore> syncStore;
    std::unique_ptr<BlobFiles> blobs;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<GentreeStore> gentreeStore;
    std::unique_ptr<GentreeService> gentree;
    FaultSwitch faults;
    std::unique_ptr<RoomService> rooms;
    std::unique_ptr<HttpService> http;
    std::unique_ptr<ControlSocket> control;
    // Owned by the HTTP service once bound.
    Gate *gate = nullptr;
    QString authorityPath;
    QByteArray pageSecret;
    QString firstCode;
};

Instance::Instance(Options options) : m_options(std::move(options)) { }

Instance::~Instance()
{
    if (!m_parts)
        return;
    // The notification sockets first, while the listener that made them still holds the
    // connections under them; then the listener and the rest of its sockets.
    m_parts->hub.reset();
    m_parts->http.reset();
    m_parts->gentree.reset();
    m_parts->sync.reset();
    m_parts->control.reset();
}

quint16 Instance::port() const
{
    return m_parts && m_parts->gate ? m_parts->gate->serverPort() : 0;
}

pestd::expected<void, QString> Instance::start()
{
    if (!descriptorsFor(m_options.connections.maxConnections)) {
        return pestd::unexpected(
            QStringLiteral("--max-connections %1 needs %2 open files, more than this process may "
                           "open")
                .arg(m_options.connections.maxConnections)
                .arg(m_options.connections.maxConnections + int(SpareDescriptors)));
    }
    m_parts = std::make_unique<Parts>();
    Parts &parts = *m_parts;
    const QString folder = QDir(m_options.dataFolder).absolutePath();
    if (auto prepared = prepareDataFolder(parts.fileSystem, folder); !prepared)
        return prepared;
    const QDir dir(folder);
    parts.lock = parts.fileSystem.createLockFile(dir.filePath("lock"));
    if (!parts.lock->tryLock(std::chrono::milliseconds(0)))
        return pestd::unexpected(QStringLiteral("another localcloud uses %1").arg(folder));

    parts.store = std::make_unique<Store>(parts.fileSystem, dir.filePath("state.json"));
    if (auto loaded = parts.store->load(); !loaded)
        return pestd::unexpected(loaded.unwrap_error_as());
    auto key = loadOrCreateSigningKey(parts.fileSystem, dir.filePath("signing.key"));
    if (!key)
        return pestd::unexpected(key.unwrap_error_as());
    const TlsFiles files = TlsFiles::in(folder);
    auto tls = loadOrCreateTlsMaterial(parts.fileSystem, files);
    if (!tls)
        return pestd::unexpected(tls.unwrap_error_as());
    parts.authorityPath = files.authority;
    auto pageSecret = loadOrCreatePageSecret(parts.fileSystem, dir.filePath("page.secret"));
    if (!pageSecret)
        return pestd::unexpected(pageSecret.unwrap_error_as());
    parts.pageSecret = pageSecret.unwrap_as();

    const qint64 offset = m_options.cloud.clockOffset.count();
    parts.cloud = std::make_unique<Cloud>(
        *parts.store, TokenSigner(key.unwrap_as()), m_options.cloud,
        [offset] { return QDateTime::currentDateTimeUtc().addSecs(offset); });
    if (!parts.cloud->prepare())
        return pestd::unexpected(QStringLiteral("cannot write the state in %1").arg(folder));
    parts.hub = std::make_unique<NotificationHub>(*parts.cloud);
    parts.syncStore = std::make_unique<SyncStore>();
    if (auto opened = parts.syncStore->open(dir.filePath("sync.sqlite")); !opened)
        return pestd::unexpected(opened.unwrap_error_as());
    parts.blobs = std::make_unique<BlobFiles>(parts.fileSystem, dir.filePath("blobs"));
    parts.sync
        = std::make_unique<SyncService>(*parts.syncStore, *parts.blobs, *parts.hub, m_options.sync);
    parts.gentreeStore = std::make_unique<GentreeStore>(parts.syncStore->database());
    parts.gentree = std::make_unique<GentreeService>(*parts.gentreeStore, *parts.sync);

    const QSslConfiguration configuration = serverTlsConfiguration(tls.unwrap_as());
    NotificationHub *hub = parts.hub.get();
    Gate::Limits limits = m_options.connections;
    limits.maxUploadBytes = m_options.sync.maxBlobBytes;
    auto gate = std::make_unique<Gate>(
        configuration, limits, [hub](const RequestHead &head) { return hub->checkUpgrade(head); });
    QObject::connect(gate.get(), &Gate::upgradeAccepted, hub, &NotificationHub::accept);
    const QString incoming = dir.filePath("incoming");
    if (auto emptied = makeEmptyUploadFolder(parts.fileSystem, incoming); !emptied)
        return emptied;
    gate->setUploadFolder(incoming);
    if (!gate->listen(QHostAddress::LocalHost, m_options.port)) {
        return pestd::unexpected(QStringLiteral("cannot listen on 127.0.0.1:%1: %2")
                                     .arg(m_options.port)
                                     .arg(gate->errorString()));
    }
    parts.hub->setOwnOrigin(
        QStringLiteral("https://127.0.0.1:%1").arg(gate->serverPort()).toLatin1());
    parts.http = std::make_unique<HttpService>(
        *parts.cloud, *parts.hub,
        SyncParts {*parts.sync, *parts.gentree, *parts.syncStore, parts.faults},
        QStringLiteral("127.0.0.1:%1").arg(gate->serverPort()), parts.pageSecret);
    parts.rooms = std::make_unique<RoomService>(*parts.cloud, *parts.hub);
    parts.http->setRooms(parts.rooms.get());
    parts.gate = gate.release();
    parts.http->bindGate(parts.gate);

    const auto code = parts.cloud->issueCode();
    if (!code)
        return pestd::unexpected(QStringLiteral("cannot write the state in %1").arg(folder));
    parts.firstCode = code.unwrap_as();
    Cloud *cloud = parts.cloud.get();
    parts.control = std::make_unique<ControlSocket>([cloud]() -> pestd::expected<QString, QString> {
        auto issued = cloud->issueCode();
        if (!issued) {
            return pestd::unexpected(failureText(issued.unwrap_error_as()));
        }
        return issued.unwrap_as();
    });
    // Without it the page still gives codes.
    if (!parts.control->listen(ControlSocket::pathIn(folder)))
        LOG_WARNING(lcLocalCloud, "no control socket in {}: {}", folder,
                    parts.control->errorString());
    LOG_INFO(lcLocalCloud, "listening on 127.0.0.1:{} with the data folder {}", port(), folder);
    return {};
}

void Instance::printWelcome(std::FILE *out) const
{
    // The page's address holds its secret, as the address of a notebook server does: for the
    // owner's eyes, never for a log.
    const QByteArray text = QStringLiteral("localcloud: listening on https://127.0.0.1:%1\n"
                                           "localcloud: certificate authority %2\n"
                                           "localcloud: page https://127.0.0.1:%1/?secret=%3\n"
                                           "Connect a device: %4\n")
                                .arg(port())
                                .arg(m_parts->authorityPath,
                                     QString::fromLatin1(m_parts->pageSecret), m_parts->firstCode)
                                .toUtf8();
    std::fputs(text.constData(), out);
    std::fflush(out);
}

void Instance::stop()
{
    if (!m_parts || !m_parts->hub)
        return;
    m_parts->gate->close();
    m_parts->hub->closeAll();
    // Lets the close frames go out; a client that doesn't answer is not waited for long.
    // The loop sleeps between events (processEvents with a time limit would poll and keep a
    // core from the clients it waits for); the timer wakes it for the deadline.
    const QDeadlineTimer deadline(1000);
    QTimer wake;
    wake.start(10);
    while (m_parts->hub->connectionCount() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

namespace {

int serve(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("localcloud"));
    auto options = parseOptions(QCoreApplication::arguments());
    if (!options) {
        const OptionsExit &exit = options.unwrap_error_as();
        std::fputs((exit.text + u'\n').toLocal8Bit().constData(),
                   exit.exitCode == 0 ? stdout : stderr);
        return exit.exitCode;
    }
    if (options->command == Options::Command::PrintCode) {
        const auto code = requestCode(QDir(options->dataFolder).absolutePath());
        if (!code) {
            std::fprintf(stderr, "localcloud: %s\n",
                         code.unwrap_error_as().toLocal8Bit().constData());
            return 1;
        }
        std::printf("%s\n", code->toLatin1().constData());
        return 0;
    }
    Instance instance(std::move(options).unwrap_as());
    if (auto started = instance.start(); !started) {
        std::fputs(QStringLiteral("localcloud: %1\n")
                       .arg(started.unwrap_error_as())
                       .toLocal8Bit()
                       .constData(),
                   stderr);
        return 1;
    }
    Termination termination([](int) { QCoreApplication::quit(); });
    instance.printWelcome(stdout);
    const int code = QCoreApplication::exec();
    instance.stop();
    LOG_INFO(lcLocalCloud, "stopped");
    return code;
}

} // namespace

int run(int argc, char **argv)
{
    // Everything the service writes is its owner's alone.
    privatefiles::makeCreatedFilesPrivate();
    // Before anything can log.
    installRedactingMessageHandler();
    const int code = serve(argc, argv);
    // After the application object, whose end stops the threads of Qt's pool.
    waitForEndingThreads();
    return code;
}

} // namespace localcloud
