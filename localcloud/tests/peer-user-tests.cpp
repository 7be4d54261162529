// The owner of a connecting socket, as the service tells its peers apart: the user of the
// thread that made the socket, whatever the address, which is 127.0.0.1 for all.

#include "peer-user.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// A socket connected to the port by a thread of the user, or by this thread's user; -1 when
// it could not be made.
int connectAs(quint16 port, std::optional<uid_t> user, std::string &error)
{
    int descriptor = -1;
    std::thread([&] {
        // The system call changes this thread alone.
        if (user && ::syscall(SYS_setresuid, *user, *user, *user) != 0) {
            error = std::strerror(errno);
            return;
        }
        descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&address), sizeof address)
            != 0) {
            error = std::strerror(errno);
            ::close(descriptor);
            descriptor = -1;
        }
    }).join();
    return descriptor;
}

TEST(LocalCloudPeerUsers, namesTheUserWhoseThreadMadeTheSocket)
{
    const struct
    {
        const char *name;
        std::optional<uid_t> user;
        uid_t expected;
    } rows[] = {
        {"this process's user", std::nullopt, ::geteuid()},
        {"another user", uid_t(65534), 65534},
        {"a third user", uid_t(4242), 4242},
    };
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const localcloud::PeerUsers users;
    for (const auto &row : rows) {
        std::string error;
        const int client = connectAs(listener.serverPort(), row.user, error);
        ASSERT_GE(client, 0) << row.name << ": " << error;
        ASSERT_TRUE(listener.waitForNewConnection(30000)) << row.name;
        QTcpSocket *accepted = listener.nextPendingConnection();
        EXPECT_EQ(users.ownerOfPeer(accepted->socketDescriptor()), row.expected) << row.name;
        ::close(client);
        delete accepted;
    }
}

// A peer that closed its socket leaves it in the kernel's table without an owner, which the
// table gives as root's; another user's closed connection must not pass for the owner's.
TEST(LocalCloudPeerUsers, namesNobodyForAPeerThatClosedAlready)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const localcloud::PeerUsers users;
    std::string error;
    const int client = connectAs(listener.serverPort(), uid_t(65534), error);
    ASSERT_GE(client, 0) << error;
    ASSERT_TRUE(listener.waitForNewConnection(30000));
    QTcpSocket *accepted = listener.nextPendingConnection();
    ::close(client);
    EXPECT_EQ(users.ownerOfPeer(accepted->socketDescriptor()), std::nullopt);
    delete accepted;
}

TEST(LocalCloudPeerUsers, namesNobodyForWhatIsNotAConnection)
{
    const localcloud::PeerUsers users;
    const int unconnected = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(users.ownerOfPeer(unconnected), std::nullopt);
    ::close(unconnected);
    EXPECT_EQ(users.ownerOfPeer(-1), std::nullopt);
}

} // namespace
