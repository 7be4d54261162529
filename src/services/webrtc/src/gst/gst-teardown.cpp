#include "gst-rtc.h"

#include <condition_variable>
#include <mutex>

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

} // namespace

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
