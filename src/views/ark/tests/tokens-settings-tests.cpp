#include "ark/tokens/settings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using ark::tokens::Settings;

TEST(TokensSettings, WritingCurrentValueEmitsNothing)
{
    Settings settings;
    QSignalSpy landscape(&settings, &Settings::landscapeChanged);
    QSignalSpy policy(&settings, &Settings::textRulesPolicyChanged);
    settings.setLandscape(false);
    settings.setTextRulesPolicy(0);
    EXPECT_EQ(landscape.count(), 0);
    EXPECT_EQ(policy.count(), 0);
    settings.setLandscape(true);
    settings.setTextRulesPolicy(3);
    EXPECT_EQ(landscape.count(), 1);
    EXPECT_EQ(policy.count(), 1);
}

TEST(TokensSettings, ConvertColorFirstMatchWins)
{
    Settings settings;
    EXPECT_EQ(settings.convertColor(QColor("#123456")), QColor("#123456"));
    // An ordered map holds one value per key: two rules for one colour come from two keys
    // that read as the same colour.
    settings.setDebugColorMap({{"#F9F6F1", "#800080"}, {"#f9f6f1", "#ff00ff"}});
    EXPECT_EQ(settings.convertColor(QColor("#f9f6f1")), QColor("#800080"));
    EXPECT_EQ(settings.convertColor(QColor("#000000")), QColor("#000000"));
}

} // namespace
