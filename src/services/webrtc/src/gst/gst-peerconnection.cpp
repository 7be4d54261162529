#include "gst-rtc.h"

#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <stdexcept>
#include <string_view>

namespace rtc::gstreamer {
namespace {

GstElement *elementOf(void *pipeline, const char *name)
{
    return gst_bin_get_by_name(GST_BIN(pipeline), name);
}

std::string sdpText(GstWebRTCSessionDescription *description)
{
    gchar *text = gst_sdp_message_as_text(description->sdp);
    std::string sdp = text ? text : "";
    g_free(text);
    return sdp;
}

// The reply of a create-offer or create-answer: becomes the local description and is
// handed to the owner.
void onDescriptionCreated(GstPromise *promise, gpointer data)
{
    CallbackHub &hub = hubOf(data);
    std::unique_lock lock(hub.mutex);
    const bool offer = hub.offering;
    GstWebRTCSessionDescription *description = nullptr;
    if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
        const GstStructure *reply = gst_promise_get_reply(promise);
        if (reply)
            gst_structure_get(reply, offer ? "offer" : "answer",
                              GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    }
    gst_promise_unref(promise);
    if (!description)
        return;
    if (!hub.closed) {
        g_signal_emit_by_name(hub.webrtcbin, "set-local-description", description, nullptr);
        if (hub.localDescription)
            hub.localDescription(
                Description(sdpText(description),
                            offer ? Description::Type::Offer : Description::Type::Answer));
    }
    gst_webrtc_session_description_free(description);
}

void createDescription(CallbackHub &hub, const HubRef &ref, bool offer)
{
    GstPromise *promise
        = gst_promise_new_with_change_func(onDescriptionCreated, hubData(ref), freeHubDataNotify);
    g_signal_emit_by_name(hub.webrtcbin, offer ? "create-offer" : "create-answer", nullptr,
                          promise);
}

void onRemoteOfferSet(GstPromise *promise, gpointer data)
{
    gst_promise_unref(promise);
    const HubRef &ref = *static_cast<HubRef *>(data);
    std::lock_guard lock(ref->mutex);
    if (!ref->closed)
        createDescription(*ref, ref, false);
}

// webrtcbin raises negotiation-needed when its need flag turns on, which may happen at
// the start of playing, before the first data channel exists; the offer is then asked for
// when the channel is made. Whichever comes first asks, once.
void requestOffer(const HubRef &ref)
{
    if (ref->closed || !ref->offering || ref->offerRequested)
        return;
    ref->offerRequested = true;
    createDescription(*ref, ref, true);
}

void onNegotiationNeeded(GstElement *, gpointer data)
{
    const HubRef &ref = *static_cast<HubRef *>(data);
    std::lock_guard lock(ref->mutex);
    requestOffer(ref);
}

void onIceCandidate(GstElement *, guint mline, gchar *candidate, gpointer data)
{
    CallbackHub &hub = hubOf(data);
    std::lock_guard lock(hub.mutex);
    if (!hub.closed && hub.localCandidate && candidate)
        hub.localCandidate(Candidate(candidate, std::to_string(mline)));
}

// The largest message the remote side takes, from its description ("a=max-message-size:N");
// a description without the attribute means 64 KiB, and 0 means no limit of its own.
std::function<std::size_t()> maxMessageSizeOf(const HubRef &ref)
{
    return [weak = std::weak_ptr<CallbackHub>(ref)]() -> std::size_t {
        const HubRef hub = weak.lock();
        if (!hub)
            return 0;
        std::lock_guard lock(hub->mutex);
        if (!hub->remote)
            return 0;
        const std::string sdp = *hub->remote;
        static constexpr std::string_view attribute = "a=max-message-size:";
        const auto at = sdp.find(attribute);
        if (at == std::string::npos)
            return 65536;
        std::size_t size = 0;
        for (auto i = at + attribute.size(); i < sdp.size() && sdp[i] >= '0' && sdp[i] <= '9';
             ++i) {
            if (size > std::size_t(1) << 40)
                break;
            size = size * 10 + std::size_t(sdp[i] - '0');
        }
        return size;
    };
}

// Under the hub's lock.
void keepChannel(CallbackHub &hub, GObject *channel)
{
    hub.channels.push_back(G_OBJECT(g_object_ref(channel)));
}

void onDataChannelSignal(GstElement *webrtcbin, GObject *channel, gpointer data)
{
    const HubRef &ref = *static_cast<HubRef *>(data);
    std::lock_guard lock(ref->mutex);
    if (ref->closed)
        return;
    keepChannel(*ref, channel);
    if (ref->dataChannel)
        ref->dataChannel(std::make_shared<DataChannel>(channel, webrtcbin, maxMessageSizeOf(ref)));
}

void onConnectionState(GstElement *webrtcbin, GParamSpec *, gpointer data)
{
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(webrtcbin, "connection-state", &state, nullptr);
    CallbackHub &hub = hubOf(data);
    std::lock_guard lock(hub.mutex);
    if (!hub.closed && hub.stateChange)
        hub.stateChange(static_cast<rtc::PeerConnection::State>(state));
}

// "stun:host:port" as webrtcbin wants it: "stun://host:port"; TURN with its credentials.
std::string serverUri(const IceServer &server, bool &turn)
{
    const auto colon = server.url.find(':');
    const std::string scheme = server.url.substr(0, colon);
    std::string rest = colon == std::string::npos ? std::string() : server.url.substr(colon + 1);
    if (rest.rfind("//", 0) == 0)
        rest.erase(0, 2);
    turn = scheme == "turn" || scheme == "turns";
    if (!turn)
        return "stun://" + rest;
    gchar *user = g_uri_escape_string(server.username.c_str(), nullptr, FALSE);
    gchar *password = g_uri_escape_string(server.password.c_str(), nullptr, FALSE);
    std::string uri = scheme + "://" + user + ":" + password + "@" + rest;
    g_free(user);
    g_free(password);
    return uri;
}

// The ICE agent would otherwise search every network it is on for a router that maps ports
// (UPnP) and ask it to open a port to the internet for each connection: a screen share goes
// to a tablet beside the desktop or through the servers the configuration names, and opening
// the user's router for it is nothing they asked for.
void forbidPortMappings(GObject *ice)
{
    if (!g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent"))
        return;
    GObject *agent = nullptr;
    g_object_get(ice, "agent", &agent, nullptr);
    if (!agent)
        return;
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(agent), "upnp"))
        g_object_set(agent, "upnp", FALSE, nullptr);
    g_object_unref(agent);
}

} // namespace

