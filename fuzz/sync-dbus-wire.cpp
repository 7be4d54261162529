// Reads arbitrary bytes as the body of one of the synchroniser's bus messages, as the other
// side of the bus would send it: the first byte picks the call or signal (and so the member
// name and the signature the header declares), the rest is the body. The message goes in
// raw over a peer connection to a bus server of this process, and the arguments are then read
// into the program's own types by their registered readers.
//
// A body that does not match its signature never reaches a reader: the bus library refuses
// it and drops the connection. The harness asks the bus library's own message loader (the one
// that reads a peer's socket) first and sends only what it accepts, so that one connection
// serves the whole run: ending and replacing peer connections thousands of times a minute
// crashed the bus thread itself on a loaded machine, a path the program, which talks to a bus
// daemon, never takes.

#include "syncinterface/synchronizer-dbus-types.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <dbus/dbus.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr const char *kInterface = "no.corvantine.sync.Synchronizer";
constexpr const char *kPath = "/Synchronizer";

struct Shape
{
    const char *member;
    const char *signature;
};

// The six calls and seven signals that the two sides read, and the signal-free end marker.
constexpr Shape kShapes[] = {
    {"authTokenChanged", "(bay((i)s))"},
    {"execute", "s(asasasb)"},
    {"networkAvailabilityChanged", "b"},
    {"releaseEntryLock", "(ay)"},
    {"requestAbortAndCleanup", ""},
    {"setAvailableDiskSpace", "x"},
    {"documentFinished", "(ay)(aay)(aay)"},
    {"documentProgress", "(ay)d(i)"},
    {"entryFailed", "(ay)"},
    {"pathsDeleted", "(aay)"},
    {"requestTokenRefresh", ""},
    {"syncProgressChanged", "(iidiibibxb)"},
    {"syncStatusChanged", "(i)s"},
};
constexpr const char *kEndMarker = "fuzzInputDone";
// How long a step may take before the harness gives up on it: far beyond any step on an idle
// machine, since the fuzzer runs beside many other programs. Giving up on a delivery is safe
// (the connection is then ended like any other); giving up on anything else aborts.
constexpr qint64 kPatienceMs = 60000;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

template<typename T>
T read(const QVariant &argument)
{
    return qdbus_cast<T>(argument.value<QDBusArgument>());
}

void checkPaths(const entry::file::Paths &paths)
{
    for (const entry::file::Path &path : paths)
        (void)path.data().size();
}

// Reads every argument as the program's side does for the shape the member names.
void readArguments(const QDBusMessage &message)
{
    const QString member = message.member();
    const QList<QVariant> arguments = message.arguments();
    const QString signature = message.signature();
    if (member == "authTokenChanged" && signature == "(bay((i)s))") {
        const auto dto = read<AuthTokenResultDTO>(arguments[0]);
        // Only the side that the flag names is kept.
        check(dto.hasToken || dto.tokenBytes.isEmpty());
        check(!dto.hasToken || dto.tokenError.message.empty());
        check(dto.toResult().has_value() == dto.hasToken);
    } else if (member == "execute" && signature == "s(asasasb)") {
        const auto request = read<qzsync::ExecuteRequest>(arguments[1]);
        (void)request.isLogout;
    } else if ((member == "releaseEntryLock" || member == "entryFailed") && signature == "(ay)") {
        (void)read<entry::Id>(arguments[0]);
    } else if (member == "documentFinished" && signature == "(ay)(aay)(aay)") {
        (void)read<entry::Id>(arguments[0]);
        checkPaths(read<entry::file::Paths>(arguments[1]));
        checkPaths(read<entry::file::Paths>(arguments[2]));
    } else if (member == "documentProgress" && signature == "(ay)d(i)") {
        (void)read<entry::Id>(arguments[0]);
        (void)read<qzsync::ProgressType>(arguments[2]);
    } else if (member == "pathsDeleted" && signature == "(aay)") {
        checkPaths(read<entry::file::Paths>(arguments[0]));
    } else if (member == "syncProgressChanged" && signature == "(iidiibibxb)") {
        (void)read<qzsync::ProgressStats>(arguments[0]);
    } else if (member == "syncStatusChanged" && signature == "(i)s") {
        (void)read<qzsync::Status>(arguments[0]);
    }
}

