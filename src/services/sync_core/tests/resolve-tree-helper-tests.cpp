/*
 * Checks how a sync tree is resolved: from the previous, local and server hashes of each file to
 * markers, final hashes and reports. The first test asks for the decision on a single node; the
 * fixture tests build a document in memory, place tombstones or files in a temporary directory
 * where the outcome depends on them, run resolveTree and read the result back from the same nodes.
 * Hashes come from short seeds, so equal letters mean equal content. The last test covers the step
 * after resolving, where marked entries are turned into ordered size estimates.
 */
#include "resolve-tree-helper.h"

#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "sync_core/root-node.h"
#include "tree-support.h"

#include "failing-file-system.h"
#include "testsupport/fixtures.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using qzsync::Location;
using qzsync::Marker;
using qzsync::NodeHash;
using qzsync::Resolution;
using synctest::docId;
using synctest::hashOf;

// The resource lies in a folder named like the page without its ".qz". In byte order the page
// comes first, since '.' sorts before '/'.
const QByteArray page = docId + "/0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f.qz";
const QByteArray resource
    = docId + "/0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f/11111111-2222-4333-8444-555555555555.png";

// Turns a seed into a hash: null stands for a file absent at that location, "empty" for the hash
// of no content with size 0, and other seeds for hashOf(seed) with the given size. Two slots with
// the same seed and size compare equal, which the tests rely on when they check where a final hash
// came from.
NodeHash slot(const char *seed, qint64 size = 10)
{
    if (!seed)
        return {};
    if (std::string_view(seed) == "empty")
        return NodeHash(qzsync::Hash().toByteArray(), 0, 1);
    return NodeHash(hashOf(seed), size, 1);
}

void fill(qzsync::Node &node, const char *previous, const char *local, const char *server)
{
    node.hash(Location::Previous) = slot(previous);
    node.hash(Location::Local) = slot(local);
    node.hash(Location::Server) = slot(server);
}

TEST(Resolution, comparesPreviousLocalAndServer)
{
    struct Row
    {
        const char *name;
        const char *previous;
        const char *local;
        const char *server;
        Resolution resolution;
        Marker marker = Marker::None;
        QByteArray suffix = ".pdf";
    };
    // Columns are previous, local, server. The side that differs from previous wins: "a", "b", "a"
    // gives Local, and "a", "a", "b" gives Server. When both differ from previous and from each
    // other the result is Conflict, but equal local and server hashes give Either even if previous
    // is something else.
    const std::vector<Row> rows = {
        {"only previous", "a", nullptr, nullptr, Resolution::Nothing},
        {"removed on server", "a", "a", nullptr, Resolution::RemoveLocal},
        {"removed on server, changed here", "a", "b", nullptr, Resolution::Local},
        {"removed here", "a", nullptr, "a", Resolution::RemoveServer},
        {"removed here, changed there", "a", nullptr, "b", Resolution::Server},
        {"ignored previous, server only", "a", nullptr, "a", Resolution::Server,
         Marker::IgnorePreviousHash},
        {"equal whatever previous says", "x", "b", "b", Resolution::Either},
        {"changed here", "a", "b", "a", Resolution::Local},
        {"changed there", "a", "a", "b", Resolution::Server},
        {"changed on both", "a", "b", "c", Resolution::Conflict},
        {"no previous, different", nullptr, "b", "c", Resolution::Conflict},
        {"ignored previous, different", "b", "b", "c", Resolution::Conflict,
         Marker::IgnorePreviousHash},
        {"new here", nullptr, "b", nullptr, Resolution::Local},
        {"new there", nullptr, nullptr, "b", Resolution::Server},
        {"nothing", nullptr, nullptr, nullptr, Resolution::Nothing},
        {"forced download", "a", "b", "a", Resolution::Server, Marker::ForceDownload},
        {"empty local content", "a", "empty", "b", Resolution::Server, Marker::ForceDownload,
         ".content"},
        {"empty server page", "a", "b", "empty", Resolution::Local, Marker::None, "/p.qz"},
        {"empty local pdf", nullptr, "empty", "b", Resolution::Conflict, Marker::None, ".pdf"},
    };
    for (const auto &row : rows) {
        qzsync::Node node(docId + row.suffix);
        fill(node, row.previous, row.local, row.server);
        if (row.marker != Marker::None)
            node.mark(row.marker);
        EXPECT_EQ(qzsync::ResolveTreeHelper::compare(node), row.resolution) << row.name;
        // A std::string_view must not be built from a null pointer, so absent hashes are replaced
        // by "" before the comparison.
        const bool recovered = std::string_view(row.local ? row.local : "") == "empty"
            || std::string_view(row.server ? row.server : "") == "empty";
        // For ".content" and ".qz" files an empty hash on one side makes the other side win, and
        // RecoveredEmptyHash must be the sole marker left, so the ForceDownload set on the
        // ".content" row has to be gone. A PDF with an empty hash is compared like any other
        // content and ends in Conflict.
        if (recovered && row.suffix != ".pdf") {
            EXPECT_EQ(node.markers(), qzsync::markerBits(Marker::RecoveredEmptyHash)) << row.name;
        }
    }
}

