/*
 * Checks what an EpubProperties object answers while it has no document and no controller: first
 * its built-in layout, then values from an attached settings object. One object goes through the
 * whole test, so the defaults have to be read before setSettings().
 */
#include "epubsettings/epubproperties.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using pefm::libs::epub::EpubProperties;
using pefm::libs::epub::EpubSettings;

namespace {

TEST(EpubProperties, FallBackToTheSettingsAndThenToTheBuiltInLayout)
{
    EpubProperties properties;
    EXPECT_EQ(properties.textScale(), 1.0);
    EXPECT_EQ(properties.lineHeight(), 100);
    EXPECT_EQ(properties.margins(), 125);
    EXPECT_TRUE(properties.fontName().isEmpty());
    EXPECT_EQ(properties.textAlignment(), Qt::AlignJustify);
    EXPECT_EQ(properties.layoutDirection(), Qt::LeftToRight);
    // Without a document and a controller a change goes nowhere.
    properties.setTextScale(1.5);
    properties.reset();
    EXPECT_EQ(properties.textScale(), 1.0);

    EpubSettings settings;
    settings.setMarginPresets({10, 20, 30});
    QSignalSpy settingsChanged(&properties, &EpubProperties::settingsChanged);
    QSignalSpy layoutChanged(&properties, &EpubProperties::layoutPropertiesChanged);
    properties.setSettings(&settings);
    // Attaching the same settings object again must announce nothing, which is why both counts
    // below stay at one.
    properties.setSettings(&settings);
    EXPECT_EQ(settingsChanged.count(), 1);
    EXPECT_EQ(layoutChanged.count(), 1);
    // The middle one of the three presets, 20, now replaces the built-in 125.
    EXPECT_EQ(properties.margins(), 20);

    // Without a document there is nothing to annotate: the answer comes before the return.
    QSignalSpy answered(&properties, &EpubProperties::annotationStateChanged);
    properties.requestAnnotationState();
    ASSERT_EQ(answered.count(), 1);
    EXPECT_FALSE(answered.at(0).at(0).toBool());
}

} // namespace
