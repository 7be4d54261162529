// Two devices of one account against the local cloud: one changes a document while it cannot
// reach the cloud, the other changes the same document online, and both then sync.

#include "cloud-device.h"
#include "job/cloud-job-fixture.h"

#include "syncinterface/metadata-resolver.h"
#include "syncinterface/sync-conflict.h"

#include "entryfile/helper-functions.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace cloudsynctest;
using pefm::libs::syncinterface::SyncConflict;

class OfflineEditTest : public synctest::CloudJobFixture
{
protected:
    void SetUp() override
    {
        synctest::CloudJobFixture::SetUp();
        if (HasFatalFailure())
            return;
        registerSyncTypes();
        first = std::make_unique<Device>(device, user);
        second = std::make_unique<Device>(pairAnotherDevice(cloud, *https), user);
    }
    void TearDown() override
    {
        second.reset();
        first.reset();
        synctest::CloudJobFixture::TearDown();
    }

    QString metadataPath(const Device &device) const
    {
        return device.library.filePath(id + QStringLiteral(".metadata"));
    }
    void writeMetadata(Device &device, const QJsonObject &changes)
    {
        QJsonObject metadata = readMetadata(device);
        for (auto it = changes.begin(); it != changes.end(); ++it)
            metadata.insert(it.key(), it.value());
        device.library.writeFile(id + QStringLiteral(".metadata"),
                                 QJsonDocument(metadata).toJson());
    }
    QJsonObject readMetadata(const Device &device) const
    {
        QFile file(metadataPath(device));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }

    // What the sync interface does with a conflict copy of the metadata that sync left.
    void resolveMetadataConflict(const Device &device)
    {
        SyncConflict conflict;
        conflict.choice = SyncConflict::Theirs;
        conflict.entryId = entry::Id(id);
        conflict.localPath = metadataPath(device);
        conflict.remotePath = conflict.localPath + QStringLiteral(".remote");
        ASSERT_TRUE(QFile::exists(conflict.remotePath));
        switch (pefm::libs::syncinterface::metadata::resolve(conflict)) {
        case SyncConflict::Theirs:
            QFile::remove(conflict.localPath);
            ASSERT_TRUE(QFile::rename(conflict.remotePath, conflict.localPath));
            break;
        case SyncConflict::Ours:
        case SyncConflict::MergedOurs:
            ASSERT_TRUE(QFile::remove(conflict.remotePath));
            break;
        case SyncConflict::None:
            FAIL() << "the conflict was left undecided";
        }
    }

    const QString id = QStringLiteral("7527de2b-870f-4202-ad59-6ab6825f1c06");
    UserIdStub user;
    std::unique_ptr<Device> first;
    std::unique_ptr<Device> second;
};

TEST_F(OfflineEditTest, aRenameMadeOfflineAndAMoveMadeOnlineAreBothKept)
{
    first->library.writeFile(id + QStringLiteral(".metadata"),
                             R"({"lastModified":"1798424735643","parent":"",)"
                             R"("type":"DocumentType","visibleName":"Notes"})");
    first->library.writeFile(id + QStringLiteral(".content"), R"({"fileType":"notebook"})");
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    ASSERT_EQ(readMetadata(*second).value("visibleName"), "Notes");

    // The first device is offline: only the second one reaches the cloud with its move.
    writeMetadata(
        *second,
        {{"parent", "4d2f1c3b-0a9e-4b8d-9c7f-6e5d4c3b2a19"}, {"lastModified", "1798424840698"}});
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);
    writeMetadata(*first, {{"visibleName", "Renamed"}, {"lastModified", "1798424845229"}});

    // Back online, the first device meets the cloud's copy of the moved document.
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    resolveMetadataConflict(*first);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_EQ(second->sync(), Status::Success) << describe(*second);

    for (const Device *device : {first.get(), second.get()}) {
        const QJsonObject metadata = readMetadata(*device);
        EXPECT_EQ(metadata.value("visibleName"), "Renamed");
        EXPECT_EQ(metadata.value("parent"), "4d2f1c3b-0a9e-4b8d-9c7f-6e5d4c3b2a19");
    }
    EXPECT_EQ(readMetadata(*first), readMetadata(*second));
}

} // namespace
