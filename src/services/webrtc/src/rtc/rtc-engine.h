#pragma once

// Where the programs find the WebRTC stack: linked into them (the tests and the tablet's
// stand-in link it), or in the module qz_webrtc_gst beside them, loaded with the first peer
// connection so that GStreamer and the seventeen libraries it brings are not loaded at every
// start.

#include "rtc.h"

namespace rtc {

inline constexpr char kStackModuleFile[] = "qz_webrtc_gst.so";
inline constexpr char kStackEntry[] = "qz_webrtc_gst_engine";

using StackEntry = Engine *(*)();

} // namespace rtc

// The stack's entry: one engine, which lives to the end of the process.
extern "C" rtc::Engine *qz_webrtc_gst_engine();
