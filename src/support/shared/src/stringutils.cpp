/*
 * Words a time difference as translated text in the largest unit it reaches, positive differences
 * being past and negative ones future. Both overloads end in the one taking milliseconds.
 */
#include "shared/stringutils.h"

#include <cmath>
#include <iterator>

namespace {

struct RelativeTimeUnit
{
    double milliseconds;
    const char *past;
    const char *future;
};

// Largest first: the first unit the difference reaches is the one shown.
constexpr RelativeTimeUnit kRelativeTimeUnits[] = {
    {31536000000.0, QT_TRANSLATE_N_NOOP("StringUtils", "%n year(s) ago"),
     QT_TRANSLATE_N_NOOP("StringUtils", "in %n year(s)")},
    {2592000000.0, QT_TRANSLATE_N_NOOP("StringUtils", "%n month(s) ago"),
     QT_TRANSLATE_N_NOOP("StringUtils", "in %n month(s)")},
    {86400000.0, QT_TRANSLATE_N_NOOP("StringUtils", "%n day(s) ago"),
     QT_TRANSLATE_N_NOOP("StringUtils", "in %n day(s)")},
    {3600000.0, QT_TRANSLATE_N_NOOP("StringUtils", "%n hour(s) ago"),
     QT_TRANSLATE_N_NOOP("StringUtils", "in %n hour(s)")},
    {60000.0, QT_TRANSLATE_N_NOOP("StringUtils", "%n minute(s) ago"),
     QT_TRANSLATE_N_NOOP("StringUtils", "in %n minute(s)")},
};

} // namespace

QString StringUtils::relativeTime(qint64 milliseconds)
{
    // Converted before the sign is dropped: the smallest qint64 has no positive counterpart as an
    // integer.
    const double magnitude = std::fabs(static_cast<double>(milliseconds));
    const RelativeTimeUnit &minute = *std::prev(std::end(kRelativeTimeUnits));
    if (magnitude < minute.milliseconds)
        return tr("just now");
    // Stops at the minute at the latest.
    const RelativeTimeUnit *unit = std::begin(kRelativeTimeUnits);
    while (magnitude < unit->milliseconds)
        ++unit;
    // std::round takes halves away from zero.
    const int count = static_cast<int>(std::round(magnitude / unit->milliseconds));
    // The unit is chosen before rounding: 5400000 ms reaches the hour, and 1.5 gives a count of 2,
    // while 3599999 ms stays with minutes and gives 60. The count fills %n and selects the plural
    // form.
    return tr(milliseconds >= 0 ? unit->past : unit->future, "", count);
}

QString StringUtils::relativeTime(std::chrono::system_clock::duration difference)
{
    return relativeTime(static_cast<qint64>(
        std::chrono::duration_cast<std::chrono::milliseconds>(difference).count()));
}