// QZ_FUZZ_DELIVERY_MS shortens the wait for a delivery, down to giving up at once, as a machine
// too busy to deliver in time does: every connection is then ended with its messages in flight.
qint64 deliveryPatienceMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QZ_FUZZ_DELIVERY_MS", &ok);
    return ok && ms >= 0 ? ms : kPatienceMs;
}

template<typename Condition>
bool processEventsUntil(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() >= kPatienceMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return true;
}

class Receiver : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // A connection that was let go while the bus thread still had its messages is used
        // (and may be freed) behind the harness's back, and its end marker would be counted
        // for a later input.
        check(!released.count(connection.name()));
        if (message.member() == kEndMarker)
            ++ended;
        else
            readArguments(message);
        return true;
    }
    std::atomic<int> ended {0};
    // The server's names for the connections let go; a name comes back when a new connection
    // takes the old one's place in memory.
    std::set<QString> released;
};

// Counts the server-side connections whose end the bus thread has dispatched. That is the last
// thing it dispatches on a connection, after every message read before the socket closed: from
// then on it takes no further reference to it, and the harness may drop the last one.
class EndWatcher : public QObject
{
    Q_OBJECT
public:
    int ended = 0;
public Q_SLOTS:
    void disconnected() { ++ended; }
};

// The message a peer writes: a little-endian header with the path, interface, member and
// signature fields, then the body as given.
class Wire
{
public:
    QByteArray message(const char *member, const char *signature, const QByteArray &body,
                       std::uint32_t serial)
    {
        m_bytes.clear();
        m_bytes.append("l\x01\x01\x01", 4); // method call, no reply expected, version 1
        u32(std::uint32_t(body.size()));
        u32(serial);
        u32(0); // length of the header fields, filled in below
        const qsizetype fieldsStart = m_bytes.size();
        field(1, "o", kPath);
        field(2, "s", kInterface);
        field(3, "s", member);
        if (*signature) {
            align(8);
            m_bytes.append(char(8));
            signatureValue("g");
            signatureValue(signature);
        }
        const std::uint32_t fieldsLength = std::uint32_t(m_bytes.size() - fieldsStart);
        std::memcpy(m_bytes.data() + 12, &fieldsLength, 4);
        align(8);
        return m_bytes + body;
    }

private:
    void align(qsizetype n)
    {
        while (m_bytes.size() % n)
            m_bytes.append('\0');
    }
    void u32(std::uint32_t value)
    {
        align(4);
        m_bytes.append(reinterpret_cast<const char *>(&value), 4);
    }
    void signatureValue(const char *text)
    {
        m_bytes.append(char(std::strlen(text)));
        m_bytes.append(text);
        m_bytes.append('\0');
    }
    void field(char code, const char *type, const char *text)
    {
        align(8);
        m_bytes.append(code);
        signatureValue(type);
        u32(std::uint32_t(std::strlen(text)));
        m_bytes.append(text);
        m_bytes.append('\0');
    }
    QByteArray m_bytes;
};

