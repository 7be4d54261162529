/*
 * Sends a byte array over a data channel in pieces that fit its message size, and reports its own
 * end by signal. Refusals and the library's exceptions are logged and become a false result.
 */
#include "webrtc/channel.h"

#include "rtc/rtc.h"
#include "webrtc-log.h"

#include <pestd/assert.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace WebRtc {

using detail::lcWebRtc;

namespace {

// A connection that names no largest message still carries this much in one: the size
// every WebRTC peer accepts.
constexpr std::size_t kFallbackChunk = 16 * 1024;

std::size_t chunkSize(std::size_t maxMessageSize)
{
    // A chunk of zero would keep the loop in write() from ever advancing.
    if (maxMessageSize == 0)
        return kFallbackChunk;
    return std::min<std::size_t>(maxMessageSize, std::numeric_limits<std::int32_t>::max());
}

} // namespace

Channel::Channel(std::weak_ptr<Peer> peer, QString label, std::shared_ptr<rtc::DataChannel> channel)
    : m_peer(std::move(peer)), m_label(std::move(label)), m_dataChannel(std::move(channel))
{ }

Channel::~Channel()
{
    // Shared ownership has already ended here, so receivers must not call shared_from_this() or
    // keep the pointer.
    Q_EMIT disconnected(this);
}

bool Channel::write(const QByteArray &bytes)
{
    // Succeeds even on a closed channel, as there is nothing to send.
    if (bytes.isEmpty())
        return true;
    PESTD_ASSERT(m_dataChannel != nullptr);
    if (m_dataChannel->isClosed()) {
        LOG_WARNING(lcWebRtc, "Tried to write to a closed channel");
        return false;
    }
    const std::size_t chunk = chunkSize(m_dataChannel->maxMessageSize());
    const auto *data = reinterpret_cast<const std::byte *>(bytes.constData());
    const auto size = std::size_t(bytes.size());
    try {
        // With 16384-byte chunks, 40000 bytes go out as 16384, 16384 and 7232.
        for (std::size_t offset = 0; offset < size; offset += chunk) {
            if (!m_dataChannel->send(data + offset, std::min(chunk, size - offset))) {
                LOG_WARNING(lcWebRtc, "The WebRTC datachannel refused {} bytes at offset {}",
                            std::min(chunk, size - offset), offset);
                // Earlier chunks are already sent, so false does not mean that nothing went out.
                return false;
            }
        }
    } catch (const std::runtime_error &error) {
        LOG_CRITICAL(lcWebRtc, "Runtime error while sending data on WebRTC datachannel: {}",
                     error.what());
        return false;
    } catch (const std::logic_error &error) {
        LOG_CRITICAL(lcWebRtc, "Logical error while sending data on WebRTC datachannel: {}",
                     error.what());
        return false;
    }
    return true;
}

} // namespace WebRtc