// Holds the tree, the directory and the reports that the resolver works on. The helper is made
// anew for each run from the current members, while the nodes stay in root, so a test that needs a
// second case must replace root and, where it checks them, clear reports and the files on disk
// itself.
class ResolveTreeTest : public ::testing::Test
{
protected:
    // Reads mode at the time of the call, so a test has to change mode before calling this. The
    // callback captures the fixture and appends to reports in the order the messages arrive.
    qzsync::ResolveTreeHelper helper()
    {
        return qzsync::ResolveTreeHelper(
            dir.path() + "/", mode,
            [this](qzsync::SyncReport::Msg message) { reports.push_back(message); });
    }

    // Creates the entry on the first call and finds the same one afterwards, so file() can add to
    // a document whose hashes are already set. After root has been replaced, it has to be called
    // again for a new reference.
    qzsync::EntryNode &document()
    {
        return root.getOrCreateEntry(entry::Id(QByteArrayView(docId)));
    }

    // Arguments come in the order previous, local, server, with null for absent. Calling it again
    // for the same path overwrites the three hashes of the existing node but leaves its markers as
    // they are.
    qzsync::Node &file(const QByteArray &path, const char *previous, const char *local,
                       const char *server)
    {
        auto &node = document().getOrCreateChild(path);
        fill(node, previous, local, server);
        return node;
    }

    std::vector<QString> reportDetails() const
    {
        std::vector<QString> details;
        for (const auto &report : reports)
            details.push_back(report.detail);
        return details;
    }

    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    qzsync::RootNode root;
    qzsync::SyncMode mode = qzsync::SyncMode::Sync1_5;
    std::vector<qzsync::SyncReport::Msg> reports;
};

TEST_F(ResolveTreeTest, aDocumentCombinesItsFilesDecisions)
{
    struct Row
    {
        const char *name;
        std::vector<std::array<const char *, 3>> files;
        Marker extra;
        bool rehash;
        Location finalFrom;
    };
    // One direction for all files lets the entry take the final hash of that side as a whole. If
    // one file goes up and another comes down, the result matches neither side, so the entry is
    // marked Rehash. The Archived marker forces the same even when the files are downloads only.
    const std::vector<Row> rows = {
        {"downloads only",
         {{"a", "a", "b"}, {"c", "c", "d"}},
         Marker::None,
         false,
         Location::Server},
        {"uploads only", {{"a", "b", "a"}}, Marker::None, false, Location::Local},
        {"upload and download",
         {{"a", "b", "a"}, {"c", "c", "d"}},
         Marker::None,
         true,
         Location::Final},
        {"archived", {{"a", "a", "b"}}, Marker::Archived, true, Location::Final},
    };
    for (const auto &row : rows) {
        root = qzsync::RootNode();
        auto &entry = document();
        // Four different seeds, so that a final hash equal to the server's or the local one can
        // only have been taken from that side.
        entry.hash(Location::Previous) = slot("ep");
        entry.hash(Location::Local) = slot("el");
        entry.hash(Location::Server) = slot("es");
        entry.hash(Location::Final) = slot("ef");
        if (row.extra != Marker::None)
            entry.mark(row.extra);
        int i = 0;
        // Names the files docId.0, docId.1 and so on, which keeps the two files of a row apart as
        // separate children.
        for (const auto &[p, l, s] : row.files)
            file(docId + "." + QByteArray::number(i++), p, l, s);
        helper().resolveTree(root);
        EXPECT_EQ(entry.isMarked(Marker::Rehash), row.rehash) << row.name;
        EXPECT_EQ(entry.hash(Location::Final), entry.hash(row.finalFrom)) << row.name;
        // The root has to carry the same low seven marker bits as its sole document; higher bits
        // may differ between them.
        EXPECT_EQ(root.markers() & 127, entry.markers() & 127) << row.name;
    }
}