PeerConnection::PeerConnection(const Configuration &configuration)
    : m_hub(std::make_shared<CallbackHub>())
{
    ensureGstreamer();
    GstElement *webrtcbin = gst_element_factory_make("webrtcbin", "webrtc");
    if (!webrtcbin)
        throw std::runtime_error("GStreamer's webrtcbin is not installed");
    m_pipeline = gst_pipeline_new(nullptr);
    gst_bin_add(GST_BIN(m_pipeline), webrtcbin);
    // The data channels' references may keep webrtcbin beyond its pipeline.
    trackUntilFinalised(m_pipeline);
    trackUntilFinalised(webrtcbin);
    m_hub->webrtcbin = webrtcbin;

    for (const IceServer &server : configuration.iceServers) {
        bool turn = false;
        const std::string uri = serverUri(server, turn);
        if (turn) {
            gboolean added = FALSE;
            g_signal_emit_by_name(webrtcbin, "add-turn-server", uri.c_str(), &added);
        } else {
            g_object_set(webrtcbin, "stun-server", uri.c_str(), nullptr);
        }
    }
    GObject *agent = nullptr;
    g_object_get(webrtcbin, "ice-agent", &agent, nullptr);
    forbidPortMappings(agent);
    for (const std::string &address : configuration.localAddresses) {
        gboolean added = FALSE;
        g_signal_emit_by_name(agent, "add-local-ip-address", address.c_str(), &added);
    }
    g_object_unref(agent);

    g_signal_connect_data(webrtcbin, "on-negotiation-needed", G_CALLBACK(onNegotiationNeeded),
                          hubData(m_hub), freeHubData, GConnectFlags(0));
    g_signal_connect_data(webrtcbin, "on-ice-candidate", G_CALLBACK(onIceCandidate), hubData(m_hub),
                          freeHubData, GConnectFlags(0));
    g_signal_connect_data(webrtcbin, "on-data-channel", G_CALLBACK(onDataChannelSignal),
                          hubData(m_hub), freeHubData, GConnectFlags(0));
    g_signal_connect_data(webrtcbin, "notify::connection-state", G_CALLBACK(onConnectionState),
                          hubData(m_hub), freeHubData, GConnectFlags(0));
    gst_element_set_state(GST_ELEMENT(m_pipeline), GST_STATE_PLAYING);
}

PeerConnection::~PeerConnection()
{
    // Each of webrtcbin's threads may be in a handler of ours: once the hub is closed and the
    // handlers are gone, none reaches the owner again.
    std::vector<GObject *> channels;
    {
        std::lock_guard lock(m_hub->mutex);
        m_hub->closed = true;
        channels.swap(m_hub->channels);
    }
    resetCallbacks();
    GstElement *webrtcbin = elementOf(m_pipeline, "webrtc");
    for (auto handler : {reinterpret_cast<gpointer>(onNegotiationNeeded),
                         reinterpret_cast<gpointer>(onIceCandidate),
                         reinterpret_cast<gpointer>(onDataChannelSignal),
                         reinterpret_cast<gpointer>(onConnectionState)})
        g_signal_handlers_disconnect_matched(webrtcbin, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, handler,
                                             nullptr);
    gst_object_unref(webrtcbin);
    // A closed channel takes no more messages: one that a Channel keeps beyond the connection
    // hands its stream nothing while the pipeline stops.
    for (GObject *channel : channels) {
        gst_webrtc_data_channel_close(GST_WEBRTC_DATA_CHANNEL(channel));
        g_object_unref(channel);
    }
    stopPipeline(GST_ELEMENT(m_pipeline));
    gst_object_unref(m_pipeline);
}

