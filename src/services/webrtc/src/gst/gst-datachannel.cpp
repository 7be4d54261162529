/*
 * Wraps one of webrtcbin's data channels behind the rtc interface. Signals from GStreamer arrive
 * in the free handlers, which lock the channel's hub and pass the event to whatever callback the
 * owner has registered there. The registration methods fill the same hub under the same lock,
 * while sending and state queries go straight to the GStreamer object. The destructor closes the
 * hub before it disconnects the handlers and drops its references.
 */
#include "gst-rtc.h"

#include <gst/webrtc/webrtc.h>

namespace rtc::gstreamer {
namespace {

GstWebRTCDataChannel *channelOf(void *channel)
{
    return static_cast<GstWebRTCDataChannel *>(channel);
}

GstWebRTCDataChannelState stateOf(void *channel)
{
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(channelOf(channel), "ready-state", &state, nullptr);
    return state;
}

// webrtcbin may open a channel that the remote side made before anyone could listen, so
// the open is reported once, from whichever comes first: the signal or the registration.
void reportOpen(CallbackHub &hub)
{
    // Without a callback the flag stays false, so an open signalled too early is still reported by
    // a later onOpen().
    if (hub.closed || hub.openReported || !hub.open)
        return;
    hub.openReported = true;
    hub.open();
}

void onOpenSignal(GstWebRTCDataChannel *, gpointer data)
{
    CallbackHub &hub = hubOf(data);
    std::lock_guard lock(hub.mutex);
    reportOpen(hub);
}

void onCloseSignal(GstWebRTCDataChannel *, gpointer data)
{
    CallbackHub &hub = hubOf(data);
    std::lock_guard lock(hub.mutex);
    if (!hub.closed && hub.closedCallback)
        hub.closedCallback();
}

void onDataSignal(GstWebRTCDataChannel *, GBytes *bytes, gpointer data)
{
    CallbackHub &hub = hubOf(data);
    std::lock_guard lock(hub.mutex);
    if (hub.closed || !hub.binaryMessage)
        return;
    gsize size = 0;
    // Null bytes give a null start and size 0, delivered as an empty message rather than dropped.
    const auto *start
        = static_cast<const std::byte *>(bytes ? g_bytes_get_data(bytes, &size) : nullptr);
    hub.binaryMessage(binary(start, start + size));
}

void onStringSignal(GstWebRTCDataChannel *, const gchar *text, gpointer data)
{
    CallbackHub &hub = hubOf(data);
    std::lock_guard lock(hub.mutex);
    if (!hub.closed && hub.stringMessage)
        hub.stringMessage(text ? std::string(text) : std::string());
}

} // namespace

DataChannel::DataChannel(void *gstChannel, void *webrtcbin,
                         std::function<std::size_t()> maxMessageSize)
    : m_channel(gst_object_ref(gstChannel)),
      m_webrtcbin(gst_object_ref(webrtcbin)),
      m_maxMessageSize(std::move(maxMessageSize)),
      m_hub(std::make_shared<CallbackHub>())
{
    auto *channel = channelOf(m_channel);
    // Each connection gets its own heap HubRef, freed with its closure, so a handler still running
    // while the wrapper goes keeps the hub alive.
    g_signal_connect_data(channel, "on-open", G_CALLBACK(onOpenSignal), hubData(m_hub), freeHubData,
                          GConnectFlags(0));
    g_signal_connect_data(channel, "on-close", G_CALLBACK(onCloseSignal), hubData(m_hub),
                          freeHubData, GConnectFlags(0));
    g_signal_connect_data(channel, "on-message-data", G_CALLBACK(onDataSignal), hubData(m_hub),
                          freeHubData, GConnectFlags(0));
    g_signal_connect_data(channel, "on-message-string", G_CALLBACK(onStringSignal), hubData(m_hub),
                          freeHubData, GConnectFlags(0));
}

DataChannel::~DataChannel()
{
    resetCallbacks();
    {
        // Waits for a handler running on another thread; one that gets the lock later sees
        // `closed` and returns without calling the owner.
        std::lock_guard lock(m_hub->mutex);
        m_hub->closed = true;
    }
    // Matched by function alone, since the HubRef pointers given as handler data were not kept.
    // This removes the handlers of any other wrapper on the same GStreamer channel too, so a
    // channel should have one wrapper at a time.
    g_signal_handlers_disconnect_matched(channelOf(m_channel), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(onOpenSignal), nullptr);
    g_signal_handlers_disconnect_matched(channelOf(m_channel), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(onCloseSignal), nullptr);
    g_signal_handlers_disconnect_matched(channelOf(m_channel), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(onDataSignal), nullptr);
    g_signal_handlers_disconnect_matched(channelOf(m_channel), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(onStringSignal), nullptr);
    gst_object_unref(m_channel);
    gst_object_unref(m_webrtcbin);
}

std::string DataChannel::label() const
{
    gchar *label = nullptr;
    // The string read is a copy that belongs to the caller, hence the g_free below.
    g_object_get(channelOf(m_channel), "label", &label, nullptr);
    std::string text = label ? label : "";
    g_free(label);
    return text;
}

bool DataChannel::isOpen() const
{
    return stateOf(m_channel) == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
}

// Closing already counts as closed. A connecting channel is neither open nor closed, so this is
// not the negation of isOpen().
bool DataChannel::isClosed() const
{
    const auto state = stateOf(m_channel);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_CLOSING
        || state == GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
}

// With the connection's supplier, "a=max-message-size:262144" gives 262144 and a description
// without the attribute 65536. 0 also comes back before there is a remote description or once the
// connection's hub is gone.
std::size_t DataChannel::maxMessageSize() const
{
    // webrtcbin's own answer takes its connection lock, which its threads may hold while they
    // wait for a handler of ours: the descriptions say the same without a lock.
    return m_maxMessageSize ? m_maxMessageSize() : 0;
}

bool DataChannel::send(const std::byte *data, std::size_t size)
{
    // Copies the data, so the caller's buffer need not outlive the call.
    GBytes *bytes = g_bytes_new(data, size);
    GError *error = nullptr;
    const gboolean sent
        = gst_webrtc_data_channel_send_data_full(channelOf(m_channel), bytes, &error);
    g_bytes_unref(bytes);
    if (error)
        g_error_free(error);
    return sent;
}

void DataChannel::onOpen(std::function<void()> callback)
{
    std::lock_guard lock(m_hub->mutex);
    m_hub->open = std::move(callback);
    // Checked after the callback is stored, so an open that came earlier is reported here, on the
    // caller's thread and before onOpen() returns. A signal waiting for the lock then finds
    // openReported set.
    if (isOpen())
        reportOpen(*m_hub);
}

void DataChannel::onClosed(std::function<void()> callback)
{
    std::lock_guard lock(m_hub->mutex);
    // A close that came before this is not replayed; isClosed() tells of it.
    m_hub->closedCallback = std::move(callback);
}

// Replaces both callbacks together; a message that arrives while its callback is empty is dropped,
// not queued.
void DataChannel::onMessage(std::function<void(binary)> binaryCallback,
                            std::function<void(std::string)> stringCallback)
{
    std::lock_guard lock(m_hub->mutex);
    m_hub->binaryMessage = std::move(binaryCallback);
    m_hub->stringMessage = std::move(stringCallback);
}

// Leaves openReported as it is: after an open was reported, a callback registered anew is not told
// of it again.
void DataChannel::resetCallbacks()
{
    std::lock_guard lock(m_hub->mutex);
    m_hub->open = nullptr;
    m_hub->closedCallback = nullptr;
    m_hub->binaryMessage = nullptr;
    m_hub->stringMessage = nullptr;
}

} // namespace rtc::gstreamer
