#pragma once

// The process's memory from the kernel's account of it.

#include "testsupport/process-memory.h"

#include <malloc.h>

namespace benchsupport {

// A field of /proc/self/status given in kB ("VmRSS", "VmHWM"), in MiB; -1 when the kernel
// does not tell.
inline double processStatusMiB(const QString &field)
{
    const std::optional<qint64> kib = qztest::processStatusKiB(0, field.toLatin1().constData());
    return kib ? double(*kib) / 1024.0 : -1;
}

inline double residentMiB()
{
    return processStatusMiB(QStringLiteral("VmRSS"));
}

// The peak resident memory since the last resetPeakResident.
inline double peakResidentMiB()
{
    return processStatusMiB(QStringLiteral("VmHWM"));
}

// Starts a new peak from what is resident now, after handing back to the system what the
// allocator keeps free: a phase measured after another is not charged with its leftovers.
inline void resetPeakResident()
{
    malloc_trim(0);
    qztest::resetPeakResident(0);
}

} // namespace benchsupport
