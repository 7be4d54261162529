#pragma once

// The process's memory from the kernel's account of it.

#include <QFile>
#include <QRegularExpression>

#include <malloc.h>

namespace benchsupport {

// A field of /proc/self/status given in kB ("VmRSS", "VmHWM"), in MiB; -1 when the kernel
// does not tell.
inline double processStatusMiB(const QString &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB").arg(field),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1;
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
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace benchsupport
