// A tag added to a document while its device could not reach the cloud, against an edit of
// the same document made online on the other device.

#include "syncinterface/crdtconflictresolver.h"
#include "offline-edit-fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

// Named: a using-directive in an unnamed namespace would reach every later file of a unity
// build.
namespace offlineedittest {

// The shell's own suite: a suite's name is the test that CTest runs, once in the whole tree.
class OfflineTagEditTest : public OfflineEditTest
{
};

TEST_F(OfflineTagEditTest, aTagAddedOfflineSurvivesTheOtherDevicesEditOfTheSameDocument)
{
    first->library.writeFile(id + QStringLiteral(".metadata"),
                             R"({"lastModified":"1798424735643","parent":"",)"
                             R"("type":"DocumentType","visibleName":"Paper"})");
    // An imported document keeps the older content format with its plain page list.
    first->library.writeFile(id + QStringLiteral(".content"),
                             R"({"fileType":"pdf","formatVersion":1,"orientation":"portrait",)"
                             R"("pages":["c0cf8bbe-20f7-40a8-9ee5-be01386cf3bc"],"pageCount":1,)"
                             R"("tags":[{"name":"work","timestamp":1000}]})");
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);

    // Offline, the first device tags the document; online, the second one turns it.
    changeJson(*second, ".content", {{"orientation", "landscape"}});
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    const QJsonArray tagged {QJsonObject {{"name", "urgent"}, {"timestamp", 5000}},
                             QJsonObject {{"name", "work"}, {"timestamp", 1000}}};
    changeJson(*first, ".content", {{"tags", tagged}});

    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    resolveConflict(*first, ".content", shell::resolveContentConflict);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);

    for (const Device *device : {first.get(), second.get()}) {
        const QJsonObject content = readJson(*device, ".content");
        EXPECT_EQ(content.value("tags").toArray(), tagged);
        EXPECT_EQ(content.value("orientation"), "landscape");
    }
    EXPECT_EQ(readJson(*first, ".content"), readJson(*second, ".content"));
}

} // namespace offlineedittest
