#pragma once

// A thin peer-connection layer, in the shape the WebRTC manager uses: a peer connection that
// negotiates by itself (an offer once a data channel is made, an answer once a remote offer
// is set), descriptions and candidates in text form, and data channels. Every registered
// callback runs on one of the stack's threads; resetCallbacks() returns only when no callback
// runs any more and none will, so that an owner can go right after it.
//
// The stack is GStreamer's webrtcbin, in the module qz_webrtc_gst (src/gst), which the
// programs load from their own folder with the first peer connection: a start that never
// makes one loads none of GStreamer's libraries. The values here are the programs' own.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rtc {

enum class LogLevel { None, Fatal, Error, Warning, Info, Debug, Verbose };
using LogCallback = std::function<void(LogLevel, std::string)>;
// Process-wide: the stack's own messages at `level` and above go to the callback. Kept until
// the stack is loaded, if it is not yet.
void InitLogger(LogLevel level, LogCallback callback);

// Returns once every peer connection and data channel made so far has been released and
// the stack has freed all it made for them, what its own threads held the last references to
// included: nothing of them is freed later, up to the end of the process. False when some
// are still held after `bound`. True at once when the stack was never loaded.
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

class DataChannel
{
public:
    virtual ~DataChannel() = default;

    virtual std::string label() const = 0;
    virtual bool isOpen() const = 0;
    virtual bool isClosed() const = 0;
    // The connection's largest message, 0 when it does not say.
    virtual std::size_t maxMessageSize() const = 0;
    // False when the channel refused the message.
    virtual bool send(const std::byte *data, std::size_t size) = 0;

    virtual void onOpen(std::function<void()> callback) = 0;
    virtual void onClosed(std::function<void()> callback) = 0;
    virtual void onMessage(std::function<void(binary)> binaryCallback,
                           std::function<void(std::string)> stringCallback) = 0;
    virtual void resetCallbacks() = 0;
};

class PeerConnection
{
public:
    enum class State { New, Connecting, Connected, Disconnected, Failed, Closed };

    virtual ~PeerConnection() = default;

    // Throws std::logic_error for a description that is not SDP.
    virtual void setRemoteDescription(const Description &description) = 0;
    // Throws std::logic_error for an empty candidate.
    virtual void addRemoteCandidate(const Candidate &candidate) = 0;
    virtual std::optional<Description> remoteDescription() const = 0;
    // Throws std::logic_error when the stack makes no channel.
    virtual std::shared_ptr<DataChannel> createDataChannel(const std::string &label,
                                                           const DataChannelInit &init = {})
        = 0;
    virtual bool getSelectedCandidatePair(Candidate *local, Candidate *remote) = 0;

    virtual void onStateChange(std::function<void(State)> callback) = 0;
    virtual void onLocalDescription(std::function<void(Description)> callback) = 0;
    virtual void onLocalCandidate(std::function<void(Candidate)> callback) = 0;
    virtual void onDataChannel(std::function<void(std::shared_ptr<DataChannel>)> callback) = 0;
    virtual void resetCallbacks() = 0;
};

// A new peer connection, the stack loaded first if it is not yet. Throws std::runtime_error
// when the stack lacks webrtcbin; ends the program, naming the file, when its module is
// missing.
std::unique_ptr<PeerConnection> makePeerConnection(const Configuration &configuration);

// What the module gives the program, through its entry (rtc-engine.h).
class Engine
{
public:
    virtual std::unique_ptr<PeerConnection> createPeerConnection(const Configuration &configuration)
        = 0;
    virtual void initLogger(LogLevel level, LogCallback callback) = 0;
    virtual bool cleanup(std::chrono::milliseconds bound) = 0;

protected:
    ~Engine() = default;
};

} // namespace rtc