TEST_F(ResolveTreeTest, aRolledBackDocumentOnlyTakesItsServerHashes)
{
    auto &entry = document();
    entry.hash(Location::Server) = slot("es");
    // With three different hashes this file would be a Conflict on its own. Under Rollback it gets
    // the server's hash as its final one and no transfer or conflict marker.
    auto &child = file(docId + ".content", "a", "b", "c");
    entry.mark(Marker::Rollback);
    helper().resolveTree(root);
    EXPECT_EQ(child.hash(Location::Final), slot("c"));
    EXPECT_FALSE(child.isMarkedAny(Marker::ForUpload | Marker::ForDownload | Marker::Conflict));
    EXPECT_EQ(entry.hash(Location::Final), slot("es"));
    EXPECT_TRUE(entry.isMarked(Marker::Rehash));
}

TEST_F(ResolveTreeTest, resourcesFollowTheirPage)
{
    struct Row
    {
        const char *name;
        std::array<const char *, 3> pageHashes;
        std::array<const char *, 3> resourceHashes;
        bool tombstone;
        Marker resourceMarker;
        QString report;
    };
    // Where the page itself is unchanged, a changed resource is put back to match it, opposite to
    // what its own hashes say: "a", "b", "a" alone means Local, yet here it is downloaded. A
    // missing resource is removed from the server only if a tombstone exists or the page is gone
    // as well; otherwise it is downloaded again.
    const std::vector<Row> rows = {
        {"changed locally",
         {"p", "p", "p"},
         {"a", "b", "a"},
         false,
         Marker::ForDownload,
         "Resource modified locally"},
        {"conflict",
         {"p", "p", "p"},
         {"a", "b", "c"},
         false,
         Marker::ForDownload,
         "Resource modified locally and on server"},
        {"changed on server",
         {"p", "p", "p"},
         {"a", "a", "b"},
         false,
         Marker::ForUpload,
         "Resource modified on server"},
        {"deleted without tombstone",
         {"p", "p", "p"},
         {"a", nullptr, "a"},
         false,
         Marker::ForDownload,
         "Resource deleted without tombstone"},
        {"deleted with tombstone",
         {"p", "p", "p"},
         {"a", nullptr, "a"},
         true,
         Marker::ForServerRemove,
         ""},
        {"page removed too",
         {"p", nullptr, "p"},
         {"a", nullptr, "a"},
         false,
         Marker::ForServerRemove,
         ""},
        {"page downloads, local resource",
         {"p", "p", "q"},
         {nullptr, "a", nullptr},
         false,
         Marker::ForLocalRemove,
         ""},
    };
    dir.writeFile(QString::fromLatin1(page), "page");
    for (const auto &row : rows) {
        root = qzsync::RootNode();
        reports.clear();
        // The directory outlives the rows, so a tombstone written for one row would make a later
        // deletion look intended.
        QFile::remove(dir.filePath(QString::fromLatin1(resource) + ".tombstone"));
        if (row.tombstone)
            dir.writeFile(QString::fromLatin1(resource) + ".tombstone", "");
        file(page, row.pageHashes[0], row.pageHashes[1], row.pageHashes[2]);
        auto &node
            = file(resource, row.resourceHashes[0], row.resourceHashes[1], row.resourceHashes[2]);
        helper().resolveTree(root);
        EXPECT_TRUE(node.isMarked(row.resourceMarker))
            << row.name << " " << qzsync::toReadable(node.markers());
        // An empty text in the row means that no report may arrive at all, not one with an empty
        // detail. In the other rows exactly one report is expected.
        if (row.report.isEmpty())
            EXPECT_TRUE(reports.empty()) << row.name;
        else
            EXPECT_EQ(reportDetails(), std::vector<QString> {row.report}) << row.name;
    }
    // chopped(3) takes off ".qz", so the file looked for has the page's name with
    // ".staleresources" in its place. It is checked once after the loop, since the directory is
    // shared by the rows.
    EXPECT_TRUE(
        QFile::exists(dir.filePath(QString::fromLatin1(page).chopped(3) + ".staleresources")));

    // A resource before any page, or of another page, goes locally.
    root = qzsync::RootNode();
    auto &orphan = file(resource, nullptr, "a", nullptr);
    helper().resolveTree(root);
    EXPECT_TRUE(orphan.isMarked(Marker::ForLocalRemove));
}

