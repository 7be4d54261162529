#pragma once

// The cloud's clock as this computer knows it: its own date less the difference that the
// account last measured (the issue time of a fresh user token against its arrival). A device
// whose date is wrong stamps the edits of a document's fields on the cloud's clock, so that
// of two devices' edits the later one still wins a sync conflict.

#include <QtGlobal>

#include <chrono>

namespace cloudclock {

// This computer's date less the cloud's; 0 until measured.
std::chrono::milliseconds offset();
// A difference of a second or two is the measure's own (whole seconds, the way there) and is
// taken as none.
void setOffset(std::chrono::milliseconds offset);
// Milliseconds since the epoch on the cloud's clock.
qint64 nowMs();

} // namespace cloudclock
