#include "peer-user.h"

#include "localcloud-log.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace localcloud {

namespace {

// Writes the address into the words of a diagnostics id, as the kernel keeps them.
bool putAddress(const sockaddr_storage &address, __be16 &port, __be32 (&words)[4])
{
    if (address.ss_family == AF_INET) {
        const auto &ip = reinterpret_cast<const sockaddr_in &>(address);
        port = ip.sin_port;
        words[0] = ip.sin_addr.s_addr;
        return true;
    }
    if (address.ss_family == AF_INET6) {
        const auto &ip = reinterpret_cast<const sockaddr_in6 &>(address);
        port = ip.sin6_port;
        std::memcpy(words, &ip.sin6_addr, sizeof words);
        return true;
    }
    return false;
}

} // namespace

PeerUsers::PeerUsers()
    : m_channel(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG))
{
    if (m_channel < 0) {
        LOG_WARNING(lcLocalCloudGate, "cannot open the socket table ({}): peers are not told apart",
                    std::strerror(errno));
    }
}

PeerUsers::~PeerUsers()
{
    if (m_channel >= 0)
        ::close(m_channel);
}

std::optional<uid_t> PeerUsers::ownerOfPeer(qintptr descriptor) const
{
    if (m_channel < 0)
        return std::nullopt;
    sockaddr_storage local {};
    sockaddr_storage remote {};
    socklen_t localLength = sizeof local;
    socklen_t remoteLength = sizeof remote;
    if (::getsockname(int(descriptor), reinterpret_cast<sockaddr *>(&local), &localLength) != 0
        || ::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&remote), &remoteLength) != 0
        || local.ss_family != remote.ss_family)
        return std::nullopt;

    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // One socket, looked up by its addresses: no dump of the table.
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = quint8(remote.ss_family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0U;
    // The peer's socket as the kernel names it: its own side is our remote one.
    if (!putAddress(remote, message.request.id.idiag_sport, message.request.id.idiag_src)
        || !putAddress(local, message.request.id.idiag_dport, message.request.id.idiag_dst))
        return std::nullopt;
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(m_channel, &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel),
                 sizeof kernel)
        != ssize_t(sizeof message))
        return std::nullopt;

    alignas(nlmsghdr) std::array<char, 8192> answer;
    // The kernel answers before the request returns.
    const ssize_t length = ::recv(m_channel, answer.data(), answer.size(), MSG_DONTWAIT);
    if (length < ssize_t(NLMSG_LENGTH(sizeof(inet_diag_msg))))
        return std::nullopt;
    const auto *header = reinterpret_cast<const nlmsghdr *>(answer.data());
    if (!NLMSG_OK(header, quint32(length)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY
        || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return std::nullopt;
    const auto *found = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
    // A socket that its process closed lingers in the table (FIN-WAIT, TIME-WAIT and the
    // like) without a file, and so without an owner: the table gives root's id for it.
    if (found->idiag_inode == 0)
        return std::nullopt;
    return uid_t(found->idiag_uid);
}

} // namespace localcloud
