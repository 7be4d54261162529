#pragma once

// The user of this machine that owns the other end of a connection to the service. Every
// client comes from 127.0.0.1, so the address tells nobody apart; the kernel's socket table
// names the owner of the connecting socket, as an ident service would.

#include <QtGlobal>

#include <optional>

#include <sys/types.h>

namespace localcloud {

class PeerUsers
{
public:
    PeerUsers();
    ~PeerUsers();
    PeerUsers(const PeerUsers &) = delete;
    PeerUsers &operator=(const PeerUsers &) = delete;

    // The owner of the socket at the other end of the connected TCP socket `descriptor`; none
    // when the kernel does not say (the peer is not on this machine, or already gone).
    std::optional<uid_t> ownerOfPeer(qintptr descriptor) const;

private:
    // The socket-diagnostics channel, opened once: a lookup is then one message each way.
    int m_channel = -1;
};

} // namespace localcloud
