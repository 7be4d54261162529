#include "shared/cloud-clock.h"

#include <QDateTime>

#include <atomic>

namespace cloudclock {

namespace {

constexpr std::chrono::milliseconds kNoise {2000};

// Edits are stamped on any thread that writes an entry's metadata.
std::atomic<qint64> offsetMs {0};

} // namespace

std::chrono::milliseconds offset()
{
    return std::chrono::milliseconds(offsetMs.load());
}

void setOffset(std::chrono::milliseconds offset)
{
    offsetMs.store(std::chrono::abs(offset) <= kNoise ? 0 : offset.count());
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch() - offsetMs.load();
}

} // namespace cloudclock
