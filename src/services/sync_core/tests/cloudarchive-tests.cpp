/*
 * Archives a document by dropping content that the cloud already holds, and brings it back, on
 * real files in a temporary directory. The fixture writes five files and gives each child node
 * equal hashes; a test then disturbs one hash, file or file operation and calls the archive
 * functions. The archive state lives in two places, the file at cloudArchivePath and
 * Marker::Archived on the entry. The tests look at both, because a half-done archive shows as a
 * disagreement between them.
 */
#include "cloudarchive.h"

#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "tree-support.h"

#include "entryfile/entry-files.h"
#include "failing-file-system.h"
#include "testsupport/fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

namespace archivetest {

using namespace qzsync;

const QByteArray kId = "4b7c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e1f";
const QString kIdText = QString::fromLatin1(kId);

class CloudArchiveTest : public ::testing::Test
{
protected:
    // A synced document: every file present locally and on the server with equal hashes.
    EntryNode &document()
    {
        for (const char *suffix : {".metadata", ".content", ".pagedata", "/p.qz", ".pdf"}) {
            const QByteArray path = kId + suffix;
            dir.writeFile(QString::fromLatin1(path), "x");
            auto &child = entry.getOrCreateChild(path);
            // One slot for all three locations means that neither side has changed since the last
            // sync. Changing Local alone is enough to make archiving refuse.
            const NodeHash slot(synctest::hashOf(suffix), 1, 1);
            child.hash(Location::Previous) = slot;
            child.hash(Location::Local) = slot;
            child.hash(Location::Server) = slot;
        }
        // The entry's own Local hash stays unset here; tests that depend on it set it themselves.
        entry.hash(Location::Server) = NodeHash(synctest::hashOf("server"), 5, 1);
        return entry;
    }

