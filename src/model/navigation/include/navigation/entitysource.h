#pragma once

// Where a document came from and the text form of it that an entry keeps in its metadata
// under "source": "com.corvantine." followed by the client platform ("com.corvantine.windows",
// "com.corvantine.android.scan"), "com.corvantine.integration.<navigation>.<entity>",
// "com.corvantine.integration.calendar.<primary>.<secondary>", "com.corvantine.practica",
// or any other text taken as it is.

#include "navigation/entity.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <variant>

namespace pefm::libs::navigation {

Q_NAMESPACE

// One bit per kind of source.
enum class SourceType : std::uint32_t {
    Raw = 1,
    Simple = 2,
    Integration = 4,
    Calendar = 8,
    Practica = 16,
    Any = 31,
};
Q_ENUM_NS(SourceType)

// The client platforms; the order fixes the values stored nowhere but in this list.
enum class SimpleSource : std::uint32_t {
    Windows = 0,
    MacOs = 1,
    Android = 2,
    Ios = 3,
    AndroidScan = 4,
    IosScan = 5,
    WebUsb = 6,
};

struct IntegrationSource
{
    NavigationId navigationId;
    EntityId entityId;
    friend bool operator==(const IntegrationSource &, const IntegrationSource &) = default;
};

struct CalendarSource
{
    QByteArray primaryId;
    QByteArray secondaryId;
    friend bool operator==(const CalendarSource &, const CalendarSource &) = default;
};

struct PracticaSource
{
    friend bool operator==(const PracticaSource &, const PracticaSource &) = default;
};

struct RawSource
{
    QString text;
    friend bool operator==(const RawSource &, const RawSource &) = default;
};

// The alternatives' order is the variant index.
using DocumentSource
    = std::variant<SimpleSource, IntegrationSource, CalendarSource, PracticaSource, RawSource>;

QString basePrefix();
QString integrationPrefix();
QString calendarPrefix();
QString practicaPrefix();

QString toSourceId(const DocumentSource &source);
// Never fails: a text it does not recognise is kept as a raw source.
DocumentSource fromSourceId(const QString &sourceId);
SourceType sourceType(const DocumentSource &source);

// True only for the practica prefix itself, compared exactly.
bool isPracticaSourceId(const QString &sourceId);
// The name under which imports from the source are counted ("desktop_windows_import",
// "practica_import", ...); empty for a source without one.
QString eventSourceName(QStringView sourceId);

} // namespace pefm::libs::navigation
