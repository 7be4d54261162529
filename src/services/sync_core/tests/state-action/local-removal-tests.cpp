/*
 * Removes documents' files from a temporary directory and checks both what is left on disk and
 * which paths were announced. Each test builds an entry in memory, writes matching files, calls
 * one of the free functions and compares. Announcements arrive through a callback that appends to
 * the fixture's list, so a path can be checked as announced apart from being gone. The last test
 * covers the report about a document that vanished without a tombstone.
 */
#include "state-action/local-removal.h"

#include "sync_core/entry-node.h"
#include "tree-support.h"

#include "failing-file-system.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace localremovaltest {

using qzsync::Location;
using qzsync::Marker;
using qzsync::NodeHash;
using synctest::docId;

const QString doc = QString::fromLatin1(docId);
const QString pageA = QStringLiteral("0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
const QString pageB = QStringLiteral("1c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
const QString imageA = QStringLiteral("11111111-2222-4333-8444-555555555555.png");
const QString imageB = QStringLiteral("21111111-2222-4333-8444-555555555555.png");

class LocalRemovalTest : public ::testing::Test
{
protected:
    QString root() const { return dir.path() + "/"; }
    // The callback captures the fixture and keeps the order of the calls, which lets a test
    // compare the whole sequence. It must not outlive the fixture.
    qzsync::PathDeleted recorder()
    {
        return [this](const entry::file::Path &path) { deleted.push_back(path.toString()); };
    }
    // Adds a child node without touching the disk. A final hash stands for a file that remains
    // after the batch, and in the first test one such child is enough to keep the document's
    // folder.
    qzsync::Node &child(qzsync::EntryNode &entry, const QString &path, bool remove, bool keepFinal)
    {
        auto &node = entry.getOrCreateChild(path.toUtf8());
        if (remove)
            node.mark(Marker::ForLocalRemove);
        if (keepFinal)
            node.hash(Location::Final) = NodeHash(synctest::hashOf("f"), 1, 1);
        return node;
    }

    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    std::vector<QString> deleted;
};

TEST_F(LocalRemovalTest, marksFilesGoAndTheFoldersOnlyWithTheLastFile)
{
    qzsync::EntryNode entry {entry::Id(QByteArrayView(docId))};
    entry.mark(Marker::ForLocalRemove);
    dir.writeFile(doc + ".pdf", "x");
    dir.writeFile(doc + ".content", "x");
    dir.writeFile(doc + "/p.qz", "x");
    child(entry, doc + ".pdf", true, false);
    child(entry, doc + ".content", false, true);
    // The .content child still has a final hash, so the marked .pdf goes alone and the folder with
    // p.qz stays.
    ASSERT_TRUE(qzsync::removeLocalFiles(root(), entry, recorder()));
    EXPECT_EQ(deleted, std::vector<QString> {doc + ".pdf"});
    EXPECT_TRUE(QDir(dir.filePath(doc)).exists());

    deleted.clear();
    // With the last final hash cleared nothing of the document remains, so the second call also
    // takes the folders and the .cloudarchive file.
    entry.findChild(docId + ".content")->hash(Location::Final).clear();
    dir.writeFile(doc + ".cloudarchive", "{}");
    ASSERT_TRUE(qzsync::removeLocalFiles(root(), entry, recorder()));
    // The .pdf was removed by the first call and is announced again, as are folders this test
    // never created: an absent path counts as removed.
    EXPECT_EQ(
        deleted,
        (std::vector<QString> {doc + ".pdf", doc, doc + ".thumbnails", doc + ".textconversion",
                               doc + ".highlights", doc + ".cloudarchive"}));
    EXPECT_FALSE(QDir(dir.filePath(doc)).exists());
    EXPECT_FALSE(QFile::exists(dir.filePath(doc + ".cloudarchive")));
}

TEST_F(LocalRemovalTest, aRemovalThatFailsIsNotAnnouncedAndFailsTheEntry)
{
    qzsync::EntryNode entry {entry::Id(QByteArrayView(docId))};
    entry.mark(Marker::ForLocalRemove);
    dir.writeFile(doc + ".pdf", "x");
    dir.writeFile(doc + ".epub", "x");
    child(entry, doc + ".pdf", true, false);
    child(entry, doc + ".epub", true, false);
    // Makes the removal of one of the two marked files fail, so the other shows whether the work
    // goes on.
    fileSystem.fail(fstest::FailingFileSystem::Operation::Remove, doc + ".pdf");
    // One failure makes the result false but does not stop the rest: the .epub is still removed
    // and announced.
    EXPECT_FALSE(qzsync::removeLocalFiles(root(), entry, recorder()));
    EXPECT_EQ(std::count(deleted.begin(), deleted.end(), doc + ".pdf"), 0);
    EXPECT_EQ(std::count(deleted.begin(), deleted.end(), doc + ".epub"), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath(doc + ".pdf")));
}

TEST_F(LocalRemovalTest, resourcesAreMarkedDeletedUnderTheirPagesStaleMarker)
{
    dir.writeFile(doc + "/" + pageA + "/" + imageA, "i");
    dir.writeFile(doc + "/" + pageB + "/" + imageA, "i");
    // Page B already has its stale marker and page A has none; the checks at the end expect both
    // to stay that way.
    dir.writeFile(doc + "/" + pageB + ".staleresources", "");
    const auto path
        = [](const QString &page, const QString &image) { return doc + "/" + page + "/" + image; };
    // Six paths go in and four are announced. The malformed one and the one of another document
    // are skipped without failing the call, while the image missing from disk and the repeated
    // path both count.
    ASSERT_TRUE(qzsync::softDeleteEntryResources(
        root(), entry::Id(QByteArrayView(docId)),
        {path(pageA, imageA), path(pageA, imageB), path(pageB, imageA), path(pageA, imageA),
         "bad/path", QString::fromLatin1(synctest::otherId) + "/" + pageA + "/" + imageA},
        recorder()));
    EXPECT_EQ(deleted.size(), 4u);
    // The image itself stays in place; the deletion is recorded by a .deleted file beside it.
    EXPECT_TRUE(QFile::exists(dir.filePath(path(pageA, imageA) + ".deleted")));
    EXPECT_TRUE(QFile::exists(dir.filePath(path(pageA, imageA))));
    EXPECT_FALSE(QFile::exists(dir.filePath(doc + "/" + pageA + ".staleresources")));
    EXPECT_TRUE(QFile::exists(dir.filePath(doc + "/" + pageB + ".staleresources")));
}

TEST_F(LocalRemovalTest, aDocumentGoneWithoutTombstoneIsReported)
{
    qzsync::SyncReport report(nullptr, qzsync::SyncReport::engineConfig());
    report.setEnabled(true);
    qzsync::EntryNode entry {entry::Id(QByteArrayView(docId))};
    // Previous and server hashes without a local one describe a document that was synced before
    // and is now gone here.
    entry.hash(Location::Previous) = NodeHash(synctest::hashOf("p"), 1, 1);
    entry.hash(Location::Server) = NodeHash(synctest::hashOf("s"), 1, 1);
    // 25 files in the folder plus the .metadata file give the 26 in the message, which goes past
    // the 20 that are named.
    for (int i = 0; i < 25; ++i)
        dir.writeFile(doc + "/f" + QString::number(i), "x");
    dir.writeFile(doc + ".metadata", "{}");
    qzsync::checkAndSendMissingTombstoneReport(report, entry, root());
    ASSERT_EQ(report.messages().size(), 1u);
    EXPECT_TRUE(report.messages()[0].detail.startsWith("26 files (first 20: "))
        << report.messages()[0].detail.toStdString();

    // Not reported: with a tombstone, with a local hash, with the previous hash ignored.
    dir.writeFile(doc + ".tombstone", "");
    qzsync::checkAndSendMissingTombstoneReport(report, entry, root());
    // Each reason for silence is taken away before the next is set, so every call tests one
    // condition alone.
    QFile::remove(dir.filePath(doc + ".tombstone"));
    entry.mark(Marker::IgnorePreviousHash);
    qzsync::checkAndSendMissingTombstoneReport(report, entry, root());
    entry.unmark(Marker::IgnorePreviousHash);
    entry.hash(Location::Local) = NodeHash(synctest::hashOf("l"), 1, 1);
    qzsync::checkAndSendMissingTombstoneReport(report, entry, root());
    EXPECT_EQ(report.messages().size(), 1u);
}

} // namespace localremovaltest
