#include "gst-rtc.h"
#include "rtc/rtc-engine.h"

namespace rtc::gstreamer {
namespace {

class Engine final : public rtc::Engine
{
public:
    std::unique_ptr<rtc::PeerConnection>
    createPeerConnection(const Configuration &configuration) override
    {
        return std::make_unique<PeerConnection>(configuration);
    }
    void initLogger(LogLevel level, LogCallback callback) override
    {
        gstreamer::initLogger(level, std::move(callback));
    }
    bool cleanup(std::chrono::milliseconds bound) override { return gstreamer::cleanup(bound); }
};

} // namespace
} // namespace rtc::gstreamer

extern "C" __attribute__((visibility("default"))) rtc::Engine *qz_webrtc_gst_engine()
{
    // Never destroyed: GStreamer's threads may still finish their work as the process ends.
    static auto *const engine = new rtc::gstreamer::Engine;
    return engine;
}
