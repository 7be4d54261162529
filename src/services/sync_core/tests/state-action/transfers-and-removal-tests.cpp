// The sync1_5 transfers step against the local cloud: a document's upload and download in
// one batch, and a batch whose download cannot be moved into place.

#include "state-action/transfers-and-removal.h"

#include "fake-sync-context.h"
#include "hash-helper.h"
#include "job/cloud-job-fixture.h"
#include "job/download-schema-job.h"
#include "run-content.h"
#include "schema-helpers.h"
#include "state-action/transfers-step-fixture.h"
#include "sync_core/entry-node.h"
#include "sync_core/root-node.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace transferstest {

using namespace qzsync;

const entry::Id kDoc("3a7c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e1f");
// Built from kDoc during static initialisation, which follows the order of definition within a
// file, so it must stay below kDoc.
const QString kDocText = kDoc.toString();

// The tests write hashes and marks straight into the tree, lock the document, and then call run().
// The outcome is read from the succeeded, failed and finished spies.
class TransfersTest : public synctest::TransfersStepFixture<TransfersAndRemovalAction>
{
protected:
    // A document with one changed file to upload and one file to download from the cloud.
    EntryNode &prepareDocument(const QByteArray &local, const QByteArray &remote)
    {
        const QString remoteName = kDocText + ".pdf";
        // The bytes go up under a staging name, so a .pdf found later under the document's name
        // was put there by the step.
        upload(remote, "staging.pdf");
        dir.writeFile(kDocText + ".content", local);
        auto &entry = syncContext.m_tree.root.getOrCreateEntry(kDoc);
        auto &content = entry.getOrCreateChild(kDoc.toByteArray() + ".content");
        // The file to upload has Local and Final but no Server hash, while the .pdf below has
        // Server and Final but no Local one.
        content.hash(Location::Local) = NodeHash(hashData(local).toByteArray(), local.size(), 1);
        content.hash(Location::Final) = content.hash(Location::Local);
        content.mark(Marker::ForUpload);
        auto &pdf = entry.getOrCreateChild(remoteName.toUtf8());
        pdf.hash(Location::Server) = NodeHash(hashData(remote).toByteArray(), remote.size(), 1);
        pdf.hash(Location::Final) = pdf.hash(Location::Server);
        pdf.mark(Marker::ForDownload);
        // The entry repeats the marks of its files. Its own hash is not set here, so the Final
        // hash that the upload test reads after the run is filled in by the step.
        entry.mark(Marker::ForUpload | Marker::ForDownload | Marker::Rehash);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a reference.
        EXPECT_TRUE(locker->tryLock(kDoc));
        return entry;
    }
};

TEST_F(TransfersTest, aDocumentUploadsItsFilesThenItsSchemaAndTakesItsDownloads)
{
    const QByteArray remote(200 * 1024, 'r');
    EntryNode &entry = prepareDocument("local content", remote);
    run();
    // The failure text is read only when there is a failure, since at(0) on an empty spy would be
    // out of range.
    ASSERT_EQ(succeeded->count(), 1)
        << (failed->isEmpty() ? "" : failed->at(0).at(1).value<std::string>());
    EXPECT_EQ(qztest::readFile(dir.filePath(kDocText + ".pdf")), remote);
    EXPECT_TRUE(QFile::exists(dir.filePath(kDocText + ".dirty")));
    ASSERT_EQ(finished->count(), 1);
    // The second argument lists the files changed in the library, so the downloaded .pdf is there
    // and the uploaded .content is not.
    const auto updated = finished->at(0).at(1).value<entry::file::Paths>();
    EXPECT_EQ(updated, entry::file::Paths {entry::file::Path(kDoc.toByteArray() + ".pdf")});
    EXPECT_FALSE(locker->isLocked(kDoc));
    EXPECT_TRUE(entry.isMarked(Marker::SchemaUploaded));

    // The cloud holds the schema under the document's final hash.
    auto schemaJob
        = worker->makeJob<DownloadSchemaJob>(context(), entry.hash(Location::Final).toHex(), kDoc);
    // The spy has to exist before the job runs, or the signal would be missed.
    QSignalSpy downloaded(schemaJob.get(), &DownloadSchemaJob::downloaded);
    const auto probe = runJob(schemaJob);
    ASSERT_EQ(downloaded.count(), 1);
    EXPECT_EQ(downloaded.at(0).at(0).toByteArray(),
              createSchema(entry, Location::Final, syncContext.m_settings.schemaVersion));
}

