/*
 * Runs the life of data channels and the end of peers. Library callbacks arrive on the stack's
 * threads and are passed to the manager's thread, where the handlers lock a weak reference and
 * give up if the object has gone. Deletion works in both directions: the last channel to go takes
 * its peer with it, and a peer that goes first deletes its channels. The tables, m_peers and each
 * peer's channels, hold the lasting references, so erasing an entry is what releases the object.
 */
#include "rtc/rtc.h"
#include "webrtc-log.h"
#include "webrtc/webrtc.h"

#include <pestd/assert.h>

namespace WebRtc {

using detail::lcWebRtc;

// Takes a raw pointer because that is what the signals hand out; null is ignored. The pointer must
// still be valid here, as weak_from_this() reads the object.
void Manager::disconnect(WebRtc::Channel *channel)
{
    LOG_INFO(lcWebRtc, "Disconnecting channel");
    if (!channel)
        return;
    deleteChannel(channel->weak_from_this());
}

// Registers a channel whichever side made it: sendOffer() calls this directly for its own, the
// connection's callback for one the remote side opened.
void Manager::onDataChannel(std::weak_ptr<Peer> weakPeer,
                            std::shared_ptr<rtc::DataChannel> dataChannel)
{
    const QString label = QString::fromStdString(dataChannel->label());
    LOG_INFO(lcWebRtc, "DataChannel received: {}", label);
    const std::shared_ptr<Peer> peer = weakPeer.lock();
    if (!peer) {
        LOG_WARNING(lcWebRtc, "Peer has already been deleted in onDataChannel");
        return;
    }
    auto channel = std::make_shared<Channel>(weakPeer, label, dataChannel);
    // A label the peer has already keeps its first channel; this one goes when the
    // registration ends, and its late open finds nothing.
    peer->channels().emplace(label, channel);
    // The channel holds the data channel, which holds these callbacks. A shared reference in them
    // would close a cycle and keep all three alive.
    const std::weak_ptr<Channel> weak = channel;
    Manager *manager = this;
    // With the manager as context object, Qt runs the inner function on the manager's thread and
    // discards it if the manager is destroyed first. A call already queued survives
    // resetCallbacks(), which is why the handlers lock the weak reference again.
    dataChannel->onOpen([manager, weak] {
        QMetaObject::invokeMethod(
            manager, [manager, weak] { manager->onDataChannelOpened(weak); }, Qt::AutoConnection);
    });
    dataChannel->onClosed([manager, weak] {
        QMetaObject::invokeMethod(
            manager, [manager, weak] { manager->deleteChannel(weak); }, Qt::AutoConnection);
    });
    dataChannel->onMessage(
        [manager, weak](rtc::binary bytes) {
            // The buffer belongs to this callback and is gone when the queued call runs, so the
            // bytes are copied. Binary and text messages then share one path, and receivers of
            // data() are not told which kind it was.
            QByteArray copy(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
            QMetaObject::invokeMethod(
                manager, [manager, weak, copy] { manager->onDataChannelData(weak, copy); },
                Qt::AutoConnection);
        },
        [manager, weak](std::string text) {
            QByteArray copy(text.data(), qsizetype(text.size()));
            QMetaObject::invokeMethod(
                manager, [manager, weak, copy] { manager->onDataChannelData(weak, copy); },
                Qt::AutoConnection);
        });
    printStats();
}

void Manager::onDataChannelOpened(std::weak_ptr<Channel> weak)
{
    const std::shared_ptr<Channel> channel = weak.lock();
    if (!channel) {
        LOG_WARNING(lcWebRtc,
                    "DataChannel was already deleted when the queued onOpen callback was invoked");
        return;
    }
    LOG_INFO(lcWebRtc, "DataChannel opened, label: {}", channel->label());
    Q_EMIT channelOpened(channel.get());
}

void Manager::onDataChannelData(std::weak_ptr<Channel> weak, QByteArray bytes)
{
    const std::shared_ptr<Channel> channel = weak.lock();
    if (!channel) {
        LOG_WARNING(lcWebRtc, "Channel was already deleted in onData callback");
        return;
    }
    Q_EMIT channel->data(channel.get(), bytes);
}

// Connected leads to logging alone. Disconnected is treated as final, like Closed: the peer is
// dropped without waiting for a recovery. After Failed, the signal goes out before the peer is
// deleted.
void Manager::onPeerConnectionStateChange(std::weak_ptr<Peer> weak, int state)
{
    const std::shared_ptr<Peer> peer = weak.lock();
    LOG_DEBUG(lcWebRtc, "PeerConnection state: {} id: {}", state,
              peer ? peer->id() : QStringLiteral("DELETED"));
    switch (static_cast<rtc::PeerConnection::State>(state)) {
    case rtc::PeerConnection::State::Connected:
        printChosenCandidates(weak);
        break;
    case rtc::PeerConnection::State::Failed:
        Q_EMIT peerConnectionFailed();
        deletePeer(weak);
        break;
    case rtc::PeerConnection::State::Disconnected:
    case rtc::PeerConnection::State::Closed:
        deletePeer(weak);
        break;
    case rtc::PeerConnection::State::New:
    case rtc::PeerConnection::State::Connecting:
        break;
    }
}

void Manager::deleteChannel(std::weak_ptr<Channel> weak)
{
    const std::shared_ptr<Channel> channel = weak.lock();
    if (!channel) {
        LOG_DEBUG(lcWebRtc, "Channel is already deleted");
        printStats();
        return;
    }
    const std::shared_ptr<Peer> peer = channel->peer().lock();
    if (!peer) {
        LOG_WARNING(lcWebRtc, "Channel's peer has already been deleted");
        printStats();
        return;
    }
    // Comes before the erase: once it returns, no callback of this channel runs or will run, so
    // its closing cannot queue another deletion.
    channel->dataChannel()->resetCallbacks();
    auto &channels = peer->channels();
    // The label alone is not enough, since a second channel may carry a label already taken;
    // comparing the pointers keeps the registered one in the table.
    if (const auto found = channels.find(channel->label());
        found != channels.end() && found->second == channel)
        channels.erase(found);
    LOG_DEBUG(lcWebRtc, "Channel deleted: {} of peer {}", channel->label(), peer->id());
    printStats();
    if (channels.empty()) {
        LOG_DEBUG(lcWebRtc, "No datachannels left, deleting peer");
        deletePeer(peer);
    }
}

// May be entered again from within itself. With channels "a" and "b", deleting "b" empties the
// table, so deleteChannel() calls this function, which erases the peer; the outer call then finds
// no entry and has nothing left to erase. The local shared reference keeps the peer alive
// throughout.
void Manager::deletePeer(std::weak_ptr<Peer> weak)
{
    LOG_INFO(lcWebRtc, "Deleting peer");
    const std::shared_ptr<Peer> peer = weak.lock();
    if (!peer) {
        LOG_DEBUG(lcWebRtc, "Peer is already deleted");
        printStats();
        return;
    }
    // A copy, because deleteChannel() erases from the peer's own table during the loop.
    const auto channels = peer->channels();
    for (const auto &[label, channel] : channels)
        deleteChannel(channel);
    PESTD_ASSERT(peer->channels().empty());
    peer->connection().resetCallbacks();
    // The pointer is compared as well as the id, so that a newer peer registered under the same id
    // is not removed in place of this one.
    if (const auto found = m_peers.find(peer->id());
        found != m_peers.end() && found->second == peer)
        m_peers.erase(found);
    LOG_DEBUG(lcWebRtc, "Peer deleted: {}", peer->id());
    printStats();
}

void Manager::printStats() const
{
    // Spares the walk over all peers and channels when its result would not be logged.
    if (!lcWebRtc().isDebugEnabled())
        return;
    std::size_t channels = 0;
    for (const auto &[id, peer] : m_peers)
        channels += peer->channels().size();
    LOG_DEBUG(lcWebRtc, "*** WebRTC stats ***");
    LOG_DEBUG(lcWebRtc, " * Peers: {}", m_peers.size());
    LOG_DEBUG(lcWebRtc, " * Total number of channels: {}", channels);
    for (const auto &[id, peer] : m_peers) {
        LOG_DEBUG(lcWebRtc, " * * Peer {}", id);
        for (const auto &[label, channel] : peer->channels())
            LOG_DEBUG(lcWebRtc, " * * * Channel {}", label);
    }
}

void Manager::printChosenCandidates(std::weak_ptr<Peer> weak)
{
    const std::shared_ptr<Peer> peer = weak.lock();
    if (!peer) {
        LOG_DEBUG(lcWebRtc, "Cannot print chosen candidates, peer is deleted");
        return;
    }
    // Both start empty, and an empty candidate has type Unknown: if the call fills in neither, the
    // log shows blank texts and false for relayed.
    rtc::Candidate local;
    rtc::Candidate remote;
    peer->connection().getSelectedCandidatePair(&local, &remote);
    LOG_DEBUG(lcWebRtc, "*** Selected candidates ***");
    LOG_DEBUG(lcWebRtc, " * Local: {}", std::string(local));
    LOG_DEBUG(lcWebRtc, " * Local relayed: {}", local.type() == rtc::Candidate::Type::Relayed);
    LOG_DEBUG(lcWebRtc, " * Remote: {}", std::string(remote));
    LOG_DEBUG(lcWebRtc, " * Remote relayed: {}", remote.type() == rtc::Candidate::Type::Relayed);
}

} // namespace WebRtc
