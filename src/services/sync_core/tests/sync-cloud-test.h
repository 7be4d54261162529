#pragma once

// Two devices of one account syncing whole libraries through the local cloud: the first one
// made with the test, the second one when a test asks for it.

#include "cloud-device.h"
#include "job/cloud-job-fixture.h"

#include <memory>
#include <utility>

namespace cloudsynctest {

using namespace qzsync;

class SyncCloudTest : public synctest::CloudJobFixture
{
protected:
    void SetUp() override
    {
        synctest::CloudJobFixture::SetUp();
        if (HasFatalFailure())
            return;
        registerSyncTypes();
        first = std::make_unique<Device>(device, user);
    }
    void TearDown() override
    {
        second.reset();
        first.reset();
        synctest::CloudJobFixture::TearDown();
    }

    Device &addSecondDevice(SyncMode mode = SyncMode::Sync1_5)
    {
        second = std::make_unique<Device>(pairAnotherDevice(cloud, *https), user, mode);
        return *second;
    }

    // Two documents of the first device, one to rename and one to grow, synced to the cloud.
    std::pair<QString, QString> documentsToRenameAndGrow()
    {
        const QString renamed = writeDocument(first->library, 1, 1);
        const QString growing = writeDocument(first->library, 2, 1);
        EXPECT_EQ(first->sync(), Status::Success) << describe(*first);
        return {renamed, growing};
    }
    // And then to a second device.
    std::pair<QString, QString> documentsToRenameAndGrowOnBoth()
    {
        auto documents = documentsToRenameAndGrow();
        Device &other = addSecondDevice();
        EXPECT_EQ(other.sync(), Status::Success) << describe(other);
        return documents;
    }

    // The first device syncs with the gentree protocol instead.
    void useGentree() { first = std::make_unique<Device>(device, user, SyncMode::GenTree); }

    UserIdStub user;
    std::unique_ptr<Device> first;
    std::unique_ptr<Device> second;
};

} // namespace cloudsynctest
