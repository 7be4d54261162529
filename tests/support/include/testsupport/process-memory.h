#pragma once

// A process's memory from the kernel's account of it (/proc/<pid>/status), for tests and
// benchmarks that bound it.

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace qztest {

// A field given in kB ("VmRSS", "VmHWM") of the process with that id, or of this one for 0;
// nothing when the kernel does not tell.
inline std::optional<qint64> processStatusKiB(qint64 pid, const char *field)
{
    QFile status(pid == 0 ? QStringLiteral("/proc/self/status")
                          : QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(status.readAll()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toLongLong();
}

// Sets the process's peak resident memory (VmHWM) to what is resident now; false when the
// kernel does not let it.
inline bool resetPeakResident(qint64 pid)
{
    QFile control(pid == 0 ? QStringLiteral("/proc/self/clear_refs")
                           : QStringLiteral("/proc/%1/clear_refs").arg(pid));
    return control.open(QIODevice::WriteOnly) && control.write("5") == 1;
}

} // namespace qztest