TEST_F(TransfersTest, aDownloadThatCannotBeMovedFailsTheStepOnceAndReleasesTheDocument)
{
    prepareDocument("local content", QByteArray(5000, 'r'));
    // The download itself can go through; what fails is the replace that puts the file under its
    // final name.
    fileSystem.fail(fstest::FailingFileSystem::Operation::Replace);
    run();
    ASSERT_EQ(failed->count(), 1);
    EXPECT_EQ(failed->at(0).at(0).value<Status>(), Status::DiskError);
    EXPECT_TRUE(succeeded->isEmpty());
    EXPECT_TRUE(finished->isEmpty());
    // Rolled back: the next batch finds the document released and compares it afresh.
    const EntryNode *entry = syncContext.m_tree.root.findEntry(kDoc);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isMarked(Marker::Rollback));
    EXPECT_FALSE(locker->isLocked(kDoc));
    // The failed step must keep no jobs, so that nothing of this batch is still running or
    // waiting.
    EXPECT_TRUE(action->transferJobs().isEmpty());
    // A late rollback of the failed step reports no second outcome.
    EntryNode &again = syncContext.m_tree.root.getEntry(kDoc, PESTD_HERE);
    action->rollbackEntry(syncContext.m_tree.root, again);
    EXPECT_TRUE(succeeded->isEmpty());
    EXPECT_EQ(failed->count(), 1);
}

