#pragma once

// A thin peer-connection layer over GStreamer's webrtcbin, in the shape the WebRTC manager
// uses: a peer connection that negotiates by itself (an offer once a data channel is made, an
// answer once a remote offer is set), descriptions and candidates in text form, and data
// channels. Every registered callback runs on one of GStreamer's threads; resetCallbacks()
// returns only when no callback runs any more and none will, so that an owner can go
// right after it.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rtc {

enum class LogLevel { None, Fatal, Error, Warning, Info, Debug, Verbose };
using LogCallback = std::function<void(LogLevel, std::string)>;
// Process-wide: GStreamer's own messages at `level` and above go to the callback.
void InitLogger(LogLevel level, LogCallback callback);

// Returns once every peer connection and data channel made so far has been released and
// GStreamer has freed all it made for them, what its own threads held the last references to
// included: nothing of them is freed later, up to the end of the process. False when some
// are still held after `bound`.
bool Cleanup(std::chrono::milliseconds bound);

struct IceServer
{
    explicit IceServer(const std::string &url);
    std::string url;
    std::string username;
    std::string password;
};

struct Configuration
{
    std::vector<IceServer> iceServers;
    // When not empty, ICE gathers host candidates on these addresses only.
    std::vector<std::string> localAddresses;
};

class Description
{
public:
    enum class Type { Unspec, Offer, Answer };
    explicit Description(std::string sdp, Type type = Type::Unspec);
    Type type() const { return m_type; }
    std::string typeString() const;
    operator std::string() const { return m_sdp; }

private:
    std::string m_sdp;
    Type m_type;
};

class Candidate
{
public:
    enum class Type { Unknown, Host, ServerReflexive, PeerReflexive, Relayed };
    explicit Candidate(std::string candidate = {}, std::string mid = {});
    std::string mid() const { return m_mid; }
    Type type() const;
    operator std::string() const { return m_candidate; }

private:
    std::string m_candidate;
    std::string m_mid;
};

struct DataChannelInit
{ };

using binary = std::vector<std::byte>;
using message_variant = std::variant<binary, std::string>;

struct CallbackHub;

class DataChannel
{
public:
    // Wraps one of webrtcbin's data channels; takes a reference of its own to both objects.
    // `maxMessageSize` answers from the session's descriptions, without asking webrtcbin.
    DataChannel(void *gstChannel, void *webrtcbin, std::function<std::size_t()> maxMessageSize);
    virtual ~DataChannel();
    DataChannel(const DataChannel &) = delete;
    DataChannel &operator=(const DataChannel &) = delete;

    virtual std::string label() const;
    virtual bool isOpen() const;
    virtual bool isClosed() const;
    // The connection's largest message, 0 when it does not say.
    virtual std::size_t maxMessageSize() const;
    // False when the channel refused the message.
    virtual bool send(const std::byte *data, std::size_t size);

    void onOpen(std::function<void()> callback);
    void onClosed(std::function<void()> callback);
    void onMessage(std::function<void(binary)> binaryCallback,
                   std::function<void(std::string)> stringCallback);
    void resetCallbacks();

protected:
    // For a channel of the tests' own that has no webrtcbin behind it.
    DataChannel();

private:
    void *m_channel = nullptr;
    void *m_webrtcbin = nullptr;
    std::function<std::size_t()> m_maxMessageSize;
    std::shared_ptr<CallbackHub> m_hub;
};

class PeerConnection
{
public:
    enum class State { New, Connecting, Connected, Disconnected, Failed, Closed };

    explicit PeerConnection(const Configuration &configuration);
    ~PeerConnection();
    PeerConnection(const PeerConnection &) = delete;
    PeerConnection &operator=(const PeerConnection &) = delete;

    // Throws std::logic_error for a description that is not SDP.
    void setRemoteDescription(const Description &description);
    // Throws std::logic_error for an empty candidate.
    void addRemoteCandidate(const Candidate &candidate);
    std::optional<Description> remoteDescription() const;
    // Throws std::logic_error when webrtcbin makes no channel.
    std::shared_ptr<DataChannel> createDataChannel(const std::string &label,
                                                   const DataChannelInit &init = {});
    bool getSelectedCandidatePair(Candidate *local, Candidate *remote);

    void onStateChange(std::function<void(State)> callback);
    void onLocalDescription(std::function<void(Description)> callback);
    void onLocalCandidate(std::function<void(Candidate)> callback);
    void onDataChannel(std::function<void(std::shared_ptr<DataChannel>)> callback);
    void resetCallbacks();

private:
    std::shared_ptr<CallbackHub> m_hub;
    void *m_pipeline = nullptr;
};

} // namespace rtc
