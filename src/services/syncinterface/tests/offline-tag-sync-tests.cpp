// A tag added to a document while its device could not reach the cloud, against an edit of
// the same document made online on the other device.

#include "offline-edit-fixture.h"
#include "syncinterface/crdtconflictresolver.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <utility>
#include <vector>

#include <gtest/gtest.h>

// Named: a using-directive in an unnamed namespace would reach every later file of a unity
// build.
namespace offlineedittest {

// The shell's own suite: a suite's name is the test that CTest runs, once in the whole tree.
class OfflineTagEditTest : public OfflineEditTest
{ };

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

QJsonArray tagsAt(const std::vector<std::pair<QString, qint64>> &tags)
{
    QJsonArray array;
    for (const auto &[name, timestamp] : tags)
        array.append(QJsonObject {{"name", name}, {"timestamp", timestamp}});
    return array;
}

class ConcurrentTagsTest : public OfflineTagEditTest
{
protected:
    // An imported document of the older content format, synced to both devices.
    void shareDocument(const QJsonArray &tags)
    {
        first->library.writeFile(id + QStringLiteral(".metadata"),
                                 R"({"lastModified":"1798424735643","parent":"",)"
                                 R"("type":"DocumentType","visibleName":"Paper"})");
        QJsonObject content {{"fileType", "pdf"},
                             {"formatVersion", 1},
                             {"pages", QJsonArray {"c0cf8bbe-20f7-40a8-9ee5-be01386cf3bc"}},
                             {"pageCount", 1},
                             {"tags", tags}};
        first->library.writeFile(id + QStringLiteral(".content"), QJsonDocument(content).toJson());
        ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
        ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    }
    // The first device syncs into a conflict over the content and resolves it.
    void syncIntoConflict()
    {
        ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
        resolveConflict(*first, ".content", shell::resolveContentConflict);
    }
    void expectTagsOnBoth(const QJsonArray &expected)
    {
        ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
        ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
        const auto compact = [](const QJsonArray &tags) {
            return QJsonDocument(tags).toJson(QJsonDocument::Compact).toStdString();
        };
        for (const Device *device : {first.get(), second.get()})
            EXPECT_EQ(compact(readJson(*device, ".content").value("tags").toArray()),
                      compact(expected));
    }
};

// The second device's clock is an hour ahead. Its first tag reaches the first device by a
// merge that the first device has not brought to the cloud yet when the second device adds
// another: the first device's own tag, older than the one both copies now hold, was never
// seen there and stays.
TEST_F(ConcurrentTagsTest, TagsAddedOnBothDevicesAllSurviveASecondConflict)
{
    shareDocument({});
    changeJson(*second, ".content", {{"tags", tagsAt({{"kyxiop", 1798785760011}})}});
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    changeJson(*first, ".content", {{"tags", tagsAt({{"rfdesy", 1798782151807}})}});
    syncIntoConflict();

    changeJson(*second, ".content",
               {{"tags", tagsAt({{"uqoajc", 1798785773983}, {"kyxiop", 1798785760011}})}});
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    syncIntoConflict();

    expectTagsOnBoth(
        tagsAt({{"uqoajc", 1798785773983}, {"kyxiop", 1798785760011}, {"rfdesy", 1798782151807}}));
}

TEST_F(ConcurrentTagsTest, ARemovalOnOneDeviceAndAnAdditionOnTheOtherAreBothKept)
{
    shareDocument(tagsAt({{"work", 1798782000000}}));
    changeJson(*second, ".content", {{"tags", QJsonArray()}});
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    changeJson(*first, ".content",
               {{"tags", tagsAt({{"urgent", 1798782100000}, {"work", 1798782000000}})}});
    syncIntoConflict();

    expectTagsOnBoth(tagsAt({{"urgent", 1798782100000}}));
}

} // namespace offlineedittest
