// Linked into every test executable that makes peer connections: the run ends only once
// each of them is released with what GStreamer's threads still held of it, or the leak
// check at the exit would find it half freed.

#include "webrtc/webrtc.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace {

class WebRtcCleanupEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The threads of GLib's pools that ran DTLS (GStreamer's streaming threads, the
        // connections' timer pools) hold OpenSSL's per-thread state, which they free as they
        // end; one that ended while the leak check at the exit ran had it reported as leaked.
        // Idle, they now wait for work to the end of the process instead.
        g_thread_pool_set_max_unused_threads(-1);
        g_thread_pool_set_max_idle_time(0);
    }

    void TearDown() override
    {
        EXPECT_TRUE(WebRtc::cleanup(std::chrono::seconds(60)))
            << "a peer connection or a data channel of a test is still held";
    }
};

[[maybe_unused]] testing::Environment *const s_webRtcCleanupEnvironment
    = testing::AddGlobalTestEnvironment(new WebRtcCleanupEnvironment);

} // namespace