TEST_F(ResolveTreeTest, wholeDocumentRemovalsThatWouldLoseDataAreUndone)
{
    {
        // Deleted locally without a tombstone: everything comes back.
        auto &entry = document();
        // No local hash is set on the entry while previous and server agree, which is how a
        // document deleted on this device looks. Both files have the same pattern.
        entry.hash(Location::Previous) = slot("e");
        entry.hash(Location::Server) = slot("e");
        auto &a = file(docId + ".content", "a", nullptr, "a");
        auto &b = file(docId + ".metadata", "b", nullptr, "b");
        helper().resolveTree(root);
        EXPECT_TRUE(a.isMarked(Marker::ForDownload));
        EXPECT_TRUE(b.isMarked(Marker::ForDownload));
        EXPECT_FALSE(entry.isMarked(Marker::ForServerRemove));
        ASSERT_EQ(reports.size(), 1u);
        // The count is that of the files brought back, here the content and the metadata.
        EXPECT_EQ(reports[0].detail, "entry has 2 files to download");
    }
    {
        // With the tombstone the removal stands.
        root = qzsync::RootNode();
        reports.clear();
        dir.writeFile(QString::fromLatin1(docId) + ".tombstone", "");
        auto &entry = document();
        entry.hash(Location::Previous) = slot("e");
        entry.hash(Location::Server) = slot("e");
        file(docId + ".content", "a", nullptr, "a");
        helper().resolveTree(root);
        EXPECT_TRUE(entry.isMarked(Marker::ForServerRemove));
        EXPECT_TRUE(reports.empty());
        // The next blocks use the same document id, and a tombstone left behind would still apply
        // to it.
        QFile::remove(dir.filePath(QString::fromLatin1(docId) + ".tombstone"));
    }
    {
        // Removed on the server while a local file changed: uploaded instead.
        root = qzsync::RootNode();
        auto &entry = document();
        entry.hash(Location::Previous) = slot("e");
        entry.hash(Location::Local) = slot("e2");
        auto &changed = file(docId + ".content", "a", "b", nullptr);
        // Unchanged here and absent on the server, this file alone would be removed locally. It is
        // uploaded because its changed neighbour keeps the document alive, and a document with
        // part of its files would be incomplete.
        auto &same = file(docId + ".metadata", "c", "c", nullptr);
        helper().resolveTree(root);
        EXPECT_TRUE(changed.isMarked(Marker::ForUpload));
        EXPECT_TRUE(same.isMarked(Marker::ForUpload));
        EXPECT_FALSE(same.isMarked(Marker::ForLocalRemove));
    }
    {
        // Only the metadata file of the document would come back: it goes instead.
        root = qzsync::RootNode();
        auto &entry = document();
        entry.hash(Location::Previous) = slot("e");
        entry.hash(Location::Local) = slot("e2");
        // The changed metadata alone would be uploaded and the unchanged content removed. Metadata
        // without content is no reason to keep a document, so both files go, and the final hashes
        // of the metadata and the entry become empty.
        auto &metadata = file(docId + ".metadata", "m", "m2", nullptr);
        auto &content = file(docId + ".content", "c", "c", nullptr);
        helper().resolveTree(root);
        EXPECT_TRUE(metadata.isMarked(Marker::ForLocalRemove));
        EXPECT_FALSE(metadata.isMarked(Marker::ForUpload));
        EXPECT_TRUE(metadata.hash(Location::Final).isEmpty());
        EXPECT_TRUE(content.isMarked(Marker::ForLocalRemove));
        EXPECT_TRUE(entry.hash(Location::Final).isEmpty());
    }
}

TEST_F(ResolveTreeTest, equalHashesWithOtherSizesAreUploadedAgainWithTheDiskSize)
{
    auto &node = file(docId + ".content", nullptr, nullptr, nullptr);
    // The sizes 10, 12 and, on disk, 11 are all different, so a final size of 11 shows that it was
    // read from the file and not copied from either hash.
    node.hash(Location::Local) = NodeHash(hashOf("same"), 10, 1);
    node.hash(Location::Server) = NodeHash(hashOf("same"), 12, 1);
    dir.writeFile(QString::fromLatin1(docId) + ".content", QByteArray(11, 'z'));
    helper().resolveTree(root);
    EXPECT_EQ(node.markers(), Marker::ForUpload | Marker::Rehash);
    EXPECT_EQ(node.hash(Location::Final).size(), 11);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(
        reports[0].detail.startsWith("finalHash size differs from local/server for same hash"));
}

