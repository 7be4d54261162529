#pragma once

// The WebRTC end of screen share: one peer connection per remote client id, signalling
// messages in and out as JSON objects, and the peers' data channels as Channel objects.
// Lives on the thread that creates it; the library's events are posted there holding only
// weak references, and only local descriptions and candidates are emitted from the
// library's threads (receivers elsewhere get them queued).

#include "webrtc/channel.h"
#include "webrtc/webrtcconfigparser.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rtc {
class PeerConnection;
struct Configuration;
class DataChannel;
} // namespace rtc

namespace WebRtc {

class Peer : public QObject
{
    Q_OBJECT
public:
    Peer(const QString &id, const rtc::Configuration &configuration);
    ~Peer() override;

    const QString &id() const { return m_id; }
    rtc::PeerConnection &connection() { return *m_connection; }
    std::map<QString, std::shared_ptr<Channel>> &channels() { return m_channels; }

private:
    QString m_id;
    std::unique_ptr<rtc::PeerConnection> m_connection;
    std::map<QString, std::shared_ptr<Channel>> m_channels;
};

class Manager : public QObject
{
    Q_OBJECT
public:
    // Bounds of ours on what a remote side can make the manager keep.
    static constexpr std::size_t kMaxPeers = 4;
    static constexpr std::size_t kMaxPrematureClients = 8;
    static constexpr std::size_t kMaxPrematureCandidates = 64;
    static constexpr int kPrematureCandidateLifetimeMs = 60'000;

    Manager();
    ~Manager() override;

    virtual void setConfig(const WebRtcConfig &config);
    virtual void sendOffer(const QString &id, const QString &label);
    virtual void onSignalingMessage(const QString &id, const QJsonObject &json);
    virtual void disconnect(WebRtc::Channel *channel);

    // Ours, for a side that must stay on given addresses (the tablet's stand-in on
    // 127.0.0.1); empty gathers on every interface.
    void setLocalAddresses(const QStringList &addresses) { m_localAddresses = addresses; }

    std::size_t peerCount() const { return m_peers.size(); }
    // The stashed candidates of a client id, oldest first.
    QStringList prematureCandidates(const QString &id) const;

Q_SIGNALS:
    void signalingData(const QString &id, const QJsonObject &json);
    void channelOpened(WebRtc::Channel *channel);
    void peerConnectionFailed();
    void logicError(const QString &error);

private:
    struct Stash
    {
        QDateTime created;
        QStringList candidates;
    };

    void acceptOffer(const QString &id, const QString &sdp);
    void onAnswer(const QString &id, const QString &sdp);
    void onCandidate(const QString &id, const QString &sdp);
    void stashPrematurePeerCandidate(const QString &id, const QString &sdp);
    void addPrematureCandidatesToPeer(const QString &id);
    void dropExpiredStashes();
    std::shared_ptr<Peer> createPeerConnection(const QString &id);
    void onDataChannel(std::weak_ptr<Peer> peer, std::shared_ptr<rtc::DataChannel> channel);
    void onDataChannelOpened(std::weak_ptr<Channel> channel);
    void onDataChannelData(std::weak_ptr<Channel> channel, QByteArray bytes);
    void onPeerConnectionStateChange(std::weak_ptr<Peer> peer, int state);
    void deleteChannel(std::weak_ptr<Channel> channel);
    void deletePeer(std::weak_ptr<Peer> peer);
    void printStats() const;
    void printChosenCandidates(std::weak_ptr<Peer> peer);

    std::optional<WebRtcConfig> m_config;
    QStringList m_localAddresses;
    std::map<QString, std::shared_ptr<Peer>> m_peers;
    std::map<QString, Stash> m_premature;
};

// Comma-separated addresses to which the default factory's managers keep their ICE candidates
// ("127.0.0.1" for tests, whose traffic must stay on this machine); unset, they gather on every
// interface.
inline constexpr char kLocalAddressesVariable[] = "QZ_WEBRTC_LOCAL_ADDRESSES";

class ManagerFactory
{
public:
    virtual ~ManagerFactory() = default;
    virtual std::unique_ptr<Manager> create() = 0;
};

std::unique_ptr<ManagerFactory> makeDefaultManagerFactory();

// Returns once every peer connection of the process has been released with all that the
// library made for it, so that none of the library's threads frees any of it after the caller
// goes on (to the end of the program, or to a test run's leak check). False, with a warning,
// when some are still held after `bound`.
bool cleanup(std::chrono::milliseconds bound);

} // namespace WebRtc
