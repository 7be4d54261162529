/*
 * Pins down the texts of StringUtils::relativeTime(), where a positive span lies in the past and a
 * negative one in the future. The tests cover the choice of unit, the rounding of the count, the
 * overload for durations and the plural forms of the translations. The texts depend on the
 * translators installed in the application, so a test that expects a certain language holds a
 * CatalogueScope while it calls.
 */
#include "shared/stringutils.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr qint64 kMinuteMs = 60000;
constexpr qint64 kHourMs = 3600000;
constexpr qint64 kDayMs = 86400000;

// Installs one of the library's catalogues for the life of the object.
class CatalogueScope
{
public:
    explicit CatalogueScope(const QString &language)
    {
        // The path starts with ":/", so the catalogue is read from the Qt resources linked into
        // the program, not from the disk.
        m_loaded = m_translator.load(QStringLiteral(":/i18n/translations/shared_") + language
                                     + QStringLiteral(".qm"));
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    // Takes the language away again, so that what runs next does not inherit it.
    ~CatalogueScope()
    {
        if (m_loaded)
            QCoreApplication::removeTranslator(&m_translator);
    }
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};

TEST(RelativeTime, PicksTheUnitAndRoundsTheCount)
{
    struct Row
    {
        qint64 milliseconds;
        QString english;
    };
    // The unit follows from the unrounded span and only then is the count rounded to the nearest:
    // 89999 ms is just under 1.5 minutes and gives 1, 90000 ms is 1.5 and gives 2. That is why one
    // millisecond less than an hour reads "60 minutes" and not "1 hour". A month counts as 30 days
    // and a year as 365. The last row has no positive counterpart in qint64; its size divided by
    // 31536000000 ms is about 292471208.7 years, rounded up to 292471209.
    const std::vector<Row> rows = {
        {0, "just now"},
        {59999, "just now"},
        {-59999, "just now"},
        {kMinuteMs, "1 minute ago"},
        {-kMinuteMs, "in 1 minute"},
        {89999, "1 minute ago"},
        {90000, "2 minutes ago"},
        {-90000, "in 2 minutes"},
        {kHourMs - 1, "60 minutes ago"},
        {kHourMs, "1 hour ago"},
        {kDayMs - 1, "24 hours ago"},
        {30 * kDayMs - 1, "30 days ago"},
        {30 * kDayMs, "1 month ago"},
        {365 * kDayMs - 1, "12 months ago"},
        {365 * kDayMs, "1 year ago"},
        {-3 * 365 * kDayMs, "in 3 years"},
        {std::numeric_limits<qint64>::min(), "in 292471209 years"},
    };
    // The source texts have forms such as "day(s)", so the proper English plurals need a catalogue
    // too.
    CatalogueScope english(QStringLiteral("en"));
    ASSERT_TRUE(english.loaded());
    for (const Row &row : rows) {
        EXPECT_EQ(StringUtils::relativeTime(row.milliseconds), row.english)
            << row.milliseconds << " ms";
    }
}

TEST(RelativeTime, DurationIsTruncatedToWholeMilliseconds)
{
    using namespace std::chrono;
    CatalogueScope english(QStringLiteral("en"));
    ASSERT_TRUE(english.loaded());
    // The clock's duration keeps the fraction where its ticks are finer than a millisecond.
    // Truncated, 59999.9 ms becomes 59999 and is still "just now"; rounded, it would be 60000 and
    // read "1 minute ago".
    const auto justBelowAMinute
        = duration_cast<system_clock::duration>(duration<double, std::milli>(59999.9));
    EXPECT_EQ(StringUtils::relativeTime(justBelowAMinute), QStringLiteral("just now"));
    EXPECT_EQ(StringUtils::relativeTime(duration_cast<system_clock::duration>(seconds(60))),
              QStringLiteral("1 minute ago"));
    EXPECT_EQ(StringUtils::relativeTime(duration_cast<system_clock::duration>(-seconds(60))),
              QStringLiteral("in 1 minute"));
}

TEST(RelativeTime, CataloguesChooseTheirPluralForms)
{
    struct Row
    {
        const char *language;
        qint64 milliseconds;
        QString text;
    };
    const std::vector<Row> rows = {
        // Without a catalogue the source texts show.
        {"", 0, "just now"},
        {"", 2 * kDayMs, "2 day(s) ago"},
        {"en", 0, "just now"},
        {"de", 0, "Gerade eben"},
        {"de", kMinuteMs, "vor 1 Minute"},
        {"de", 2 * kDayMs, "vor 2 Tagen"},
        {"de", -kHourMs, "in 1 Stunde"},
        {"es", 0, "ahora"},
        {"es", 2 * 365 * kDayMs, "hace 2 años"},
        {"es", -kDayMs, "en 1 día"},
        {"fr", 0, "il y a quelques instants"},
        {"fr", kHourMs, "il y a 1 heure"},
        {"fr", 5 * kMinuteMs, "il y a 5 minutes"},
        {"fr", -2 * 30 * kDayMs, "dans 2 mois"},
        {"fr", -2 * 365 * kDayMs, "dans 2 ans"},
    };
    for (const Row &row : rows) {
        const QString language = QString::fromLatin1(row.language);
        // Goes at the end of each round, so the translator of one row cannot supply the text of
        // the next. It stays null for the rows that expect the source texts.
        std::unique_ptr<CatalogueScope> catalogue;
        if (!language.isEmpty()) {
            catalogue = std::make_unique<CatalogueScope>(language);
            ASSERT_TRUE(catalogue->loaded()) << row.language;
        }
        EXPECT_EQ(StringUtils::relativeTime(row.milliseconds), row.text)
            << row.language << " " << row.milliseconds << " ms";
    }
}

} // namespace
