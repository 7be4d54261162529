/*
 * Builds and tears down peers, and supplies the default factory, which applies the local addresses
 * named in the environment to each manager it creates.
 */
#include "rtc/rtc.h"
#include "webrtc-log.h"
#include "webrtc/webrtc.h"

#include <algorithm>

namespace WebRtc {

using detail::lcWebRtc;

namespace {

// Addresses as the environment names them, comma-separated; an entry that is no address's
// text is left out, so that a typing error cannot hand the ICE agent anything but addresses.
QStringList addressesFromEnvironment()
{
    QStringList addresses;
    const QString listed = qEnvironmentVariable(kLocalAddressesVariable);
    for (const QString &entry : listed.split(u',', Qt::SkipEmptyParts)) {
        const QString address = entry.trimmed();
        // The empty test is needed although empty parts are skipped: an entry of blanks is empty
        // after trimming, and all_of is true for no characters. An interface name such as "eth0"
        // fails at its "t".
        const bool plausible = !address.isEmpty() && address.size() <= 45
            && std::all_of(address.begin(), address.end(), [](QChar c) {
                   return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')
                       || (c >= u'A' && c <= u'F') || c == u'.' || c == u':';
               });
        if (plausible)
            addresses.append(address);
        else
            LOG_WARNING(lcWebRtc, "{} names no address: {:?}", kLocalAddressesVariable, address);
    }
    return addresses;
}

class DefaultManagerFactory : public ManagerFactory
{
public:
    std::unique_ptr<Manager> create() override
    {
        LOG_DEBUG(lcWebRtc, "Creating default WebRTC Manager");
        auto manager = std::make_unique<Manager>();
        if (const QStringList addresses = addressesFromEnvironment(); !addresses.isEmpty()) {
            LOG_DEBUG(lcWebRtc, "ICE candidates on {} only", addresses.join(u", "));
            manager->setLocalAddresses(addresses);
        }
        return manager;
    }
};

} // namespace

// The first peer loads the stack. An exception from makePeerConnection() leaves the constructor,
// so no half-made peer exists.
Peer::Peer(const QString &id, const rtc::Configuration &configuration)
    : m_id(id), m_connection(rtc::makePeerConnection(configuration))
{ }

Peer::~Peer()
{
    // The order is explicit: the table lets go of its channels before the connection they were
    // made on is released.
    m_channels.clear();
    m_connection.reset();
}

std::unique_ptr<ManagerFactory> makeDefaultManagerFactory()
{
    return std::make_unique<DefaultManagerFactory>();
}

} // namespace WebRtc
