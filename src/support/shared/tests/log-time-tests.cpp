/*
 * Compares the log's own time text with what QLocale makes of the same instant. Both helpers take
 * milliseconds since the epoch in UTC, so the machine's time zone plays no part. Fixed edge cases
 * come first, then each month, then random instants.
 */
#include "log-time.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

QString localeLogTime(qint64 msecs)
{
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()),
                                 QStringLiteral("MMM dd hh:mm:ss.zzz"));
}

// The length comes from size(), so the characters need no terminating NUL.
QString fieldLogTime(qint64 msecs)
{
    const auto text = qzlog::detail::logLineTime(msecs);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The fields give the text the C locale gives, at the edges of seconds, days, months, leap
// years and centuries.
TEST(LogLineTime, MatchesTheCLocale)
{
    auto at = [](int year, int month, int day, int hour, int minute, int second, int msec) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec),
                         QTimeZone::utc())
            .toMSecsSinceEpoch();
    };
    struct Row
    {
        const char *name;
        qint64 msecs;
    };
    // Instants before the epoch are negative and must round down: -1 is Dec 31 23:59:59.999,
    // whereas division towards zero would land in the first second of 1970.
    const std::vector<Row> rows = {
        {"the epoch", 0},
        {"last millisecond of the first second", 999},
        {"last millisecond before the epoch", -1},
        {"end of a year", at(2026, 12, 31, 23, 59, 59, 999)},
        {"start of a year", at(2027, 1, 1, 0, 0, 0, 0)},
        {"leap day", at(2024, 2, 29, 12, 30, 45, 67)},
        {"day after a leap day", at(2024, 3, 1, 0, 0, 0, 1)},
        {"century without a leap day", at(2100, 2, 28, 23, 59, 59, 999)},
        {"400-year leap day", at(2000, 2, 29, 1, 2, 3, 4)},
        {"before the epoch", at(1901, 7, 4, 18, 5, 9, 100)},
        {"far ahead", at(9999, 12, 31, 23, 59, 59, 999)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << ", " << row.msecs << " ms");
        EXPECT_EQ(fieldLogTime(row.msecs), localeLogTime(row.msecs));
    }
    for (int month = 1; month <= 12; ++month) {
        const qint64 msecs = at(2026, month, 1, 9, 8, 7, 6);
        SCOPED_TRACE(testing::Message() << "month " << month << ", " << msecs << " ms");
        EXPECT_EQ(fieldLogTime(msecs), localeLogTime(msecs));
    }
    // Each run draws other instants; the seed is printed on failure so that the same sequence can
    // be produced again.
    const unsigned seed = std::random_device {}();
    std::mt19937_64 random(seed);
    // The span holds 1900, 2100, 2200 and 2300, which have no leap day, and 2000, which has one.
    std::uniform_int_distribution<qint64> anyTime(at(1800, 1, 1, 0, 0, 0, 0),
                                                  at(2400, 1, 1, 0, 0, 0, 0));
    for (int i = 0; i < 20000; ++i) {
        const qint64 msecs = anyTime(random);
        // Stops at the first mismatch instead of reporting up to 20000 of them.
        ASSERT_EQ(fieldLogTime(msecs), localeLogTime(msecs))
            << "seed " << seed << ", " << msecs << " ms";
    }
}

} // namespace
