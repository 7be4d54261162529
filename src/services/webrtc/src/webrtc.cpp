/*
 * Connects signalling to peer connections. Incoming JSON messages are sorted by type into offers,
 * answers and candidates for the peer with that id, and local descriptions and candidates go back
 * out through signalingData(). An offer, received or sent, creates the peer if the id has none.
 * Candidates that come before the remote description wait in m_premature and are added as soon as
 * it is set. Errors the library throws as std::logic_error become the logicError() signal.
 */
#include "webrtc/webrtc.h"

#include "rtc/rtc.h"
#include "webrtc-log.h"

#include <QJsonValue>

#include <stdexcept>

namespace WebRtc {

using detail::lcWebRtc;

namespace {

void writeLibraryLog(rtc::LogLevel level, const std::string &message)
{
    switch (level) {
    case rtc::LogLevel::Verbose:
    case rtc::LogLevel::Debug:
        LOG_DEBUG(lcWebRtc, "{}", message);
        break;
    case rtc::LogLevel::Info:
        LOG_INFO(lcWebRtc, "{}", message);
        break;
    case rtc::LogLevel::Warning:
        LOG_WARNING(lcWebRtc, "{}", message);
        break;
    case rtc::LogLevel::Error:
        LOG_CRITICAL(lcWebRtc, "{}", message);
        break;
    case rtc::LogLevel::Fatal:
    case rtc::LogLevel::None:
        break;
    }
}

} // namespace

// Peers in the table of a living Manager count as held, so managers should be destroyed before
// this is called; otherwise the wait lasts for the whole bound and the result is false.
bool cleanup(std::chrono::milliseconds bound)
{
    if (!rtc::Cleanup(bound)) {
        LOG_WARNING(lcWebRtc, "Peer connections are still held after {} ms", bound.count());
        return false;
    }
    LOG_DEBUG(lcWebRtc, "Every peer connection is released");
    return true;
}

Manager::Manager()
{
    LOG_DEBUG(lcWebRtc, "Manager::Manager()");
    // The logger is process-wide, so each new manager installs it again. It is a free function
    // that refers to no manager and can therefore outlive this one.
    rtc::InitLogger(rtc::LogLevel::Warning, writeLibraryLog);
}

Manager::~Manager()
{
    // Every peer goes, and with it every callback of the library, before the tables do: a
    // late event then finds no hub open and never reaches this object.
    const auto peers = m_peers;
    // Walks copies, since deleteChannel() changes both tables: it erases the channel and, with the
    // last one, the peer.
    for (const auto &[id, peer] : peers) {
        const auto channels = peer->channels();
        for (const auto &[label, channel] : channels)
            deleteChannel(channel);
    }
    // What is left are peers without any channel, which the first loop had nothing to delete for.
    // With peer A holding two channels and peer B none, the first loop removes A and this one B.
    const auto remaining = m_peers;
    for (const auto &[id, peer] : remaining)
        deletePeer(peer);
    LOG_DEBUG(lcWebRtc, "Manager::~Manager()");
}

// The configuration is read when a peer is created, so a change reaches later peers and leaves
// existing connections as they are.
void Manager::setConfig(const WebRtcConfig &config)
{
    m_config = config;
    LOG_DEBUG(lcWebRtc, "WebRTC config set. WebRtC Manager initialized.");
}

void Manager::onSignalingMessage(const QString &id, const QJsonObject &json)
{
    if (id.isEmpty()) {
        LOG_DEBUG(lcWebRtc, "Id was empty in onSignalingMessage");
        return;
    }
    // A missing or non-string field reads as an empty string, so a message without a type ends in
    // the warning below, and an answer or candidate without its text is dropped by its handler.
    const QString type = json.value(QLatin1String("type")).toString();
    if (type == u"offer") {
        LOG_DEBUG(lcWebRtc, "Got offer message from '{}'", id);
        acceptOffer(id, json.value(QLatin1String("description")).toString());
    } else if (type == u"answer") {
        onAnswer(id, json.value(QLatin1String("description")).toString());
    } else if (type == u"candidate") {
        onCandidate(id, json.value(QLatin1String("candidate")).toString());
    } else {
        LOG_WARNING(lcWebRtc, "Unknown message type from {}, type: {}", id, type);
    }
}

// A repeated offer for a known id goes to the existing peer, because createPeerConnection()
// returns that one. When the description is refused, the peer stays in the table and the error is
// signalled.
void Manager::acceptOffer(const QString &id, const QString &sdp)
{
    LOG_INFO(lcWebRtc, "Accepting offer from {}", id);
    const std::shared_ptr<Peer> peer = createPeerConnection(id);
    if (!peer)
        return;
    try {
        peer->connection().setRemoteDescription(rtc::Description(sdp.toStdString()));
        // Has to follow setRemoteDescription(): the connection takes candidates once it has a
        // remote description, the same condition onCandidate() checks.
        addPrematureCandidatesToPeer(id);
    } catch (const std::logic_error &error) {
        Q_EMIT logicError(QString::fromUtf8(error.what()));
    }
}

void Manager::onAnswer(const QString &id, const QString &sdp)
{
    LOG_INFO(lcWebRtc, "Answer received from {}", id);
    if (sdp.isEmpty()) {
        LOG_DEBUG(lcWebRtc, "Description was empty");
        return;
    }
    // Unlike an offer, an answer never creates a peer; it belongs to one that sendOffer() has
    // made.
    const auto found = m_peers.find(id);
    if (found == m_peers.end()) {
        LOG_WARNING(lcWebRtc, "Answer received from unknown client: {}", id);
        return;
    }
    LOG_DEBUG(lcWebRtc, "Setting remote description based on answer from peer: '{}'", id);
    try {
        found->second->connection().setRemoteDescription(rtc::Description(sdp.toStdString()));
        addPrematureCandidatesToPeer(id);
    } catch (const std::logic_error &error) {
        Q_EMIT logicError(QString::fromUtf8(error.what()));
    }
}

// A candidate is stashed in two cases: the id has no peer yet, or its peer has no remote
// description. For example, two candidates that arrive ahead of their offer are both stashed;
// acceptOffer() then creates the peer, sets the description, adds the two in order of arrival and
// erases the stash.
void Manager::onCandidate(const QString &id, const QString &sdp)
{
    LOG_INFO(lcWebRtc, "Candidate received from {} {}", id, sdp);
    if (sdp.isEmpty()) {
        LOG_DEBUG(lcWebRtc, "Sdp was empty");
        return;
    }
    const auto found = m_peers.find(id);
    if (found == m_peers.end()) {
        LOG_WARNING(lcWebRtc, "Candidate received from unknown client: {} - stashing", id);
        stashPrematurePeerCandidate(id, sdp);
        return;
    }
    if (!found->second->connection().remoteDescription()) {
        LOG_WARNING(lcWebRtc,
                    "Tried setting remote candidate without remote description. Candidate: {}, "
                    "id {:?} - stashing",
                    sdp, id);
        stashPrematurePeerCandidate(id, sdp);
        return;
    }
    LOG_DEBUG(lcWebRtc, "Candidate received from {} sdp -> {}", id, sdp);
    try {
        found->second->connection().addRemoteCandidate(rtc::Candidate(sdp.toStdString()));
    } catch (const std::logic_error &error) {
        Q_EMIT logicError(QString::fromUtf8(error.what()));
    }
}

// The table keeps at most a few clients' candidates, a bounded number each, for a minute:
// a remote side that never sends its offer cannot make it grow.
void Manager::stashPrematurePeerCandidate(const QString &id, const QString &sdp)
{
    // Expired entries go first, both to make room under the client limit and because erasing after
    // the lookup could invalidate the iterator.
    dropExpiredStashes();
    auto found = m_premature.find(id);
    if (found == m_premature.end()) {
        // Limits new ids only: a client that already has a stash may go on adding to it while the
        // table is full.
        if (m_premature.size() >= kMaxPrematureClients) {
            LOG_WARNING(lcWebRtc, "Too many clients with premature candidates, dropping one of {}",
                        id);
            return;
        }
        // The time is set with the first candidate and not renewed by later ones, so the whole
        // stash expires together, however recently its last candidate came.
        found = m_premature.emplace(id, Stash {QDateTime::currentDateTimeUtc(), {}}).first;
    }
    if (std::size_t(found->second.candidates.size()) >= kMaxPrematureCandidates) {
        LOG_WARNING(lcWebRtc, "Too many premature candidates for client {:?}, dropping one", id);
        return;
    }
    found->second.candidates.append(sdp);
    LOG_DEBUG(lcWebRtc, "Total premature candidates for client {:?} is: {}", id,
              found->second.candidates.size());
}

void Manager::dropExpiredStashes()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::erase_if(m_premature, [&](const auto &entry) {
        return entry.second.created.msecsTo(now) >= kPrematureCandidateLifetimeMs;
    });
}