void PeerConnection::setRemoteDescription(const Description &description)
{
    const std::string sdp = description;
    GstSDPMessage *message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK || !message
        || gst_sdp_message_medias_len(message) == 0) {
        if (message)
            gst_sdp_message_free(message);
        throw std::logic_error("Invalid session description");
    }
    // The owner's own calls emit into webrtcbin without the hub's lock: webrtcbin may hold
    // its own lock while a handler waits for the hub's.
    Description::Type type = description.type();
    if (type == Description::Type::Unspec) {
        std::lock_guard lock(m_hub->mutex);
        type = m_hub->offering ? Description::Type::Answer : Description::Type::Offer;
    }
    GstWebRTCSessionDescription *remote = gst_webrtc_session_description_new(
        type == Description::Type::Offer ? GST_WEBRTC_SDP_TYPE_OFFER : GST_WEBRTC_SDP_TYPE_ANSWER,
        message);
    GstPromise *promise = type == Description::Type::Offer
        ? gst_promise_new_with_change_func(onRemoteOfferSet, hubData(m_hub), freeHubDataNotify)
        : nullptr;
    g_signal_emit_by_name(m_hub->webrtcbin, "set-remote-description", remote, promise);
    gst_webrtc_session_description_free(remote);
    std::lock_guard lock(m_hub->mutex);
    m_hub->remote = Description(sdp, type);
}

void PeerConnection::addRemoteCandidate(const Candidate &candidate)
{
    std::string text = candidate;
    if (text.rfind("a=", 0) == 0)
        text.erase(0, 2);
    if (text.empty())
        throw std::logic_error("Empty candidate");
    const std::string mid = candidate.mid();
    guint mline = 0;
    if (!mid.empty() && mid.size() <= 4 && mid.find_first_not_of("0123456789") == std::string::npos)
        mline = guint(std::stoul(mid));
    g_signal_emit_by_name(m_hub->webrtcbin, "add-ice-candidate", mline, text.c_str());
}

std::optional<Description> PeerConnection::remoteDescription() const
{
    std::lock_guard lock(m_hub->mutex);
    return m_hub->remote;
}

std::shared_ptr<rtc::DataChannel> PeerConnection::createDataChannel(const std::string &label,
                                                                    const DataChannelInit &)
{
    {
        std::lock_guard lock(m_hub->mutex);
        m_hub->offering = true;
    }
    GObject *channel = nullptr;
    g_signal_emit_by_name(m_hub->webrtcbin, "create-data-channel", label.c_str(), nullptr,
                          &channel);
    if (!channel)
        throw std::logic_error("webrtcbin made no data channel");
    auto wrapped
        = std::make_shared<DataChannel>(channel, m_hub->webrtcbin, maxMessageSizeOf(m_hub));
    {
        std::lock_guard lock(m_hub->mutex);
        keepChannel(*m_hub, channel);
        requestOffer(m_hub);
    }
    g_object_unref(channel);
    return wrapped;
}

bool PeerConnection::getSelectedCandidatePair(Candidate *local, Candidate *remote)
{
    // webrtcbin does not name the pair without its statistics; the manager only logs it.
    if (local)
        *local = Candidate();
    if (remote)
        *remote = Candidate();
    return false;
}

void PeerConnection::onStateChange(std::function<void(State)> callback)
{
    std::lock_guard lock(m_hub->mutex);
    m_hub->stateChange = std::move(callback);
}

void PeerConnection::onLocalDescription(std::function<void(Description)> callback)
{
    std::lock_guard lock(m_hub->mutex);
    m_hub->localDescription = std::move(callback);
}

void PeerConnection::onLocalCandidate(std::function<void(Candidate)> callback)
{
    std::lock_guard lock(m_hub->mutex);
    m_hub->localCandidate = std::move(callback);
}

void PeerConnection::onDataChannel(
    std::function<void(std::shared_ptr<rtc::DataChannel>)> callback)
{
    std::lock_guard lock(m_hub->mutex);
    m_hub->dataChannel = std::move(callback);
}

void PeerConnection::resetCallbacks()
{
    std::lock_guard lock(m_hub->mutex);
    m_hub->stateChange = nullptr;
    m_hub->localDescription = nullptr;
    m_hub->localCandidate = nullptr;
    m_hub->dataChannel = nullptr;
}

} // namespace rtc::gstreamer
