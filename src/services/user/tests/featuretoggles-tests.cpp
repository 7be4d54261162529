#include "user/featuretoggles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using pefm::libs::user::FeatureToggles;

TEST(FeatureTogglesTest, scopesSwitchTheToggles)
{
    struct Row
    {
        const char *name;
        QStringList scopes;
        int sync;
        bool clientEdit;
        bool hws;
        bool shareUrl;
    };
    const Row rows[] = {
        {"all",
         {"sync:tortoise", "docedit", "hws", "share-url"},
         FeatureToggles::Full,
         true,
         true,
         true},
        {"first value wins",
         {"sync:fox", "sync:tortoise"},
         FeatureToggles::Limited,
         false,
         false,
         false},
        // Whole scope names: "async" is another scope.
        {"async before sync",
         {"async:1", "sync:tortoise"},
         FeatureToggles::Full,
         false,
         false,
         false},
        {"bare sync passed over",
         {"sync", "sync:tortoise"},
         FeatureToggles::Full,
         false,
         false,
         false},
        {"two colons", {"sync:a:b"}, FeatureToggles::None, false, false, false},
        {"empty value", {"sync:"}, FeatureToggles::None, false, false, false},
        {"other case",
         {"Sync:tortoise", "Docedit", " docedit"},
         FeatureToggles::None,
         false,
         false,
         false},
        {"none", {}, FeatureToggles::None, false, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FeatureToggles toggles;
        toggles.parseScopes(row.scopes);
        EXPECT_EQ(toggles.syncFlag(), row.sync);
        EXPECT_EQ(toggles.clientEdit(), row.clientEdit);
        EXPECT_EQ(toggles.hws(), row.hws);
        EXPECT_EQ(toggles.shareUrl(), row.shareUrl);
    }
}

TEST(FeatureTogglesTest, announcesOnlyWhenAToggleChanged)
{
    FeatureToggles toggles;
    QSignalSpy changed(&toggles, &FeatureToggles::featureChanged);
    toggles.parseScopes(QStringList {"docedit", "hws"});
    toggles.parseScopes(QStringList {"hws", "docedit"});
    EXPECT_EQ(changed.count(), 1);
    toggles.parseScopes(std::vector<std::string> {});
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(toggles.clientEdit());
}

} // namespace
