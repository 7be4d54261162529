#pragma once

// The time of a log line, written from the clock's fields instead of through QLocale, which
// took most of a line's cost. The text is what the C locale gives for "MMM dd hh:mm:ss.zzz"
// in UTC; its last 12 characters are the console's "hh:mm:ss.zzz".

#include <QtGlobal>

#include <array>
#include <cstdint>

namespace qzlog::detail {

inline constexpr std::size_t kLogTimeSize = 19;
inline constexpr std::size_t kConsoleTimeSize = 12;

inline std::array<char, kLogTimeSize> logLineTime(qint64 msecsSinceEpoch)
{
    constexpr qint64 msecsPerDay = 86'400'000;
    // Floor division: a time before 1970 belongs to the day that began before it.
    qint64 days = msecsSinceEpoch / msecsPerDay;
    qint64 msecs = msecsSinceEpoch % msecsPerDay;
    if (msecs < 0) {
        msecs += msecsPerDay;
        --days;
    }
    // Days since 1970-01-01 to month and day of the proleptic Gregorian calendar, counted
    // in 400-year eras that begin on the 1st of March (so the leap day ends a year).
    const qint64 shifted = days + 719'468;
    const qint64 era = (shifted >= 0 ? shifted : shifted - 146'096) / 146'097;
    const auto dayOfEra = static_cast<std::uint32_t>(shifted - era * 146'097);
    const std::uint32_t yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint32_t marchMonth = (5 * dayOfYear + 2) / 153;
    const std::uint32_t day = dayOfYear - (153 * marchMonth + 2) / 5 + 1;
    const std::uint32_t month = marchMonth < 10 ? marchMonth + 3 : marchMonth - 9;

    static constexpr char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const auto clock = static_cast<std::uint32_t>(msecs);
    const std::uint32_t hours = clock / 3'600'000;
    const std::uint32_t minutes = clock / 60'000 % 60;
    const std::uint32_t seconds = clock / 1000 % 60;
    const std::uint32_t millis = clock % 1000;
    auto digit = [](std::uint32_t value) { return static_cast<char>('0' + value); };
    return {months[3 * (month - 1)],
            months[3 * (month - 1) + 1],
            months[3 * (month - 1) + 2],
            ' ',
            digit(day / 10),
            digit(day % 10),
            ' ',
            digit(hours / 10),
            digit(hours % 10),
            ':',
            digit(minutes / 10),
            digit(minutes % 10),
            ':',
            digit(seconds / 10),
            digit(seconds % 10),
            '.',
            digit(millis / 100),
            digit(millis / 10 % 10),
            digit(millis % 10)};
}

} // namespace qzlog::detail