TEST_F(TransfersTest, aLibraryThatCannotBeLockedTakesNoDownloadAndFailsTheStep)
{
    // With what the sync holds, whose notes of the files being moved must stay as they are.
    syncContext.content = std::make_shared<RunContent>();
    prepareDocument("local content", QByteArray(5000, 'r'));
    fileSystem.fail(fstest::FailingFileSystem::Operation::CreateLockFile);
    run();
    ASSERT_EQ(failed->count(), 1);
    EXPECT_EQ(failed->at(0).at(0).value<Status>(), Status::DiskError);
    EXPECT_EQ(failure(), "Unable to read library");
    EXPECT_TRUE(finished->isEmpty());
    // The step fails before it touches the library: neither the downloaded file nor the .dirty
    // file appears.
    EXPECT_FALSE(QFile::exists(dir.filePath(kDocText + ".pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath(kDocText + ".dirty")));
}

TEST_F(TransfersTest, aBatchWithoutTransfersSucceedsAtOnce)
{
    auto &entry = syncContext.m_tree.root.getOrCreateEntry(kDoc);
    entry.hash(Location::Final) = NodeHash(hashData("x").toByteArray(), 1, 1);
    // The document is locked but neither it nor a file is marked for transfer, so the step
    // succeeds with no finished signal for it.
    ASSERT_TRUE(locker->tryLock(kDoc));
    run();
    EXPECT_EQ(succeeded->count(), 1);
    EXPECT_TRUE(finished->isEmpty());
}

TEST_F(TransfersTest, aFileTheCloudLostIsUploadedFromItsLocalCopy)
{
    // The server's hash names a blob the cloud does not have; the library holds the file.
    const QByteArray local = "kept locally";
    dir.writeFile(kDocText + ".metadata", local);
    auto &entry = syncContext.m_tree.root.getOrCreateEntry(kDoc);
    auto &file = entry.getOrCreateChild(kDoc.toByteArray() + ".metadata");
    file.hash(Location::Local) = NodeHash(hashData(local).toByteArray(), local.size(), 1);
    file.hash(Location::Previous) = file.hash(Location::Local);
    // These bytes are hashed but never uploaded, so a download by this hash finds nothing. 17 is
    // the length of the hashed text.
    file.hash(Location::Server) = NodeHash(hashData("lost by the cloud").toByteArray(), 17, 1);
    file.hash(Location::Final) = file.hash(Location::Server);
    file.mark(Marker::ForDownload);
    entry.mark(Marker::ForDownload | Marker::Rehash);
    ASSERT_TRUE(locker->tryLock(kDoc));
    run();
    ASSERT_EQ(succeeded->count(), 1)
        << (failed->isEmpty() ? "" : failed->at(0).at(1).value<std::string>());
    // The step turns the download into an upload: the marks are swapped, and Final moves from the
    // server's hash to the local one.
    EXPECT_TRUE(file.isMarked(Marker::ForUpload));
    EXPECT_FALSE(file.isMarked(Marker::ForDownload));
    EXPECT_EQ(file.hash(Location::Final), file.hash(Location::Local));
    EXPECT_TRUE(entry.isMarked(Marker::SchemaUploaded));
    // The test never marks the root. The step does it, because the document now has something to
    // upload.
    EXPECT_TRUE(syncContext.m_tree.root.isMarked(Marker::ForUpload));
    EXPECT_EQ(qztest::readFile(dir.filePath(kDocText + ".metadata")), local);
    // The document is reported as finished although its one download found no blob.
    ASSERT_EQ(finished->count(), 1);
}

TEST_F(TransfersTest, aConflictingFileIsStoredBesideTheLocalOne)
{
    const QByteArray remote = "the server's version";
    upload(remote, "staging.content");
    dir.writeFile(kDocText + ".content", "the local version");
    auto &entry = syncContext.m_tree.root.getOrCreateEntry(kDoc);
    auto &file = entry.getOrCreateChild(kDoc.toByteArray() + ".content");
    file.hash(Location::Server) = NodeHash(hashData(remote).toByteArray(), remote.size(), 1);
    file.hash(Location::Final) = file.hash(Location::Server);
    // Conflict makes the step store the download with .remote added to the name. Without it, the
    // download would be headed for the name of the local file.
    file.mark(Marker::ForDownload | Marker::Conflict);
    entry.mark(Marker::ForDownload | Marker::Conflict | Marker::Rehash);
    ASSERT_TRUE(locker->tryLock(kDoc));
    run();
    ASSERT_EQ(succeeded->count(), 1)
        << (failed->isEmpty() ? "" : failed->at(0).at(1).value<std::string>());
    EXPECT_EQ(qztest::readFile(dir.filePath(kDocText + ".content.remote")), remote);
    EXPECT_EQ(qztest::readFile(dir.filePath(kDocText + ".content")), "the local version");
    ASSERT_EQ(finished->count(), 1);
    // Both names are reported, even though the bytes of the local file stay as they were.
    EXPECT_EQ(finished->at(0).at(1).value<entry::file::Paths>(),
              (entry::file::Paths {entry::file::Path(kDoc.toByteArray() + ".content.remote"),
                                   entry::file::Path(kDoc.toByteArray() + ".content")}));
}

// The library's files are noted as sources of the batch's downloads whenever any document of
// the tree downloads, locked or not, marked itself or on a file only; never when none does.
TEST_F(TransfersTest, theLibrarysFilesServeAsSourcesOnlyInABatchThatDownloads)
{
    // A second document with nothing to transfer. Whether the step noted its content is what the
    // rows check.
    const entry::Id settled("5e0a9c1d-2b3f-4c5d-8e6f-000000000001");
    const QByteArray settledBytes = "settled content";
    const QByteArray remote = "downloaded pdf";
    struct Row
    {
        const char *name;
        bool lockSettled;
        bool lockDownload;
        Markers documentMarkers;
        Markers fileMarkers;
        bool noted;
    };
    const Markers download = markerBits(Marker::ForDownload) | markerBits(Marker::Rehash);
    // The first three rows move the download mark and the lock around, and the files are still
    // noted. In the fourth, Rollback on the document outweighs ForDownload on both the document
    // and its file.
    const std::vector<Row> rows = {
        {"a locked document downloads", false, true, download, markerBits(Marker::ForDownload),
         true},
        {"only a file of a locked document downloads", false, true, markerBits(Marker::Rehash),
         markerBits(Marker::ForDownload), true},
        {"a document not locked downloads", true, false, download, markerBits(Marker::ForDownload),
         true},
        {"a document rolled back", true, true, download | markerBits(Marker::Rollback),
         markerBits(Marker::ForDownload), false},
        {"nothing downloads", true, true, 0, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        syncContext.m_tree = StateTree();
        // The new locker starts with no locks held. It keeps the address of m_tree, which stays
        // valid because the tree above is assigned in place.
        locker = std::make_unique<EntryLocker>(
            EntryLocker::Config {root(), 8, &syncContext.m_tree, false, &syncContext.m_request});
        // Each row needs empty notes, as one left from an earlier row would look like the step's
        // own.
        const auto content = std::make_shared<RunContent>();
        syncContext.content = content;
        // An earlier row may have downloaded this file, and its copy must not be there when the
        // next row starts.
        QFile::remove(dir.filePath(kDocText + ".pdf"));
        upload(remote, "staging.pdf");

        dir.writeFile(settled.toString() + ".content", settledBytes);
        auto &kept = syncContext.m_tree.root.getOrCreateEntry(settled);
        auto &file = kept.getOrCreateChild(settled.toByteArray() + ".content");
        file.hash(Location::Local)
            = NodeHash(hashData(settledBytes).toByteArray(), settledBytes.size(), 1);
        // With all four hashes equal, the file has no change on either side, and the document gets
        // the same treatment below.
        for (const Location location : {Location::Previous, Location::Server, Location::Final})
            file.hash(location) = file.hash(Location::Local);
        kept.hash(Location::Local) = NodeHash(hashData("settled").toByteArray(), 0, 0);
        for (const Location location : {Location::Previous, Location::Server, Location::Final})
            kept.hash(location) = kept.hash(Location::Local);

        auto &entry = syncContext.m_tree.root.getOrCreateEntry(kDoc);
        auto &pdf = entry.getOrCreateChild(kDoc.toByteArray() + ".pdf");
        pdf.hash(Location::Server) = NodeHash(hashData(remote).toByteArray(), remote.size(), 1);
        pdf.hash(Location::Final) = pdf.hash(Location::Server);
        pdf.setMarkers(row.fileMarkers);
        entry.setMarkers(row.documentMarkers);
        // The locks are a separate choice from the marks: the third row locks the settled document
        // alone, while the one that downloads stays unlocked.
        if (row.lockSettled) {
            ASSERT_TRUE(locker->tryLock(settled));
        }
        if (row.lockDownload) {
            ASSERT_TRUE(locker->tryLock(kDoc));
        }

        run();
        // Either outcome will do here, as long as the step has ended; the rows differ only in what
        // was noted.
        ASSERT_TRUE(succeeded->count() == 1 || failed->count() == 1);
        // What the step noted stands: noting the document at the same hash again is not asked.
        EXPECT_EQ(!content->noteDocumentContent(kept.path(), kept.hash(Location::Local).bytes()),
                  row.noted);
        locker->unlockAll();
    }
}

// A document's downloads land in its own folder and in the library's; until both folders are
// flushed the document is not taken as stored.
TEST_F(TransfersTest, aDocumentIsStoredOnlyOnceEveryFolderItChangedIsFlushed)
{
    struct Row
    {
        const char *name;
        // Empty means that no flush fails.
        QString failingFolder;
    };
    const std::vector<Row> rows = {
        {"every folder flushed", {}},
        {"its own folder not flushed", kDocText},
        {"the library folder not flushed", dir.path()},
    };
    for (const auto &row : rows) {
        syncContext.m_tree = StateTree();
        // A failed step leaves its documents to the end of the sync, which releases them all.
        locker->unlockAll();
        // The row's name is part of the contents, so files left by an earlier row have other bytes
        // and cannot pass for this row's downloads.
        const QByteArray page = "page of " + QByteArray(row.name);
        const QByteArray metadata = "metadata of " + QByteArray(row.name);
        upload(page, "staging.qz");
        upload(metadata, "staging.metadata");
        auto &entry = syncContext.m_tree.root.getOrCreateEntry(kDoc);
        // The two names land in different folders: p.qz in the document's own and .metadata in the
        // library's. That is how one batch changes both, and each flush can fail alone.
        for (const auto &[name, contents] :
             {std::pair {kDoc.toByteArray() + "/p.qz", page},
              std::pair {kDoc.toByteArray() + ".metadata", metadata}}) {
            auto &file = entry.getOrCreateChild(name);
            file.hash(Location::Server)
                = NodeHash(hashData(contents).toByteArray(), contents.size(), 1);
            file.hash(Location::Final) = file.hash(Location::Server);
            file.mark(Marker::ForDownload);
        }
        entry.mark(Marker::ForDownload | Marker::Rehash);
        ASSERT_TRUE(locker->tryLock(kDoc));
        if (!row.failingFolder.isEmpty())
            fileSystem.fail(fstest::FailingFileSystem::Operation::Sync, row.failingFolder);
        run();
        if (row.failingFolder.isEmpty()) {
            EXPECT_EQ(succeeded->count(), 1) << row.name;
            EXPECT_EQ(finished->count(), 1) << row.name;
            EXPECT_EQ(qztest::readFile(dir.filePath(kDocText + "/p.qz")), page) << row.name;
            EXPECT_FALSE(locker->isLocked(kDoc)) << row.name;
        } else {
            // One failed flush is enough: the step ends with DiskError, and the document is not
            // reported as finished even though the other folder was not made to fail.
            ASSERT_EQ(failed->count(), 1) << row.name;
            EXPECT_EQ(failed->at(0).at(0).value<Status>(), Status::DiskError) << row.name;
            EXPECT_TRUE(finished->isEmpty()) << row.name;
            // The fault is lifted here so that it does not carry over into the next row, which
            // sets its own folder.
            fileSystem.heal(fstest::FailingFileSystem::Operation::Sync);
        }
    }
}

} // namespace transferstest
