// Two devices of one account against the local cloud: one changes a document while it cannot
// reach the cloud, the other changes the same document online, and both then sync.

#include "offline-edit-fixture.h"

#include "syncinterface/metadata-resolver.h"

#include <gtest/gtest.h>

// Named: a using-directive in an unnamed namespace would reach every later file of a unity
// build.
namespace offlineedittest {

TEST_F(OfflineEditTest, aRenameMadeOfflineAndAMoveMadeOnlineAreBothKept)
{
    first->library.writeFile(id + QStringLiteral(".metadata"),
                             R"({"lastModified":"1798424735643","parent":"",)"
                             R"("type":"DocumentType","visibleName":"Notes"})");
    first->library.writeFile(id + QStringLiteral(".content"), R"({"fileType":"notebook"})");
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    ASSERT_EQ(readJson(*second, ".metadata").value("visibleName"), "Notes");

    // The first device is offline: only the second one reaches the cloud with its move.
    changeJson(
        *second, ".metadata",
        {{"parent", "4d2f1c3b-0a9e-4b8d-9c7f-6e5d4c3b2a19"}, {"lastModified", "1798424840698"}});
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    changeJson(*first, ".metadata",
               {{"visibleName", "Renamed"}, {"lastModified", "1798424845229"}});

    // Back online, the first device meets the cloud's copy of the moved document.
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    resolveConflict(*first, ".metadata", pefm::libs::syncinterface::metadata::resolve);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);

    for (const Device *device : {first.get(), second.get()}) {
        const QJsonObject metadata = readJson(*device, ".metadata");
        EXPECT_EQ(metadata.value("visibleName"), "Renamed");
        EXPECT_EQ(metadata.value("parent"), "4d2f1c3b-0a9e-4b8d-9c7f-6e5d4c3b2a19");
    }
    EXPECT_EQ(readJson(*first, ".metadata"), readJson(*second, ".metadata"));
}

} // namespace offlineedittest