void Manager::addPrematureCandidatesToPeer(const QString &id)
{
    // Keeps candidates left from an earlier, abandoned attempt under the same id from reaching
    // this connection.
    dropExpiredStashes();
    const auto peer = m_peers.find(id);
    const auto stash = m_premature.find(id);
    if (peer == m_peers.end() || stash == m_premature.end())
        return;
    for (const QString &candidate : stash->second.candidates)
        peer->second->connection().addRemoteCandidate(rtc::Candidate(candidate.toStdString()));
    LOG_DEBUG(lcWebRtc, "Added {} premature candidates to peer with id {}",
              stash->second.candidates.size(), id);
    // Reached when all were added. If addRemoteCandidate() throws, the exception goes to the
    // caller's handler and the stash stays until it is used or expires.
    m_premature.erase(stash);
}

// Removes nothing, so a stash past its lifetime is still listed until the next call that drops
// expired ones.
QStringList Manager::prematureCandidates(const QString &id) const
{
    const auto found = m_premature.find(id);
    return found == m_premature.end() ? QStringList() : found->second.candidates;
}

// Returns the peer for the id, new or existing, or null when the table is full; both callers test
// for null. The lookup comes before the limit, so a known id is served even then.
std::shared_ptr<Peer> Manager::createPeerConnection(const QString &id)
{
    LOG_INFO(lcWebRtc, "Creating PeerConnection with id: {}", id);
    if (const auto found = m_peers.find(id); found != m_peers.end()) {
        LOG_WARNING(lcWebRtc, "PeerConnection already exists");
        return found->second;
    }
    if (m_peers.size() >= kMaxPeers) {
        LOG_WARNING(lcWebRtc, "Refusing a peer for {}: {} peers exist already", id, m_peers.size());
        Q_EMIT logicError(QStringLiteral("Too many peers"));
        return {};
    }
    rtc::Configuration configuration;
    if (m_config) {
        for (const IceServerConfig &server : m_config->iceServers) {
            rtc::IceServer ice(server.url.toStdString());
            ice.username = server.username.toStdString();
            ice.password = server.credential.toStdString();
            configuration.iceServers.push_back(ice);
        }
    }
    for (const QString &address : m_localAddresses)
        configuration.localAddresses.push_back(address.toStdString());
    // If the constructor throws, nothing has been added to m_peers yet.
    auto peer = std::make_shared<Peer>(id, configuration);
    m_peers.emplace(id, peer);
    // The peer owns the connection and the connection its callbacks, so a shared reference in them
    // would keep the peer alive for good.
    const std::weak_ptr<Peer> weak = peer;
    Manager *manager = this;
    auto &connection = peer->connection();
    connection.onStateChange([manager, weak](rtc::PeerConnection::State state) {
        QMetaObject::invokeMethod(
            manager,
            [manager, weak, state] { manager->onPeerConnectionStateChange(weak, int(state)); },
            Qt::AutoConnection);
    });
    // Emitted directly on the stack's thread, without the hop the state callback makes, so a
    // receiver must be connected in a way that suits this. The bare manager pointer holds because
    // deletePeer() resets the callbacks, which waits for a running one, before the peer leaves the
    // table.
    connection.onLocalDescription([manager, id](const rtc::Description &description) {
        LOG_DEBUG(lcWebRtc, "Received on local description callback: '{}', '{}'",
                  description.typeString(), id);
        Q_EMIT manager->signalingData(
            id,
            QJsonObject {{"type", QString::fromStdString(description.typeString())},
                         {"description", QString::fromStdString(std::string(description))}});
    });
    connection.onLocalCandidate([manager, id](const rtc::Candidate &candidate) {
        Q_EMIT manager->signalingData(
            id,
            QJsonObject {{"type", "candidate"},
                         {"candidate", QString::fromStdString(std::string(candidate))},
                         {"mid", QString::fromStdString(candidate.mid())}});
    });
    // The queued call holds a shared reference, which keeps the new channel alive until the
    // manager's thread registers it.
    connection.onDataChannel([manager, weak](std::shared_ptr<rtc::DataChannel> channel) {
        QMetaObject::invokeMethod(
            manager, [manager, weak, channel] { manager->onDataChannel(weak, channel); },
            Qt::AutoConnection);
    });
    printStats();
    return peer;
}

void Manager::sendOffer(const QString &id, const QString &label)
{
    if (id.isEmpty()) {
        LOG_DEBUG(lcWebRtc, "Cannot send offer, id is empty");
        return;
    }
    LOG_INFO(lcWebRtc, "Sending offer");
    const std::shared_ptr<Peer> peer = createPeerConnection(id);
    if (!peer)
        return;
    try {
        // Creating the channel is what makes the connection produce its offer, which arrives later
        // through the local description callback. For an id that already has a peer, this adds a
        // channel to the existing connection.
        onDataChannel(peer, peer->connection().createDataChannel(label.toStdString()));
    } catch (const std::logic_error &error) {
        Q_EMIT logicError(QString::fromUtf8(error.what()));
    }
}

} // namespace WebRtc
