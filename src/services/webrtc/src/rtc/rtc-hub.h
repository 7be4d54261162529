#pragma once

// What webrtcbin's signal handlers and promises reach: the owner's callbacks behind one
// lock. A handler takes the lock for its whole run and does nothing once the hub is
// closed, so closing under the lock is the join that lets the owner go.

#include "rtc.h"

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace rtc {

struct CallbackHub
{
    std::recursive_mutex mutex;
    bool closed = false;
    // Not owned; valid while the hub is open.
    GstElement *webrtcbin = nullptr;
    bool offering = false;
    bool offerRequested = false;
    std::optional<Description> remote;

    std::function<void(PeerConnection::State)> stateChange;
    std::function<void(Description)> localDescription;
    std::function<void(Candidate)> localCandidate;
    std::function<void(std::shared_ptr<DataChannel>)> dataChannel;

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

void ensureGstreamer();

// Cleanup() waits for the object until it is finalised.
void trackUntilFinalised(gpointer object);

} // namespace rtc
