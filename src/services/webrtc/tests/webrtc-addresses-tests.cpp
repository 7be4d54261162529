#include "testsupport/environment.h"
#include "webrtc-pair.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using webrtctest::ManagerPair;

// The address of a candidate line: "candidate:<foundation> <component> <transport> <priority>
// <address> <port> typ <type> ...".
QString candidateAddress(const QString &candidate)
{
    const QStringList fields = candidate.split(u' ', Qt::SkipEmptyParts);
    return fields.size() > 4 ? fields.at(4) : QString();
}

// Tests and the tablet's stand-in name loopback so that no test sends traffic beyond this
// machine; the managers that the program's factory makes must offer nothing else.
TEST(WebRtcManager, theDefaultFactoryKeepsCandidatesOnTheAddressesTheEnvironmentNames)
{
    const struct
    {
        const char *name;
        QByteArray listed;
    } rows[] = {
        {"loopback", "127.0.0.1"},
        {"loopback among entries that name no address", " 127.0.0.1 ,eth0;true,,"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const qztest::EnvironmentVariable environment(WebRtc::kLocalAddressesVariable, row.listed);
        ManagerPair pair {QStringList()};
        QSignalSpy opened(pair.answerer.get(), &WebRtc::Manager::channelOpened);
        QStringList candidates;
        for (auto *manager : {pair.offerer.get(), pair.answerer.get()}) {
            QObject::connect(manager, &WebRtc::Manager::signalingData, &pair.context,
                             [&candidates](const QString &, const QJsonObject &json) {
                                 if (json.value("type").toString() == u"candidate")
                                     candidates.append(json.value("candidate").toString());
                             });
        }
        pair.offerer->sendOffer(QStringLiteral("desktop"), QStringLiteral("screenshare"));
        ASSERT_TRUE(opened.wait(30000));
        ASSERT_FALSE(candidates.isEmpty());
        for (const QString &candidate : std::as_const(candidates))
            EXPECT_EQ(candidateAddress(candidate), u"127.0.0.1") << candidate.toStdString();
    }
}

// The local ports of this process's IPv4 UDP sockets: the sockets' inodes among its open files,
// their ports from the kernel's table.
QSet<quint16> ownUdpPorts()
{
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/self/fd");
    for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds + u'/' + fd);
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        const QByteArray name(target, length > 0 ? int(length) : 0);
        if (name.startsWith("socket:[") && name.endsWith(']'))
            inodes.insert(name.mid(8).chopped(1));
    }
    QSet<quint16> ports;
    QFile table(QStringLiteral("/proc/self/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    table.readLine();
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        if (fields.size() > 9 && inodes.contains(fields.at(9)))
            ports.insert(quint16(fields.at(1).split(':').value(1).toUInt(nullptr, 16)));
    }
    return ports;
}

// A listener of the discovery messages (SSDP) on loopback's multicast group, which hears
// only what this process sends.
class DiscoveryListener
{
public:
    DiscoveryListener()
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int yes = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_port = htons(1900);
        ip_mreq group {};
        group.imr_multiaddr.s_addr = inet_addr("239.255.255.250");
        group.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        m_ready = m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0
            && ::setsockopt(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group) == 0;
    }
    ~DiscoveryListener()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    bool ready() const { return m_ready; }

    // The messages that arrived since the last call from sockets of this process.
    QList<QByteArray> ownMessages()
    {
        QList<QByteArray> messages;
        const QSet<quint16> own = ownUdpPorts();
        char buffer[2048];
        sockaddr_in from {};
        socklen_t length = sizeof from;
        for (ssize_t got; (got = ::recvfrom(m_socket, buffer, sizeof buffer, 0,
                                            reinterpret_cast<sockaddr *>(&from), &length))
             >= 0;
             length = sizeof from) {
            if (own.contains(ntohs(from.sin_port)))
                messages.append(QByteArray(buffer, int(got)));
        }
        return messages;
    }

private:
    int m_socket = -1;
    bool m_ready = false;
};

// A message to the group from this process, to show that the listener hears such messages.
bool sendProbe(int socket, const QByteArray &message)
{
    in_addr loopback {htonl(INADDR_LOOPBACK)};
    ::setsockopt(socket, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
    sockaddr_in group {};
    group.sin_family = AF_INET;
    group.sin_port = htons(1900);
    group.sin_addr.s_addr = inet_addr("239.255.255.250");
    return ::sendto(socket, message.constData(), std::size_t(message.size()), 0,
                    reinterpret_cast<sockaddr *>(&group), sizeof group)
        == message.size();
}

// A connection asks no router on the way to open a port for it: no search for a router's
// port-mapping service goes out while a channel opens.
TEST(WebRtcManager, aConnectionAsksNoRouterToOpenAPort)
{
    DiscoveryListener listener;
    ASSERT_TRUE(listener.ready()) << "cannot listen on loopback's multicast group";
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const QByteArray probeMessage("M-SEARCH * HTTP/1.1\r\nST: probe\r\n\r\n");
    ASSERT_TRUE(sendProbe(probe, probeMessage));
    QList<QByteArray> heard;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            heard += listener.ownMessages();
            return heard.contains(probeMessage);
        },
        10000))
        << "the listener does not hear this process's messages on loopback";
    ::close(probe);

    ManagerPair pair;
    QSignalSpy opened(pair.answerer.get(), &WebRtc::Manager::channelOpened);
    pair.offerer->sendOffer(QStringLiteral("desktop"), QStringLiteral("screenshare"));
    ASSERT_TRUE(opened.wait(30000));
    for (const QByteArray &message : listener.ownMessages())
        EXPECT_FALSE(message.contains("WANIPConnection") || message.contains("WANPPPConnection")
                     || message.contains("InternetGatewayDevice"))
            << message.toStdString();
}

} // namespace
