// Documents that a batch gives up in the middle of their transfers, for another holder that
// asks for their lock (the program's importer or a document worker), against the local cloud.

#include "sync-cloud-test.h"
#include "sync_core/synchronizer.h"

#include "localcloud/testing/faults.h"

#include "testsupport/category-log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace cloudsynctest {

using namespace qzsync;

// Given up while the cloud holds its uploads back, a document has more of them queued than
// may run at once then, behind requests that wait for the cloud's pause. Its aborted jobs all
// leave the queue, the one started last among them too: the document that the batch takes
// down again (its files were removed here, without a tombstone) still comes, and the batch
// ends well. Once let go, the given-up document goes up with no further request.
TEST_F(SyncCloudTest, aDocumentGivenUpWhileTheCloudHoldsItsUploadsBackLetsTheBatchEndWell)
{
    const QString removed = writeDocument(first->library, 1, 1);
    ASSERT_EQ(first->sync(), Status::Success) << describe(*first);
    ASSERT_TRUE(QFile::remove(first->root + u'/' + removed + QStringLiteral(".metadata")));
    ASSERT_TRUE(QFile::remove(first->root + u'/' + removed + QStringLiteral(".content")));
    ASSERT_TRUE(QDir(first->root + u'/' + removed).removeRecursively());
    // More files than the engine uploads at once.
    const QString given = writeDocument(first->library, 2, 24);
    // Every upload is refused until the test says otherwise; the batch reads no schema.
    ASSERT_EQ(
        localcloud::testing::setFault(
            *https, device.userToken,
            {{"kind", "ratelimit"}, {"path", "/sync/v3/files/"}, {"count", 1000}, {"seconds", 3}})
            .status,
        200);
    qztest::CategoryLogCapture log("qz.synchronizer");

    first->start();
    const State transfers(sync1_5::State::TransfersAndRemoval);
    const auto heldBack = [&] {
        return first->engine->state() == transfers
            && log.messages(QtInfoMsg).contains(QStringLiteral("Entering rate limited state"));
    };
    QDeadlineTimer deadline(kSyncTimeoutMs);
    while (!first->done() && !heldBack() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_TRUE(heldBack()) << describe(*first);
    ASSERT_EQ(localcloud::testing::setFault(*https, device.userToken, {{"kind", "clear"}}).status,
              200);
    first->engine->releaseEntryLock(entry::Id(given));

    ASSERT_TRUE(first->waitUntilDone()) << describe(*first);
    EXPECT_EQ(first->result(), Status::Success) << describe(*first);
    EXPECT_TRUE(QFileInfo::exists(first->root + u'/' + removed + QStringLiteral(".metadata")));

    Device &other = addSecondDevice();
    ASSERT_EQ(awaitReleasedDocument(*first, other, given + QStringLiteral(".metadata")), "");
    ASSERT_EQ(other.sync(), Status::Success) << describe(other);
    EXPECT_EQ(libraryFiles(other.library.path()), libraryFiles(first->library.path()));
}

} // namespace cloudsynctest
