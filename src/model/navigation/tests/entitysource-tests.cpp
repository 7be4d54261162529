/*
 * Checks the event names derived from source ids and the exact match that marks a practica id.
 * Each table row pairs an id with its expected name, and an empty name stands for an id that
 * matched nothing.
 */
#include "navigation/entitysource.h"

#include <gtest/gtest.h>

namespace {

using namespace pefm::libs::navigation;

TEST(EntitySource, EventSourceNames)
{
    const struct
    {
        const char *sourceId;
        const char *eventSource;
    } rows[] = {
        {"com.corvantine.windows", "desktop_windows_import"},
        {"com.corvantine.android.scan", "mobile_android_scan"},
        {"com.corvantine.webusb", "webusb_import"},
        {"com.corvantine.integration.nav.entity", "integration_cloud_storage"},
        {"com.corvantine.integration.calendar.a.b", "integration_calendar"},
        {"com.corvantine.practica", "practica_import"},
        {"com.corvantine.practicabook", "practica_import"},
        {"com.corvantine.linux", ""},
        {"com.corvantine.", ""},
        {"someone.else", ""},
        {"", ""},
    };
    for (const auto &row : rows) {
        // The null string returned when nothing matches equals the empty one expected here, since
        // QString's comparison doesn't tell them apart.
        EXPECT_EQ(eventSourceName(QString::fromLatin1(row.sourceId)),
                  QString::fromLatin1(row.eventSource))
            << row.sourceId;
    }
}

TEST(EntitySource, PracticaIsTheExactPrefix)
{
    EXPECT_TRUE(isPracticaSourceId(QStringLiteral("com.corvantine.practica")));
    // eventSourceName accepts this same text by its prefix; here the longer text is refused.
    EXPECT_FALSE(isPracticaSourceId(QStringLiteral("com.corvantine.practicabook")));
    EXPECT_FALSE(isPracticaSourceId(QStringLiteral("com.corvantine.Practica")));
    EXPECT_FALSE(isPracticaSourceId(QString()));
}

} // namespace
