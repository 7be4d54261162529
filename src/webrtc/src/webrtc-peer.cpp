/*
 * Ties a peer to the connection it creates and owns, and supplies the factory that makes managers
 * by default.
 */
#include "rtc/rtc.h"
#include "webrtc-log.h"
#include "webrtc/webrtc.h"

namespace WebRtc {

using detail::lcWebRtc;

namespace {

class DefaultManagerFactory : public ManagerFactory
{
public:
    std::unique_ptr<Manager> create() override
    {
        LOG_DEBUG(lcWebRtc, "Creating default WebRTC Manager");
        return std::make_unique<Manager>();
    }
};

} // namespace

Peer::Peer(const QString &id, const rtc::Configuration &configuration)
    : m_id(id), m_connection(std::make_unique<rtc::PeerConnection>(configuration))
{ }

Peer::~Peer()
{
    // The channels are let go before the connection, whatever order the class declares its members
    // in.
    m_channels.clear();
    m_connection.reset();
}

std::unique_ptr<ManagerFactory> makeDefaultManagerFactory()
{
    return std::make_unique<DefaultManagerFactory>();
}

} // namespace WebRtc
