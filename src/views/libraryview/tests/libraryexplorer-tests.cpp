/*
 * Checks that the entity classes answer Qt casts by interface name, and that a default-made
 * explorer can be cast to the integration interface.
 */
#include "libraryview/libraryexplorer.h"

#include <gtest/gtest.h>

namespace {

using namespace pefm::libs::library;

TEST(LibraryExplorer, InterfacesCastByTheirNames)
{
    EntityAction action;
    EntityOpen open;
    EntityInfo info;
    EXPECT_EQ(qobject_cast<pefm::libs::navigation::IEntityAction *>(&action),
              static_cast<pefm::libs::navigation::IEntityAction *>(&action));
    EXPECT_NE(action.qt_metacast("pefm::libs::navigation::IEntityAction"), nullptr);
    EXPECT_NE(open.qt_metacast("pefm::libs::navigation::IOpen"), nullptr);
    EXPECT_NE(info.qt_metacast("pefm::libs::navigation::IEntityInfo"), nullptr);
    // The lookup has to be selective: a name that belongs to another entity class gives null.
    EXPECT_EQ(info.qt_metacast("pefm::libs::navigation::IOpen"), nullptr);

    LibraryExplorer explorer;
    EXPECT_NE(qobject_cast<pefm::libs::integrations::core::IIntegration *>(&explorer), nullptr);
    EXPECT_FALSE(LibrarySearcher().documentSearcher());
}

} // namespace
