/*
 * Pins the list of settings pages as a view reads it: seven rows without children, whose fields
 * come from data() by role. Sampled rows fix the order of the pages.
 */
#include "settings/settingsmodel.h"

#include <gtest/gtest.h>

namespace {

using pefm::libs::settings::SettingsModel;

TEST(SettingsModel, Pages)
{
    SettingsModel model;
    ASSERT_EQ(model.rowCount(), 7);
    // A flat list must report no rows below a valid index.
    EXPECT_EQ(model.rowCount(model.index(0)), 0);
    const QModelIndex wifi = model.index(1);
    EXPECT_EQ(model.data(wifi, SettingsModel::PageRole).toInt(),
              static_cast<int>(SettingsModel::SettingsPage::Wifi));
    EXPECT_EQ(model.data(wifi, SettingsModel::TitleRole), QVariant("Wi-Fi"));
    EXPECT_EQ(model.data(wifi, SettingsModel::IconRole), QVariant("wifi_3"));
    EXPECT_EQ(model.data(wifi, SettingsModel::VisibleRole), QVariant(true));
    EXPECT_EQ(model.data(model.index(6), SettingsModel::IconRole), QVariant("question_circle"));
    // Roles run from 0 to 3, so 4 is the first unknown one.
    EXPECT_FALSE(model.data(wifi, 4).isValid());
    // Rows end at 6.
    EXPECT_FALSE(model.data(model.index(7), SettingsModel::TitleRole).isValid());
}

TEST(SettingsModel, RoleNamesStartAtZero)
{
    // Comparing the whole hash also fails if Qt's default role names are left in.
    const QHash<int, QByteArray> expected
        = {{0, "page"}, {1, "title"}, {2, "icon"}, {3, "visible"}};
    EXPECT_EQ(SettingsModel().roleNames(), expected);
}

} // namespace
