#include "gst-rtc.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace rtc::gstreamer {
namespace {

// GStreamer's objects of the peer connections that are not finalised yet.
struct LiveObjects
{
    std::mutex mutex;
    std::condition_variable finalised;
    int count = 0;
};

// Never destroyed: an object may be finalised on one of GStreamer's threads while the
// process destroys its static objects.
LiveObjects &liveObjects()
{
    static auto *const live = new LiveObjects;
    return *live;
}

GQuark trackingQuark()
{
    static const GQuark quark = g_quark_from_static_string("qz-rtc-until-finalised");
    return quark;
}

// An object's data goes in the last step of its finalisation, after every class of it has
// freed its own parts; a weak reference would be told at the start of the dispose.
void onFinalised(gpointer)
{
    LiveObjects &live = liveObjects();
    {
        std::lock_guard lock(live.mutex);
        --live.count;
    }
    live.finalised.notify_all();
}

// The DTLS connections of webrtcbin's transports arm their retransmission timers on the
// system clock, whose thread keeps a reference to the connection until the timer is due,
// cancelled or not: a connection whose pipeline has gone is freed there, up to a second
// later. Dropped as the default, the clock is made anew for a later user; disposing this
// one joins its thread and drops its pending timers, and with them the connections, here.
// False when someone else still holds it, and its timers with it.
bool releaseSystemClock()
{
    GstClock *clock = gst_system_clock_obtain();
    gst_system_clock_set_default(nullptr);
    // Nobody can obtain this clock any more: the count can only fall.
    const bool alone = GST_OBJECT_REFCOUNT_VALUE(clock) == 1;
    gst_object_unref(clock);
    return alone;
}

// Calls `each` with every item of the iterator, and `restart` when what it walks changed under
// it and the walk begins again; frees the iterator.
template<typename Each, typename Restart>
void walk(GstIterator *iterator, Each each, Restart restart)
{
    GValue item = G_VALUE_INIT;
    bool done = false;
    while (!done) {
        switch (gst_iterator_next(iterator, &item)) {
        case GST_ITERATOR_OK:
            each(g_value_get_object(&item));
            g_value_reset(&item);
            break;
        case GST_ITERATOR_RESYNC:
            restart();
            gst_iterator_resync(iterator);
            break;
        case GST_ITERATOR_ERROR:
        case GST_ITERATOR_DONE:
            done = true;
            break;
        }
    }
    g_value_unset(&item);
    gst_iterator_free(iterator);
}

// Every element inside the bin, at any depth, with a reference each.
std::vector<GstElement *> elementsIn(GstElement *bin)
{
    std::vector<GstElement *> elements;
    walk(
        gst_bin_iterate_recurse(GST_BIN(bin)),
        [&elements](gpointer element) { elements.push_back(GST_ELEMENT(gst_object_ref(element))); },
        [&elements] {
            for (GstElement *element : elements)
                gst_object_unref(element);
            elements.clear();
        });
    return elements;
}

// Stopping may take as long as a streaming thread needs to leave what it is doing; longer
// than this it is stuck, and waiting on would hang the owner's thread with it.
constexpr GstClockTime kStopBound = 10 * GST_SECOND;

void stopElement(GstElement *element)
{
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(element, &state, &pending, 0);
    if (state == GST_STATE_NULL && pending == GST_STATE_VOID_PENDING)
        return;
    gst_element_set_state(element, GST_STATE_NULL);
    gst_element_get_state(element, nullptr, nullptr, kStopBound);
}

const char *kindOf(GstElement *element)
{
    GstElementFactory *factory = gst_element_get_factory(element);
    return factory ? GST_OBJECT_NAME(factory) : "";
}

// What brings the remote side's work in: the network's sources and the queues behind them,
// each with a streaming thread of its own. Not the bins, which count as sources when they
// hold one and stop their children in the order that races; nor the data channels' own
// sources, which may be waiting in the SCTP encoder for room that a gone remote side never
// makes, until the encoder flushes as the pipeline stops.
bool bringsWorkIn(GstElement *element)
{
    if (GST_IS_BIN(element))
        return false;
    const char *kind = kindOf(element);
    if (g_strcmp0(kind, "queue") == 0)
        return true;
    return GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE)
        && g_strcmp0(kind, "appsrc") != 0;
}

// A data channel's source hands the SCTP encoder a message and waits in it for room in the
// association, as long as the remote side has not taken what went before: from a remote side
// that has gone, never. Stopping the encoder waits for that source to leave it; flushing its
// inputs lets it leave now.
void flushSctpInputs(GstElement *encoder)
{
    // A pad flushed again after a restart stays as it was.
    walk(
        gst_element_iterate_sink_pads(encoder),
        [](gpointer pad) { gst_pad_send_event(GST_PAD(pad), gst_event_new_flush_start()); }, [] {});
}

} // namespace

// A bin going down stops its children from its sinks up, and while the elements by the
// network stop, packets still come in: the SCTP decoder adds a stream's pad and starts its
// task for a channel that the remote side opens, and one added while the decoder stops runs
// on after the decoder let it go. So what brings packets in stops first, each joining its
// thread; then the SCTP encoder lets go of the channels' sources, the pipeline stops, and then
// whatever was added on the way and is still not stopped.
void stopPipeline(GstElement *pipeline)
{
    for (GstElement *element : elementsIn(pipeline)) {
        if (bringsWorkIn(element))
            stopElement(element);
        gst_object_unref(element);
    }
    for (GstElement *element : elementsIn(pipeline)) {
        if (g_strcmp0(kindOf(element), "sctpenc") == 0)
            flushSctpInputs(element);
        gst_object_unref(element);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    if (gst_element_get_state(pipeline, nullptr, nullptr, kStopBound) != GST_STATE_CHANGE_SUCCESS)
        GST_WARNING_OBJECT(pipeline, "did not stop within its bound");
    for (GstElement *element : elementsIn(pipeline)) {
        stopElement(element);
        gst_object_unref(element);
    }
}

void trackUntilFinalised(gpointer object)
{
    {
        std::lock_guard lock(liveObjects().mutex);
        ++liveObjects().count;
    }
    g_object_set_qdata_full(G_OBJECT(object), trackingQuark(), &liveObjects(), onFinalised);
}

bool cleanup(std::chrono::milliseconds bound)
{
    if (!gst_is_initialized())
        return true;
    LiveObjects &live = liveObjects();
    {
        std::unique_lock lock(live.mutex);
        if (!live.finalised.wait_for(lock, bound, [&live] { return live.count == 0; }))
            return false;
    }
    return releaseSystemClock();
}

} // namespace rtc::gstreamer
