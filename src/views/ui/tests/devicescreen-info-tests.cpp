/*
 * Checks that the shared device information object keeps one instance and reports the reference
 * tablet's values, 1404 x 1872 at 227 dpi, through getters and properties alike.
 */
#include "ui/devicescreen-info.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {

using pefm::libs::devicescreen::Info;

TEST(DeviceScreenInfo, ReferenceTablet)
{
    const auto info = Info::instance();
    EXPECT_EQ(info, Info::instance());
    EXPECT_EQ(info->width(), 1404);
    EXPECT_EQ(info->height(), 1872);
    EXPECT_EQ(info->pixelsPerCm(), info->dpi() / 2.54);
    EXPECT_EQ(info->paperSize(), QSizeF(1404, 1872));
    EXPECT_FALSE(info->hasColor());
    EXPECT_EQ(info->property("dpi").toDouble(), 227.0);
}

} // namespace
