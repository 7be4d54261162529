/*
 * Checks how document sources are written as text and read back, how they are classed by type, and
 * how the navigation ids and interfaces behave. Two tests run tables of rows: one starts from a
 * source value and goes both ways, the other starts from text and only reads it. Both print what
 * was read through describeSource when a reading fails. The remaining tests check type flags, ids
 * and casts directly.
 */
#include "navigation/entity.h"
#include "navigation/entitysource.h"
#include "navigation/iexport.h"
#include "navigation/inavigator.h"

#include <fmt/format.h>

#include <gtest/gtest.h>

namespace {

using namespace pefm::libs::navigation;

// Adds the variant index because two alternatives can share one text: a RawSource spelling the ios
// id is written just like SimpleSource::Ios.
std::string describeSource(const DocumentSource &source)
{
    return toSourceId(source).toStdString() + " (alternative " + std::to_string(source.index())
        + ")";
}

TEST(DocumentSource, SourceIdsAndReadingBack)
{
    const struct
    {
        const char *name;
        DocumentSource source;
        const char *sourceId;
        // Kept apart from source because a round trip can change the value: raw text spelling the
        // ios id comes back as SimpleSource::Ios, and empty ids come back as ids that spell
        // INVALID_ID.
        DocumentSource readBack;
    } rows[] = {
        {"windows", SimpleSource::Windows, "com.corvantine.windows", SimpleSource::Windows},
        {"dotted simple name", SimpleSource::AndroidScan, "com.corvantine.android.scan",
         SimpleSource::AndroidScan},
        {"web usb", SimpleSource::WebUsb, "com.corvantine.webusb", SimpleSource::WebUsb},
        {"simple value outside the table", static_cast<SimpleSource>(9), "com.corvantine.",
         RawSource {QStringLiteral("com.corvantine.")}},
        {"integration",
         IntegrationSource {NavigationId(QStringLiteral("drive")), EntityId(QStringLiteral("f1"))},
         "com.corvantine.integration.drive.f1",
         IntegrationSource {NavigationId(QStringLiteral("drive")), EntityId(QStringLiteral("f1"))}},
        {"integration with empty ids", IntegrationSource {},
         "com.corvantine.integration.INVALID_ID.INVALID_ID",
         IntegrationSource {NavigationId(QStringLiteral("INVALID_ID")),
                            EntityId(QStringLiteral("INVALID_ID"))}},
        {"calendar", CalendarSource {"p", "s"}, "com.corvantine.integration.calendar.p.s",
         CalendarSource {"p", "s"}},
        {"calendar without primary id", CalendarSource {"", "s"},
         "com.corvantine.integration.calendar.",
         RawSource {QStringLiteral("com.corvantine.integration.calendar.")}},
        {"practica", PracticaSource {}, "com.corvantine.practica", PracticaSource {}},
        {"raw", RawSource {QStringLiteral("elsewhere")}, "elsewhere",
         RawSource {QStringLiteral("elsewhere")}},
        {"raw that looks like a simple source", RawSource {QStringLiteral("com.corvantine.ios")},
         "com.corvantine.ios", SimpleSource::Ios},
    };
    for (const auto &row : rows) {
        // Names the row in the failure messages of both expectations below.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toSourceId(row.source), QString::fromUtf8(row.sourceId));
        EXPECT_EQ(fromSourceId(QString::fromUtf8(row.sourceId)), row.readBack)
            << describeSource(fromSourceId(QString::fromUtf8(row.sourceId)));
    }
}

TEST(DocumentSource, ReadingTextsNoWriterMakes)
{
    const struct
    {
        const char *text;
        // A third part or an unknown name keeps the whole text as RawSource. An empty last part
        // still counts as a part, so "a." gives the navigation id a and an entity id equal to a
        // default one.
        DocumentSource expected;
    } rows[] = {
        {"com.corvantine.integration.a.b.c",
         RawSource {QStringLiteral("com.corvantine.integration.a.b.c")}},
        {"com.corvantine.integration.a.",
         IntegrationSource {NavigationId(QStringLiteral("a")), EntityId()}},
        {"com.corvantine.integration.calendar.a.b.c",
         RawSource {QStringLiteral("com.corvantine.integration.calendar.a.b.c")}},
        {"com.corvantine.practicabook", PracticaSource {}},
        {"com.corvantine.linux", RawSource {QStringLiteral("com.corvantine.linux")}},
        {"com.corvantine.Windows", RawSource {QStringLiteral("com.corvantine.Windows")}},
        {"", RawSource {}},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(fromSourceId(QString::fromUtf8(row.text)), row.expected)
            << row.text << " read as " << describeSource(fromSourceId(QString::fromUtf8(row.text)));
    }
}

TEST(DocumentSource, TypeOfEveryAlternative)
{
    EXPECT_EQ(sourceType(SimpleSource::Ios), SourceType::Simple);
    EXPECT_EQ(sourceType(IntegrationSource {}), SourceType::Integration);
    EXPECT_EQ(sourceType(CalendarSource {}), SourceType::Calendar);
    EXPECT_EQ(sourceType(PracticaSource {}), SourceType::Practica);
    EXPECT_EQ(sourceType(RawSource {}), SourceType::Raw);
    // Any has to be exactly the union of the five type bits; a further bit put into it fails here
    // until it is listed too.
    EXPECT_EQ(std::uint32_t(SourceType::Any),
              std::uint32_t(SourceType::Raw) | std::uint32_t(SourceType::Simple)
                  | std::uint32_t(SourceType::Integration) | std::uint32_t(SourceType::Calendar)
                  | std::uint32_t(SourceType::Practica));
}

TEST(NavigationIds, TextsEqualityAndOrder)
{
    EXPECT_EQ(fmt::format("{}", EntityId()), "EntityId{INVALID_ID}");
    EXPECT_EQ(fmt::format("{}", NavigationId(QStringLiteral("n"))), "NavigationId{n}");
    EXPECT_EQ(EntityId(), EntityId());
    // Ids differing only in case are different ids.
    EXPECT_NE(EntityId(QStringLiteral("a")), EntityId(QStringLiteral("A")));
    // By UTF-16 code unit: upper-case letters sort before lower-case ones.
    EXPECT_LT(EntityId(QStringLiteral("B")), EntityId(QStringLiteral("a")));
    QString debugText;
    // The temporary QDebug writes into debugText and is gone when the statement ends. Trimming
    // removes the space it puts after a value.
    QDebug(&debugText) << EntityId(QStringLiteral("x/y"));
    EXPECT_EQ(debugText.trimmed(), QStringLiteral("x/y"));
}

TEST(NavigationInterfaces, CastsFollowTheirBases)
{
    // Without Q_OBJECT of its own, Explorer reports the meta-object of INavigator, and the cast
    // below finds IIntegration by following the base classes from there.
    class Explorer : public INavigator
    { };
    Explorer explorer;
    QObject *object = &explorer;
    EXPECT_NE(qobject_cast<pefm::libs::integrations::core::IIntegration *>(object), nullptr);
    // Removed differs between the two enumerations of change.
    EXPECT_EQ(int(Entity::ChangedType::Removed), 3);
    // With 3 on one side and 2 on the other, a change type can't be carried between the
    // enumerations by its number.
    EXPECT_EQ(int(pefm::libs::integrations::core::IIntegration::ChangedType::Removed), 2);
}

} // namespace