TEST_F(ResolveTreeTest, aSchemaVersionChangeUploadsTheDocumentAgain)
{
    auto &entry = document();
    // Both sides have the same hash and size, and the file below agrees everywhere. The schema
    // version is the sole difference, so the upload can have no other cause.
    entry.hash(Location::Local)
        = NodeHash(hashOf("e"), 1, 1, qzsync::SchemaVersion::hashOfHashesV3);
    entry.hash(Location::Server)
        = NodeHash(hashOf("e"), 1, 1, qzsync::SchemaVersion::hashOfSchemaV4);
    file(docId + ".content", "a", "a", "a");
    helper().resolveTree(root);
    EXPECT_TRUE(entry.isMarked(Marker::ForUpload));
    EXPECT_TRUE(entry.isMarked(Marker::Rehash));

    root = qzsync::RootNode();
    // Has to be set before helper() is called. In this mode the same version difference must not
    // lead to an upload.
    mode = qzsync::SyncMode::GenTree;
    auto &gentree = document();
    gentree.hash(Location::Local)
        = NodeHash(hashOf("e"), 1, 1, qzsync::SchemaVersion::hashOfHashesV3);
    gentree.hash(Location::Server)
        = NodeHash(hashOf("e"), 1, 1, qzsync::SchemaVersion::hashOfSchemaV4);
    file(docId + ".content", "a", "a", "a");
    helper().resolveTree(root);
    EXPECT_FALSE(gentree.isMarked(Marker::ForUpload));
}

// A document whose files all agree between the library and the cloud is resolved without
// the walk over its files' decisions; each row hides one thing that only the walk settles.
TEST_F(ResolveTreeTest, aDocumentThatLooksSettledStillGetsWhatItsFilesNeed)
{
    using qzsync::Markers;
    enum class Twist { None, ResourceWithoutPage, OtherSizes, ForcedDownload, NewerServerSchema };
    struct Row
    {
        const char *name;
        Twist twist;
        Markers entryMarkers;
        Markers twistedMarkers;
    };
    // The last two columns are the markers expected on the entry and on the file that was altered.
    // For the newer schema the file's value is 0, since the difference lies in the entry's hash
    // and not in any file.
    const std::vector<Row> rows = {
        {"settled", Twist::None, 0, 0},
        {"a resource without its page", Twist::ResourceWithoutPage,
         qzsync::markerBits(Marker::ForLocalRemove), qzsync::markerBits(Marker::ForLocalRemove)},
        {"equal hashes of other sizes", Twist::OtherSizes, Marker::ForUpload | Marker::Rehash,
         Marker::ForUpload | Marker::Rehash},
        {"a forced download", Twist::ForcedDownload, qzsync::markerBits(Marker::ForDownload),
         Marker::ForceDownload | Marker::ForDownload},
        {"a newer schema in the cloud", Twist::NewerServerSchema,
         Marker::ForUpload | Marker::Rehash, 0},
    };
    // Eleven bytes match neither the 10 nor the 12 recorded in the row with other sizes, as in the
    // test for equal hashes above.
    dir.writeFile(QString::fromLatin1(docId) + ".content", QByteArray(11, 'z'));
    for (const Row &row : rows) {
        root = qzsync::RootNode();
        reports.clear();
        auto &entry = document();
        // All three hashes agree in each row, so judged by its hash alone the entry looks settled.
        entry.hash(Location::Previous) = slot("e");
        entry.hash(Location::Local) = slot("e");
        entry.hash(Location::Server) = slot("e");
        if (row.twist == Twist::NewerServerSchema)
            entry.hash(Location::Server).setVersion(qzsync::SchemaVersion::hashOfSchemaV4);
        // Stays the same in all rows and has to come out without markers and with its own hash as
        // final, whatever happens to the file next to it.
        auto &metadata = file(docId + ".metadata", "m", "m", "m");
        auto &twisted = row.twist == Twist::ResourceWithoutPage
            ? file(resource, "r", "r", "r")
            : file(docId + ".content", "c", "c", "c");
        // The page is left out just where the resource has to be without one; with it, that
        // resource would be settled too.
        if (row.twist != Twist::ResourceWithoutPage)
            file(page, "p", "p", "p");
        if (row.twist == Twist::OtherSizes)
            twisted.hash(Location::Server) = slot("c", 12);
        if (row.twist == Twist::ForcedDownload)
            twisted.mark(Marker::ForceDownload);
        helper().resolveTree(root);
        EXPECT_EQ(entry.markers() & 127, row.entryMarkers & 127)
            << row.name << " " << qzsync::toReadable(entry.markers());
        // Compared in full, without the mask used for the entry, so ForceDownload has to be still
        // set next to ForDownload after resolving.
        EXPECT_EQ(twisted.markers(), row.twistedMarkers)
            << row.name << " " << qzsync::toReadable(twisted.markers());
        EXPECT_EQ(metadata.markers(), 0u) << row.name;
        EXPECT_EQ(metadata.hash(Location::Final), slot("m")) << row.name;
        if (row.entryMarkers == 0) {
            EXPECT_EQ(entry.hash(Location::Final), slot("e")) << row.name;
        }
        if (row.twistedMarkers == 0) {
            EXPECT_EQ(twisted.hash(Location::Final), twisted.hash(Location::Local)) << row.name;
        }
        EXPECT_EQ(root.markers() & 127, entry.markers() & 127) << row.name;
    }
}

