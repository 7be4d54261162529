/*
 * Turns a DocumentSource into dotted text and back, and maps such text to a source name for
 * events. The prefix functions build on one another, and the writer, the reader and the event
 * lookup share both them and the table of simple sources. Text the reader can't place becomes a
 * RawSource holding it whole, so writing it again gives the same text. Two destructors and the
 * registration of the id types with Qt are here too.
 */
#include "navigation/entitysource.h"

#include "navigation/iselectivesync.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace pefm::libs::navigation {

namespace {

// A row's position is cast to and from SimpleSource, so moving a row would change which value its
// texts belong to.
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
    // Built on the first call and then kept, so the longer prefixes can start from it whichever of
    // them is asked for first.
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

namespace {

QString sourceIdFromUtf8(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::string utf8Of(const QString &text)
{
    return text.toUtf8().toStdString();
}

std::string utf8Of(const QByteArray &bytes)
{
    return bytes.toStdString();
}

// The two parts of "<a>.<b>", or nothing when the remainder has another number of parts.
// Empty parts count.
std::optional<std::pair<QString, QString>> twoPartsOf(QStringView remainder)
{
    // KeepEmptyParts makes "a." two parts, the second empty, while "a.b.c" gives three and an
    // empty remainder gives one.
    const QList<QStringView> parts = remainder.split(u'.', Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return std::nullopt;
    return std::pair {parts[0].toString(), parts[1].toString()};
}

} // namespace

QString toSourceId(const DocumentSource &source)
{
    if (const auto *simple = std::get_if<SimpleSource>(&source)) {
        const auto index = static_cast<std::size_t>(*simple);
        // A value cast from outside the table, such as 9 with seven rows, gives the bare base
        // prefix instead of reading past the end.
        if (index >= kSimpleSources.size())
            return basePrefix();
        return basePrefix() + QLatin1String(kSimpleSources[index].name);
    }
    if (const auto *integration = std::get_if<IntegrationSource>(&source)) {
        return sourceIdFromUtf8(fmt::format("{}{}.{}", utf8Of(integrationPrefix()),
                                            utf8Of(integration->navigationId.toString()),
                                            utf8Of(integration->entityId.toString())));
    }
    if (const auto *calendar = std::get_if<CalendarSource>(&source)) {
        // Without a primary id the secondary one is dropped too. The bare prefix reads back as
        // RawSource, because its empty remainder is a single part.
        if (calendar->primaryId.isEmpty())
            return calendarPrefix();
        return sourceIdFromUtf8(fmt::format("{}{}.{}", utf8Of(calendarPrefix()),
                                            utf8Of(calendar->primaryId),
                                            utf8Of(calendar->secondaryId)));
    }
    if (std::holds_alternative<PracticaSource>(source))
        return practicaPrefix();
    // RawSource is the one alternative left here; std::get would throw for another.
    return std::get<RawSource>(source).text;
}

DocumentSource fromSourceId(const QString &sourceId)
{
    if (!sourceId.startsWith(basePrefix()))
        return RawSource {sourceId};
    // A prefix test: "practicabook" after the base prefix is read as PracticaSource as well, while
    // isPracticaSourceId wants the exact text.
    if (sourceId.startsWith(practicaPrefix()))
        return PracticaSource {};
    // The calendar prefix begins with the integration prefix, so it goes first.
    if (sourceId.startsWith(calendarPrefix())) {
        const auto parts = twoPartsOf(QStringView(sourceId).mid(calendarPrefix().size()));
        if (!parts)
            return RawSource {sourceId};
        return CalendarSource {parts->first.toUtf8(), parts->second.toUtf8()};
    }
    if (sourceId.startsWith(integrationPrefix())) {
        const auto parts = twoPartsOf(QStringView(sourceId).mid(integrationPrefix().size()));
        if (!parts)
            return RawSource {sourceId};
        return IntegrationSource {NavigationId(parts->first), EntityId(parts->second)};
    }
    const QByteArray rest = QStringView(sourceId).mid(basePrefix().size()).toUtf8();
    for (std::size_t index = 0; index < kSimpleSources.size(); ++index) {
        // Compares the whole rest, case included, so "android.scan" isn't taken for "android" and
        // "Windows" matches no row.
        if (rest == kSimpleSources[index].name)
            return static_cast<SimpleSource>(index);
    }
    return RawSource {sourceId};
}

SourceType sourceType(const DocumentSource &source)
{
    // Indexed by the variant's alternative, so the entries must follow the order of
    // DocumentSource. The assertion checks their number, not their order.
    constexpr std::array types {SourceType::Simple, SourceType::Integration, SourceType::Calendar,
                                SourceType::Practica, SourceType::Raw};
    static_assert(types.size() == std::variant_size_v<DocumentSource>);
    return types[source.index()];
}

bool isPracticaSourceId(const QString &sourceId)
{
    return sourceId == practicaPrefix();
}

QString eventSourceName(QStringView sourceId)
{
    if (sourceId.startsWith(integrationPrefix())) {
        // Calendar ids begin with the integration prefix too, so they are told apart inside this
        // branch. The parts after the prefix aren't counted here, unlike in fromSourceId.
        return sourceId.contains(calendarPrefix()) ? QStringLiteral("integration_calendar")
                                                   : QStringLiteral("integration_cloud_storage");
    }
    if (sourceId.startsWith(practicaPrefix()))
        return QStringLiteral("practica_import");
    if (sourceId.startsWith(basePrefix())) {
        const QStringView rest = sourceId.mid(basePrefix().size());
        for (const SimpleSourceName &source : kSimpleSources) {
            if (rest == QLatin1String(source.name))
                return QString::fromLatin1(source.eventSource);
        }
    }
    return {};
}

ISelectiveSync::~ISelectiveSync() = default;
Entity::~Entity() = default;

void registerNavigationTypes()
{
    // Registration lets Qt handle these types at run time, for example as arguments of queued
    // signals.
    qRegisterMetaType<EntityId>();
    qRegisterMetaType<NavigationId>();
    qRegisterMetaType<QList<EntityId>>();
}

} // namespace pefm::libs::navigation
