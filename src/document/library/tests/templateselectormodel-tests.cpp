/*
 * Checks that TemplateSelectorModel keeps a category and an orientation for each tab, and that its
 * change signals stay silent when a value is set again unchanged. The signal spies are attached
 * after the setup calls, so those calls are not counted.
 */
#include "library/templateselectormodel.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using pefm::libs::library::TemplateSelectorModel;

TEST(TemplateSelectorModel, EachTabKeepsItsFilter)
{
    TemplateSelectorModel model;
    EXPECT_EQ(model.getTabNames(), (QStringList {"Default", "qZ Practica"}));
    model.setCurrentCategory("Grids");
    model.setIsLandscape(true);
    QSignalSpy tab(&model, &TemplateSelectorModel::currentTabChanged);
    QSignalSpy category(&model, &TemplateSelectorModel::currentCategoryChanged);
    QSignalSpy landscape(&model, &TemplateSelectorModel::isLandscapeChanged);
    model.setCurrentTab("qZ Practica");
    EXPECT_EQ(model.currentCategory(), "All");
    EXPECT_FALSE(model.isLandscape());
    // One signal each: the tab itself, the category from Grids to All and the orientation from
    // true to false.
    EXPECT_EQ(tab.count() + category.count() + landscape.count(), 3);
    model.setCurrentTab("Default");
    EXPECT_EQ(model.currentCategory(), "Grids");
    EXPECT_TRUE(model.isLandscape());
    model.setIsLandscape(true);
    model.setCurrentTab("Default");
    EXPECT_EQ(tab.count() + category.count() + landscape.count(), 6)
        << "unchanged values are silent";
}

TEST(TemplateSelectorModel, AnUnknownTabNameIsTheDefaultTab)
{
    TemplateSelectorModel model;
    model.setCurrentTab("qZ Practica");
    qztest::CategoryLogCapture log("qz.library.templates");
    QSignalSpy tab(&model, &TemplateSelectorModel::currentTabChanged);
    // Names are compared with case, so this falls back to Default; coming from the other tab, that
    // is one real change.
    model.setCurrentTab("default");
    EXPECT_EQ(model.currentTab(), "Default");
    EXPECT_EQ(tab.count(), 1);
    EXPECT_EQ(log.messages(QtWarningMsg), QStringList {"tab name default is not a valid tab name"});
}

} // namespace
