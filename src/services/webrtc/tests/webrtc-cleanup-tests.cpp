#include "rtc/rtc.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// A data channel keeps its webrtcbin, and with it what GStreamer's threads free, beyond the
// peer connection: the clean-up waits for both.
TEST(WebRtcCleanup, waitsUntilTheConnectionAndItsChannelsAreReleased)
{
    auto connection = rtc::makePeerConnection(rtc::Configuration {});
    auto channel = connection->createDataChannel("screenshare");
    EXPECT_FALSE(rtc::Cleanup(0ms));
    connection.reset();
    EXPECT_FALSE(rtc::Cleanup(0ms));
    channel.reset();
    EXPECT_TRUE(rtc::Cleanup(60s));
    // GStreamer's clock is made anew for a later connection.
    connection = rtc::makePeerConnection(rtc::Configuration {});
    EXPECT_FALSE(rtc::Cleanup(0ms));
    connection.reset();
    EXPECT_TRUE(rtc::Cleanup(60s));
}

} // namespace
