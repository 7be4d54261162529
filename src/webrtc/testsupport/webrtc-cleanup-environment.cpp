// Linked into every test executable that makes peer connections: the run ends only once
// each of them is released with what GStreamer's threads still held of it, or the leak
// check at the exit would find it half freed.

#include "webrtc/webrtc.h"

#include <gtest/gtest.h>

namespace {

class WebRtcCleanupEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        EXPECT_TRUE(WebRtc::cleanup(std::chrono::seconds(60)))
            << "a peer connection or a data channel of a test is still held";
    }
};

[[maybe_unused]] testing::Environment *const s_webRtcCleanupEnvironment
    = testing::AddGlobalTestEnvironment(new WebRtcCleanupEnvironment);

} // namespace