// Whether the bus library reads these bytes as one message, as it reads them from a peer.
bool busAccepts(const QByteArray &bytes)
{
    DBusError error;
    dbus_error_init(&error);
    DBusMessage *message = dbus_message_demarshal(bytes.constData(), int(bytes.size()), &error);
    dbus_error_free(&error);
    if (!message)
        return false;
    dbus_message_unref(message);
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n
            = ::send(fd, bytes.constData() + done, std::size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The bus server of this process and one raw peer connection to it, made again when a
// delivery was given up and the connection ended with it.
class Bus
{
public:
    Bus()
    {
        check(m_folder.isValid());
        // A harness whose messages the bus library refused would read nothing at all.
        check(busAccepts(m_wire.message(kEndMarker, "", {}, 1)));
        check(busAccepts(
            m_wire.message("networkAvailabilityChanged", "b", QByteArray("\1\0\0\0", 4), 1)));
        m_server = std::make_unique<QDBusServer>("unix:path=" + m_folder.filePath("bus"));
        check(m_server->isConnected());
        QObject::connect(m_server.get(), &QDBusServer::newConnection,
                         [this](const QDBusConnection &connection) {
                             m_receiver.released.erase(connection.name());
                             m_connections.push_back(connection);
                             QDBusConnection server(connection);
                             server.registerVirtualObject(kPath, &m_receiver);
                             check(server.connect(QString(), "/org/freedesktop/DBus/Local",
                                                  "org.freedesktop.DBus.Local", "Disconnected",
                                                  &m_ends, SLOT(disconnected())));
                             ++m_accepted;
                         });
    }

    void deliver(const Shape &shape, const QByteArray &body)
    {
        const QByteArray message = m_wire.message(shape.member, shape.signature, body, ++m_serial);
        if (!busAccepts(message))
            return;
        if (m_fd < 0 && !connectPeer())
            return;
        const int before = m_receiver.ended;
        bool sent = writeAll(m_fd, message)
            && writeAll(m_fd, m_wire.message(kEndMarker, "", {}, ++m_serial));
        QElapsedTimer clock;
        clock.start();
        while (sent && m_receiver.ended == before && clock.elapsed() < m_deliveryPatienceMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            pollfd peer {m_fd, POLLIN, 0};
            if (::poll(&peer, 1, 0) > 0)
                sent = false; // the server never writes to us: it closed the connection
        }
        if (m_receiver.ended == before)
            disconnectPeer();
    }

private:
    bool connectPeer()
    {
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(m_folder.filePath("bus"));
        check(std::size_t(path.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        check(::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0);
        const QByteArray uid = QByteArray::number(::getuid()).toHex();
        check(writeAll(m_fd, QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\n"));
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        while (!answer.endsWith("\r\n") && clock.elapsed() < kPatienceMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            pollfd peer {m_fd, POLLIN, 0};
            if (::poll(&peer, 1, 0) > 0) {
                char byte = 0;
                if (::read(m_fd, &byte, 1) != 1)
                    break;
                answer.append(byte);
            }
        }
        check(answer.startsWith("OK "));
        check(writeAll(m_fd, "BEGIN\r\n"));
        // Nothing goes out before the server's side has its object, or it would be refused.
        check(processEventsUntil([this] { return !m_connections.empty(); }));
        return true;
    }
    void disconnectPeer()
    {
        ::close(m_fd);
        m_fd = -1;
        // The server's side is let go only once the bus thread has dispatched its end. Being
        // disconnected is not enough: the messages it read before the socket closed are
        // dispatched after that, each taking a new reference to a connection whose last one
        // the harness may already have dropped.
        check(processEventsUntil([this] { return m_ends.ended == m_accepted; }));
        for (const QDBusConnection &connection : m_connections) {
            QDBusConnection::disconnectFromPeer(connection.name());
            m_receiver.released.insert(connection.name());
        }
        m_connections.clear();
    }

    const qint64 m_deliveryPatienceMs = deliveryPatienceMs();
    QTemporaryDir m_folder;
    std::unique_ptr<QDBusServer> m_server;
    std::vector<QDBusConnection> m_connections;
    Receiver m_receiver;
    EndWatcher m_ends;
    int m_accepted = 0;
    Wire m_wire;
    int m_fd = -1;
    std::uint32_t m_serial = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    static QCoreApplication application(*argc, *argv);
    registerSynchronizerDbusTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    static Bus bus;
    const Shape &shape = kShapes[data[0] % std::size(kShapes)];
    bus.deliver(shape, QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    return 0;
}

#include "sync-dbus-wire.moc"