    // No call takes this object, yet the failures set on it reach the archive functions, so it
    // must live as long as they run.
    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    EntryNode entry {entry::Id(QByteArrayView(kId))};
    // Takes its path from dir, so it has to be declared after it. Its id must match that of entry,
    // or paths and child names would not meet.
    entry::Files files {dir.path() + "/", entry::Id(QByteArrayView(kId))};
};

TEST_F(CloudArchiveTest, anUnchangedDocumentKeepsOnlyItsDescribingFiles)
{
    document();
    EXPECT_FALSE(archiveEntry(files, entry, ArchiveMode::NotArchived).has_value());
    EXPECT_EQ(qztest::readFile(files.cloudArchivePath()), "{}");
    EXPECT_TRUE(entry.isMarked(Marker::Archived));
    for (const char *kept : {".metadata", ".content", ".pagedata"})
        EXPECT_TRUE(QFile::exists(dir.filePath(kIdText + kept))) << kept;
    EXPECT_FALSE(QFile::exists(dir.filePath(kIdText + "/p.qz")));
    EXPECT_FALSE(QFile::exists(dir.filePath(kIdText + ".pdf")));
    // A second request only keeps it quiet.
    EXPECT_FALSE(archiveEntry(files, entry, ArchiveMode::NotArchived).has_value());
}

TEST_F(CloudArchiveTest, localWorkMustReachTheCloudFirst)
{
    document();
    // Local now differs from both Previous and Server, as after an edit that was never uploaded.
    entry.findChild(kId + "/p.qz")->hash(Location::Local)
        = NodeHash(synctest::hashOf("changed"), 1, 1);
    EXPECT_EQ(archiveEntry(files, entry, ArchiveMode::NotArchived),
              ArchiveError::RequiresSyncBeforeFinish);
    EXPECT_TRUE(QFile::exists(dir.filePath(kIdText + "/p.qz")));
    // The same difference is reported as a conflict once the archive has been started.
    EXPECT_EQ(archiveEntry(files, entry, ArchiveMode::PartiallyArchived),
              ArchiveError::HasConflicts);

    // A child with Previous and Server hashes but no Local one looks like a local deletion. Before
    // archiving that is work still to be uploaded; in a partial archive it is accepted, and Local
    // is filled from Server.
    EntryNode deleted {entry::Id(QByteArrayView(kId))};
    auto &gone = deleted.getOrCreateChild(kId + ".pdf");
    gone.hash(Location::Previous) = NodeHash(synctest::hashOf("p"), 1, 1);
    gone.hash(Location::Server) = gone.hash(Location::Previous);
    EXPECT_EQ(archiveEntry(files, deleted, ArchiveMode::NotArchived),
              ArchiveError::RequiresSyncBeforeFinish);
    EXPECT_FALSE(archiveEntry(files, deleted, ArchiveMode::PartiallyArchived).has_value());
    EXPECT_EQ(gone.hash(Location::Local), gone.hash(Location::Server));

    dir.writeFile(kIdText + ".failure", "");
    // document() sets the changed hash of p.qz back to the common one, so the refusal comes from
    // the failure file, which needs no content.
    EXPECT_EQ(archiveEntry(files, document(), ArchiveMode::NotArchived),
              ArchiveError::FailureMarker);
}

TEST_F(CloudArchiveTest, aContentFileThatStaysFailsTheArchiveAndLeavesItUnfinished)
{
    document();
    fileSystem.fail(fstest::FailingFileSystem::Operation::Remove, ".pdf");
    EXPECT_EQ(finishArchiving(files, entry), ArchiveError::FileSystemError);
    EXPECT_TRUE(QFile::exists(dir.filePath(kIdText + ".pdf")));
    // The markers disagree, so the next batch finishes the archive again.
    EXPECT_FALSE(entry.isMarked(Marker::Archived));
    EXPECT_TRUE(QFile::exists(files.cloudArchivePath()));
    fileSystem.heal(fstest::FailingFileSystem::Operation::Remove);
    // The file is there but the entry is unmarked, hence PartiallyArchived; this run removes the
    // remaining pdf and sets the marker.
    EXPECT_FALSE(archiveEntry(files, entry, ArchiveMode::PartiallyArchived).has_value());
    EXPECT_FALSE(QFile::exists(dir.filePath(kIdText + ".pdf")));
    EXPECT_TRUE(entry.isMarked(Marker::Archived));

    fileSystem.fail(fstest::FailingFileSystem::Operation::WriteFile);
    // Without children there is no content to remove, so the error can come from the write alone.
    EntryNode other {entry::Id(QByteArrayView(kId))};
    // Removes the archive file left by the first half, so that finishing has to create it and
    // meets the failing write.
    QFile::remove(files.cloudArchivePath());
    EXPECT_EQ(finishArchiving(files, other), ArchiveError::FileSystemError);
    EXPECT_FALSE(other.isMarked(Marker::Archived));
}

TEST_F(CloudArchiveTest, unarchivingBringsTheContentBack)
{
    // An entry that was never archived counts as unarchived already.
    EntryNode plain {entry::Id(QByteArrayView(kId))};
    EXPECT_EQ(tryToUnarchive(files, plain), UnarchiveResult::Unarchived);

    document();
    ASSERT_FALSE(archiveEntry(files, entry, ArchiveMode::NotArchived).has_value());
    entry.hash(Location::Local) = NodeHash(synctest::hashOf("local"), 1, 1);
    // The metadata file stayed on disk, so it must keep exactly this marker, while the removed pdf
    // gets IgnorePreviousHash.
    entry.findChild(kId + ".metadata")->mark(Marker::ForUpload);
    EXPECT_EQ(tryToUnarchive(files, entry), UnarchiveResult::MarkedForRedownload);
    EXPECT_EQ(entry.findChild(kId + ".pdf")->markers(), markerBits(Marker::IgnorePreviousHash));
    EXPECT_EQ(entry.findChild(kId + ".metadata")->markers(), markerBits(Marker::ForUpload));

    // Nothing is downloaded here: equal Local and Server hashes on the entry are what ends the
    // archive.
    entry.hash(Location::Local) = entry.hash(Location::Server);
    EXPECT_EQ(tryToUnarchive(files, entry), UnarchiveResult::Unarchived);
    EXPECT_FALSE(QFile::exists(files.cloudArchivePath()));
    EXPECT_FALSE(entry.isMarked(Marker::Archived));
}

TEST_F(CloudArchiveTest, anArchivedDocumentTakesTheServersNewContent)
{
    document();
    ASSERT_FALSE(archiveEntry(files, entry, ArchiveMode::NotArchived).has_value());
    auto &pdf = *entry.findChild(kId + ".pdf");
    auto &metadata = *entry.findChild(kId + ".metadata");
    pdf.hash(Location::Server) = NodeHash(synctest::hashOf("new pdf"), 2, 2);
    metadata.hash(Location::Server) = NodeHash(synctest::hashOf("new metadata"), 2, 2);
    const NodeHash keptLocal = metadata.hash(Location::Local);
    entry.hash(Location::Local) = NodeHash(synctest::hashOf("stale"), 1, 1);
    // The pdf has no local file, so it can take the server's hash at once. The metadata is on disk
    // and keeps its old hash, which leaves the difference visible to a sync.
    updateArchivedEntry(entry);
    EXPECT_EQ(pdf.hash(Location::Local), pdf.hash(Location::Server));
    EXPECT_EQ(metadata.hash(Location::Local), keptLocal);
    EXPECT_NE(entry.hash(Location::Local).bytes(), synctest::hashOf("stale"));
}

} // namespace archivetest
