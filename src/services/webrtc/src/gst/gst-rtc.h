#pragma once

// The WebRTC stack over GStreamer's webrtcbin, the code of the module qz_webrtc_gst.
//
// What webrtcbin's signal handlers and promises reach: the owner's callbacks behind one
// lock. A handler takes the lock for its whole run and does nothing once the hub is
// closed, so closing under the lock is the join that lets the owner go.

#include "rtc/rtc.h"

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rtc::gstreamer {

struct CallbackHub
{
    std::recursive_mutex mutex;
    bool closed = false;
    // Not owned; valid while the hub is open.
    GstElement *webrtcbin = nullptr;
    bool offering = false;
    bool offerRequested = false;
    std::optional<Description> remote;
    // Every data channel of the connection, ours and the remote side's, with a reference:
    // closed as the connection ends.
    std::vector<GObject *> channels;

    std::function<void(rtc::PeerConnection::State)> stateChange;
    std::function<void(Description)> localDescription;
    std::function<void(Candidate)> localCandidate;
    std::function<void(std::shared_ptr<rtc::DataChannel>)> dataChannel;

    bool openReported = false;
    std::function<void()> open;
    std::function<void()> closedCallback;
    std::function<void(binary)> binaryMessage;
    std::function<void(std::string)> stringMessage;
};

using HubRef = std::shared_ptr<CallbackHub>;

// The hub as handler data: a heap copy of the shared reference, freed with the handler.
inline gpointer hubData(const HubRef &hub)
{
    return new HubRef(hub);
}

inline void freeHubData(gpointer data, GClosure *)
{
    delete static_cast<HubRef *>(data);
}

inline void freeHubDataNotify(gpointer data)
{
    delete static_cast<HubRef *>(data);
}

inline CallbackHub &hubOf(gpointer data)
{
    return **static_cast<HubRef *>(data);
}

class DataChannel final : public rtc::DataChannel
{
public:
    // Wraps one of webrtcbin's data channels; takes a reference of its own to both objects.
    // `maxMessageSize` answers from the session's descriptions, without asking webrtcbin.
    DataChannel(void *gstChannel, void *webrtcbin, std::function<std::size_t()> maxMessageSize);
    ~DataChannel() override;
    DataChannel(const DataChannel &) = delete;
    DataChannel &operator=(const DataChannel &) = delete;

    std::string label() const override;
    bool isOpen() const override;
    bool isClosed() const override;
    std::size_t maxMessageSize() const override;
    bool send(const std::byte *data, std::size_t size) override;

    void onOpen(std::function<void()> callback) override;
    void onClosed(std::function<void()> callback) override;
    void onMessage(std::function<void(binary)> binaryCallback,
                   std::function<void(std::string)> stringCallback) override;
    void resetCallbacks() override;

private:
    void *m_channel = nullptr;
    void *m_webrtcbin = nullptr;
    std::function<std::size_t()> m_maxMessageSize;
    std::shared_ptr<CallbackHub> m_hub;
};

class PeerConnection final : public rtc::PeerConnection
{
public:
    // Throws std::runtime_error when GStreamer has no webrtcbin.
    explicit PeerConnection(const Configuration &configuration);
    ~PeerConnection() override;
    PeerConnection(const PeerConnection &) = delete;
    PeerConnection &operator=(const PeerConnection &) = delete;

    void setRemoteDescription(const Description &description) override;
    void addRemoteCandidate(const Candidate &candidate) override;
    std::optional<Description> remoteDescription() const override;
    std::shared_ptr<rtc::DataChannel> createDataChannel(const std::string &label,
                                                        const DataChannelInit &init) override;
    bool getSelectedCandidatePair(Candidate *local, Candidate *remote) override;

    void onStateChange(std::function<void(State)> callback) override;
    void onLocalDescription(std::function<void(Description)> callback) override;
    void onLocalCandidate(std::function<void(Candidate)> callback) override;
    void onDataChannel(std::function<void(std::shared_ptr<rtc::DataChannel>)> callback) override;
    void resetCallbacks() override;

private:
    std::shared_ptr<CallbackHub> m_hub;
    void *m_pipeline = nullptr;
};

void ensureGstreamer();
void initLogger(LogLevel level, LogCallback callback);
bool cleanup(std::chrono::milliseconds bound);

// cleanup() waits for the object until it is finalised.
void trackUntilFinalised(gpointer object);

// Brings a connection's pipeline and every element in it to NULL, each of its streaming
// threads joined, before its owner lets it go.
void stopPipeline(GstElement *pipeline);

} // namespace rtc::gstreamer