TEST_F(ResolveTreeTest, downloadEstimatesPutExistingAndSmallDocumentsFirst)
{
    EXPECT_TRUE(qzsync::collectDownloadEstimates(root).empty());
    const QByteArray ids[]
        = {"a0000000-0000-4000-8000-000000000001", "a0000000-0000-4000-8000-000000000002",
           "a0000000-0000-4000-8000-000000000003"};
    auto &fresh = root.getOrCreateEntry(entry::Id(QByteArrayView(ids[0])));
    fresh.mark(Marker::ForDownload);
    auto &freshFile = fresh.getOrCreateChild(ids[0] + ".content");
    freshFile.hash(Location::Server) = NodeHash(hashOf("s"), 100, 1);
    freshFile.mark(Marker::ForDownload);

    // This document exists on both sides. One file grows from 200 to 500 bytes and another of 50
    // bytes goes away, so both the replaced and the removed bytes count in its estimate.
    auto &big = root.getOrCreateEntry(entry::Id(QByteArrayView(ids[1])));
    big.hash(Location::Local) = slot("l");
    big.mark(Marker::ForDownload | Marker::ForLocalRemove);
    auto &grows = big.getOrCreateChild(ids[1] + ".content");
    grows.hash(Location::Server) = NodeHash(hashOf("s"), 500, 1);
    grows.hash(Location::Local) = NodeHash(hashOf("l"), 200, 1);
    grows.mark(Marker::ForDownload | Marker::ForLocalRemove);
    auto &gone = big.getOrCreateChild(ids[1] + ".pdf");
    gone.hash(Location::Local) = NodeHash(hashOf("g"), 50, 1);
    gone.mark(Marker::ForLocalRemove);

    auto &upload = root.getOrCreateEntry(entry::Id(QByteArrayView(ids[2])));
    upload.hash(Location::Local) = slot("u");
    upload.mark(Marker::ForUpload);
    root.getOrCreateEntry(entry::Id("b0000000-0000-4000-8000-000000000009")).mark(Marker::Rollback);

    const auto estimates = qzsync::collectDownloadEstimates(root);
    // Four entries were created but three estimates are expected: the one marked Rollback gets
    // none.
    ASSERT_EQ(estimates.size(), 3u);
    // Documents with a local hash come first, ordered by size: the upload with 0 bytes, then the
    // large one with 250. The new document needs just 100 bytes but still comes last. The
    // estimates point at the entries in the tree, so root must outlive them.
    EXPECT_EQ(estimates[0].entry, &upload);
    EXPECT_EQ(estimates[0].diskBytes, 0);
    EXPECT_EQ(estimates[0].cacheBytes, 0);
    EXPECT_EQ(estimates[1].entry, &big);
    // On disk the new 500 bytes replace the old 200, which adds 300, and the removed file gives
    // back 50, so 250. The cache figure does not subtract the replaced 200: 500 - 50 = 450.
    EXPECT_EQ(estimates[1].diskBytes, 300 - 50);
    EXPECT_EQ(estimates[1].cacheBytes, 500 - 50);
    EXPECT_EQ(estimates[2].entry, &fresh);
    EXPECT_FALSE(estimates[2].hasLocal);
    EXPECT_EQ(estimates[2].diskBytes, 100);
}

} // namespace
