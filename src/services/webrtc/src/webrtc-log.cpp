/*
 * Defines the module's logging category, which shows info and above by default.
 */
#include "webrtc-log.h"

namespace WebRtc::detail {

Q_LOGGING_CATEGORY(lcWebRtc, "qz.network.webrtc", QtInfoMsg)

} // namespace WebRtc::detail
