/*
 * Builds the source prefixes from one another and maps a source id to the name its imports are
 * counted under. Each prefix is a function-local static, built on first use and shared afterwards.
 * eventSourceName tests the narrower integration and practica prefixes before the base one, which
 * both begin with, and ends in an empty string when nothing matched.
 */
#include "navigation/entitysource.h"

#include "navigation/iselectivesync.h"

#include <array>

namespace pefm::libs::navigation {

namespace {

struct SimpleSourceName
{
    const char *name;
    const char *eventSource;
};

// The client platforms in the order of their enumeration.
constexpr std::array kSimpleSources {
    SimpleSourceName {"windows", "desktop_windows_import"},
    SimpleSourceName {"macos", "desktop_macos_import"},
    SimpleSourceName {"android", "mobile_android_import"},
    SimpleSourceName {"ios", "mobile_ios_import"},
    SimpleSourceName {"android.scan", "mobile_android_scan"},
    SimpleSourceName {"ios.scan", "mobile_ios_scan"},
    SimpleSourceName {"webusb", "webusb_import"},
};

} // namespace

QString basePrefix()
{
    static const QString prefix = QStringLiteral("com.corvantine.");
    return prefix;
}

QString integrationPrefix()
{
    static const QString prefix = basePrefix() + QLatin1String("integration.");
    return prefix;
}

QString calendarPrefix()
{
    static const QString prefix = integrationPrefix() + QLatin1String("calendar.");
    return prefix;
}

QString practicaPrefix()
{
    static const QString prefix = basePrefix() + QLatin1String("practica");
    return prefix;
}

bool isPracticaSourceId(const QString &sourceId)
{
    return sourceId == practicaPrefix();
}

QString eventSourceName(QStringView sourceId)
{
    if (sourceId.startsWith(integrationPrefix())) {
        // An integration id without the calendar prefix counts as cloud storage, whatever its
        // navigation part is.
        return sourceId.contains(calendarPrefix()) ? QStringLiteral("integration_calendar")
                                                   : QStringLiteral("integration_cloud_storage");
    }
    // A prefix test, so "com.corvantine.practica.x" is counted too, although isPracticaSourceId
    // accepts just the exact text.
    if (sourceId.startsWith(practicaPrefix()))
        return QStringLiteral("practica_import");
    if (sourceId.startsWith(basePrefix())) {
        const QStringView rest = sourceId.mid(basePrefix().size());
        for (const SimpleSourceName &source : kSimpleSources) {
            // The whole rest must match: "com.corvantine.android.scan" leaves "android.scan",
            // which passes over the "android" row and gives "mobile_android_scan".
            if (rest == QLatin1String(source.name))
                return QString::fromLatin1(source.eventSource);
        }
    }
    return {};
}

ISelectiveSync::~ISelectiveSync() = default;

} // namespace pefm::libs::navigation
