#include "rtc-engine.h"

#include "webrtc-log.h"

#include "pestd/assert.h"
#include "shared/modules.h"

#include <QCoreApplication>

#include <atomic>
#include <mutex>
#include <optional>

namespace rtc {
namespace {

const qzmodules::Module kStackModule {kStackModuleFile, kStackEntry, "WebRTC is used",
                                      "GStreamer's WebRTC stack", &WebRtc::detail::lcWebRtc};

// The logger asked for before the stack is loaded is handed to it once it is.
struct Loading
{
    std::mutex mutex;
    std::atomic<Engine *> engine = nullptr;
    std::optional<std::pair<LogLevel, LogCallback>> logger;
};

// Never destroyed: a peer connection may be released as the process destroys its static
// objects.
Loading &loading()
{
    static auto *const state = new Loading;
    return *state;
}

Engine &engine()
{
    Loading &state = loading();
    if (Engine *loaded = state.engine.load(std::memory_order_acquire))
        return *loaded;
    std::lock_guard lock(state.mutex);
    if (Engine *loaded = state.engine.load(std::memory_order_relaxed))
        return *loaded;
    QString error;
    const auto entry = reinterpret_cast<StackEntry>(
        qzmodules::findEntry(kStackModule, QCoreApplication::applicationDirPath(), error));
    // A program without its module is not whole: there is no other stack to use instead.
    PESTD_ASSERT(entry, "{}", error.toStdString());
    Engine *loaded = entry();
    if (state.logger)
        loaded->initLogger(state.logger->first, std::move(state.logger->second));
    state.logger.reset();
    state.engine.store(loaded, std::memory_order_release);
    return *loaded;
}

} // namespace

void InitLogger(LogLevel level, LogCallback callback)
{
    Loading &state = loading();
    std::unique_lock lock(state.mutex);
    if (Engine *loaded = state.engine.load(std::memory_order_relaxed)) {
        lock.unlock();
        loaded->initLogger(level, std::move(callback));
        return;
    }
    state.logger.emplace(level, std::move(callback));
}

bool Cleanup(std::chrono::milliseconds bound)
{
    Engine *loaded = loading().engine.load(std::memory_order_acquire);
    return !loaded || loaded->cleanup(bound);
}

std::unique_ptr<PeerConnection> makePeerConnection(const Configuration &configuration)
{
    return engine().createPeerConnection(configuration);
}

} // namespace rtc
