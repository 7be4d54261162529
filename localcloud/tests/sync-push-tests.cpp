// A root update tells the account's other devices, and only them, that the cloud's library
// moved, whether or not more batches of the same sync follow.

#include "notification-socket.h"
#include "sync-fixture.h"

namespace {

using namespace lctest;

using LocalCloudSyncPush = SyncFixture;

TEST_F(LocalCloudSyncPush, syncCompleteReachesTheOtherDevicesNotTheUploader)
{
    const PairedDevice tablet = pairDevice(server, *client, "tablet-1");
    ASSERT_FALSE(tablet.userToken.isEmpty());
    NotificationSocket desktopSocket(server, device.userToken);
    NotificationSocket tabletSocket(server, tablet.userToken);
    ASSERT_TRUE(desktopSocket.waitConnected()) << ::testing::PrintToString(desktopSocket.errors);
    ASSERT_TRUE(tabletSocket.waitConnected());

    // A batch that more batches follow tells as well: its documents are in the cloud.
    ASSERT_EQ(putRoot(0, blobName("first"), false, tablet.userToken).status, 200);
    ASSERT_EQ(putRoot(1, blobName("second"), true, tablet.userToken).status, 200);
    // Every socket gets the trigger's event after whatever the updates sent it.
    const Response marker = client->post("/localcloud/v1/events", R"({"event": "PasscodeReset"})",
                                         HttpsClient::bearer(device.userToken));
    ASSERT_EQ(marker.status, 200);

    ASSERT_TRUE(desktopSocket.waitMessages(3));
    for (int batch = 0; batch < 2; ++batch) {
        SCOPED_TRACE(batch);
        const QJsonObject pushed = attributesOf(desktopSocket.messages[batch]);
        EXPECT_EQ(pushed.value("event").toString(), "SyncComplete");
        EXPECT_EQ(pushed.value("sourceDeviceID").toString(), "tablet-1");
    }
    EXPECT_EQ(attributesOf(desktopSocket.messages[2]).value("event").toString(), "PasscodeReset");
    ASSERT_TRUE(tabletSocket.waitMessages(1));
    EXPECT_EQ(attributesOf(tabletSocket.messages[0]).value("event").toString(), "PasscodeReset");
    EXPECT_EQ(desktopSocket.messages.size(), 3u);
    EXPECT_EQ(tabletSocket.messages.size(), 1u);

    // A lost swap tells nobody anything.
    EXPECT_EQ(putRoot(0, blobName("stale"), true, tablet.userToken).status, 412);
    ASSERT_EQ(client
                  ->post("/localcloud/v1/events", R"({"event": "SearchIndexUpdated"})",
                         HttpsClient::bearer(device.userToken))
                  .status,
              200);
    ASSERT_TRUE(desktopSocket.waitMessages(4));
    EXPECT_EQ(attributesOf(desktopSocket.messages[3]).value("event").toString(),
              "SearchIndexUpdated");
}

} // namespace
