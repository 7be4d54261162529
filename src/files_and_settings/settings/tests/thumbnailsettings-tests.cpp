/*
 * Checks how ThumbnailSettings keeps one thumbnail size per view in a shared store. The selected
 * view decides which key is read and written, so tests pick a view first, then plant or set a size
 * and look at the store, the signals and the log. The last test uses the application-wide store in
 * place of the in-memory one.
 */
#include "settings/thumbnailsettings.h"

#include "settings-fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using pefm::libs::settings::ThumbnailSettings;
using Size = ThumbnailSettings::ThumbnailSize;
using View = ThumbnailSettings::SettingsKey;

struct ThumbnailSettingsTest : testing::Test
{
    // Declared first because settings is built from it.
    std::shared_ptr<settingstest::MemoryStorage> storage
        = std::make_shared<settingstest::MemoryStorage>();
    ThumbnailSettings settings {storage};
};

// An empty store gives List for the integration view and Medium for the others. A number outside
// the range gives Medium whatever the view, so -1 does not fall back to List; text that is no
// number counts as nothing stored, so "big" does.
TEST_F(ThumbnailSettingsTest, ReadsPerView)
{
    const struct
    {
        const char *name;
        View view;
        QVariant stored;
        Size expected;
    } rows[] = {
        {"explorer, empty", View::Explorer, {}, Size::Medium},
        {"integration, empty", View::IntegrationExplorer, {}, Size::List},
        {"overview, empty", View::PageOverview, {}, Size::Medium},
        {"large", View::Explorer, 3, Size::Large},
        {"list as text", View::PageOverview, "0", Size::List},
        {"above range", View::Explorer, 7, Size::Medium},
        {"negative", View::IntegrationExplorer, -1, Size::Medium},
        {"not a number", View::IntegrationExplorer, "big", Size::List},
    };
    for (const auto &row : rows) {
        storage->values.clear();
        // The value is planted after the view is selected, so this also shows that the size is
        // looked up when asked for and not kept from the switch.
        settings.setSettingsKey(row.view);
        if (row.stored.isValid())
            storage->values.insert(ThumbnailSettings::settingsKeyName(row.view), row.stored);
        EXPECT_EQ(settings.thumbnailSize(), row.expected) << row.name;
    }
}

TEST_F(ThumbnailSettingsTest, KeyNames)
{
    EXPECT_EQ(ThumbnailSettings::settingsKeyName(View::Explorer), "ExplorerThumbnail");
    EXPECT_EQ(ThumbnailSettings::settingsKeyName(View::IntegrationExplorer),
              "IntegrationThumbnail");
    EXPECT_EQ(ThumbnailSettings::settingsKeyName(View::PageOverview), "PageOverviewThumbnail");
    // A value outside the enum shares the page overview's key.
    EXPECT_EQ(ThumbnailSettings::settingsKeyName(static_cast<View>(9)), "PageOverviewThumbnail");
}

TEST_F(ThumbnailSettingsTest, SwitchingViewAnnouncesBoth)
{
    QList<QByteArray> order;
    QObject::connect(&settings, &ThumbnailSettings::settingsKeyChanged,
                     [&] { order.append("key"); });
    QObject::connect(&settings, &ThumbnailSettings::thumbnailSizeChanged,
                     [&] { order.append("size"); });
    // Explorer is the starting view, so selecting it again is silent.
    settings.setSettingsKey(View::Explorer);
    EXPECT_TRUE(order.isEmpty());
    settings.setSettingsKey(View::PageOverview);
    // The key is announced before the size. Both views read Medium from the empty store, so the
    // size signal follows the switch and not a difference in value.
    EXPECT_EQ(order, (QList<QByteArray> {"key", "size"}));
}

// Unlike setRawValue on the base, each call writes, syncs and signals, even when the size stays
// the same.
TEST_F(ThumbnailSettingsTest, SetWritesEvenTheSameSize)
{
    QSignalSpy changed(&settings, &ThumbnailSettings::thumbnailSizeChanged);
    settings.setThumbnailSize(Size::Small);
    settings.setThumbnailSize(Size::Small);
    EXPECT_EQ(storage->values.value("ExplorerThumbnail"), QVariant(1));
    EXPECT_EQ(storage->syncs, 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(settings.thumbnailSize(), Size::Small);
}

TEST_F(ThumbnailSettingsTest, ReadOnlyStore)
{
    storage->writable = false;
    QSignalSpy changed(&settings, &ThumbnailSettings::thumbnailSizeChanged);
    settingstest::LogCapture log;
    settings.setThumbnailSize(Size::Large);
    // Planted directly, past the refusal, to show that the reset leaves it alone.
    storage->values.insert("ExplorerThumbnail", 0);
    settings.retailDemoReset();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(storage->values.value("ExplorerThumbnail"), QVariant(0));
    // One message from setting the size, one from the reset.
    EXPECT_EQ(log.count("qz.settings.thumbnail|Settings are not writable!"), 2);
}

// The reset covers the keys of all three views, not just the selected one, leaves foreign keys in
// place and syncs once for the lot.
TEST_F(ThumbnailSettingsTest, DemoResetRemovesAllThreeKeys)
{
    for (const View view : {View::Explorer, View::IntegrationExplorer, View::PageOverview})
        storage->values.insert(ThumbnailSettings::settingsKeyName(view), 3);
    storage->values.insert("Other", 1);
    int notified = 0;
    settings.demoResetNotifier().subscribe([&] { ++notified; });
    QSignalSpy changed(&settings, &ThumbnailSettings::thumbnailSizeChanged);
    settings.retailDemoReset();
    EXPECT_EQ(storage->values.keys(), QStringList {"Other"});
    EXPECT_EQ(storage->syncs, 1);
    // This reset doesn't run the observers of the base class, and it sends no size signal although
    // Explorer goes from Large back to Medium.
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(changed.count(), 0);
}

TEST(ThumbnailSettingsDefault, MadeWithoutArgumentsUsesTheApplicationStore)
{
    settingstest::clearApplicationStore();
    {
        // The inner scope destroys both objects before the store is cleared.
        ThumbnailSettings first;
        first.setSettingsKey(View::PageOverview);
        first.setThumbnailSize(Size::Large);
        ThumbnailSettings second;
        // The selected view belongs to each object and isn't stored, so the second one has to
        // choose it again to read the same key.
        second.setSettingsKey(View::PageOverview);
        EXPECT_EQ(second.thumbnailSize(), Size::Large);
    }
    settingstest::clearApplicationStore();
}

} // namespace
