/*
 * Runs LocalTreeBuilder over real files in a temporary folder and checks the hashes and markers it
 * leaves in the tree. A test writes files, may give nodes Previous and Server hashes as an earlier
 * sync would have, then calls populateEntries() once and process() until isDone(). The fixture's
 * callbacks record locks, finalized entries, releases, conflicts and reports in lists that are
 * read after the run. The builder works directly on the root it is given, so tests with several
 * rows put a fresh RootNode there before the next builder is made.
 */
#include "sync_core/local-tree-builder.h"

#include "hash-helper.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "sync_core/root-node.h"
#include "tree-support.h"

#include "failing-file-system.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <functional>
#include <map>
#include <set>

#include <gtest/gtest.h>

namespace {

using qzsync::LocalTreeBuilder;
using qzsync::Location;
using qzsync::Marker;
using qzsync::NodeHash;
using synctest::docId;

// The same id as docId, as text for file names; the paths of nodes are built from the bytes of
// docId.
const QString doc = QString::fromLatin1(docId);
// Both names are a UUID and a suffix, which a file in a page's folder needs to be taken up:
// "notauuid.png" in the same place is not.
const QString resourceA = QStringLiteral("11111111-2222-4333-8444-555555555555.png");
const QString resourceB = QStringLiteral("21111111-2222-4333-8444-555555555555.png");

// GoogleTest makes a new fixture for each test, so the folder, the tree and the lists start empty.
// Within a test they go on growing, and rows that check a list have to clear it themselves.
class LocalTreeBuilderTest : public ::testing::Test
{
protected:
    // Reads the fixture's fields when it is called, so a test that varies one of them sets it
    // before it makes the builder. The 8 is the tree version, which the size and time rule depends
    // on.
    LocalTreeBuilder::Config config()
    {
        return LocalTreeBuilder::Config {dir.path() + "/", root,
                                         previousSyncTime, 8,
                                         protocolFlag,     qzsync::SchemaVersion::hashOfHashesV3,
                                         lowResolution,    qzsync::SyncMode::Sync1_5};
    }

    // The callbacks capture the fixture, so the builder must not outlive it. The callbacks that
    // let a document go without its lock are not set here; tests about that set their own before
    // build().
    std::unique_ptr<LocalTreeBuilder> makeBuilder()
    {
        auto builder = std::make_unique<LocalTreeBuilder>(config());
        builder->callback_lock = [this](const entry::Id &id) {
            // Recorded before the answer is given, so a refused lock is in the list as well.
            locked.push_back(id);
            return lockAnswer;
        };
        builder->callback_finalizeLockedEntry
            = [this](qzsync::EntryNode &node) { finalized.push_back(node.id()); };
        builder->callback_unresolved_conflict =
            [this](const entry::Id &, const entry::file::Path &path) { conflicts.push_back(path); };
        builder->callback_release
            = [this](const entry::Id &id, const entry::file::Path &path, const QString &reason) {
                  released.push_back({path, reason});
                  // What the engine does when an entry's lock goes during this step.
                  root.getEntry(id, PESTD_HERE).mark(Marker::Rollback);
              };
        builder->callback_report
            = [this](qzsync::SyncReport::Msg message) { reports.push_back(std::move(message)); };
        return builder;
    }

    // Runs the builder to the end; the number of steps it took.
    int build(LocalTreeBuilder &builder)
    {
        // A failed listing is reported but does not end the test, as the function has a step count
        // to return.
        EXPECT_TRUE(builder.populateEntries().has_value());
        int steps = 0;
        // An empty listing is done at once and takes no step. The loop has no limit of its own, so
        // a builder that stopped advancing would hang here.
        while (!builder.isDone()) {
            builder.process();
            ++steps;
        }
        return steps;
    }

    // The default is the single byte "x", whose SHA-256 one test computes itself to compare with.
    QString writeDocumentFile(const QString &relative, const QByteArray &contents = "x")
    {
        return dir.writeFile(relative, contents);
    }

    // An id the tree doesn't hold gives an empty list. The paths come in the order the entry holds
    // its children, so comparing them checks that order as well.
    std::vector<QByteArray> childPaths(const entry::Id &id) const
    {
        std::vector<QByteArray> paths;
        if (const auto *entry = root.findEntry(id))
            for (const auto &child : entry->children())
                paths.push_back(child->path());
        return paths;
    }

    // A document of two files that the last sync left as the cloud holds it, both files
    // modified at that time.
    qzsync::EntryNode &syncedDocument(const entry::Id &id, qint64 modified)
    {
        const QString name = id.toString();
        // The files hold 10 bytes and get the time that the Previous hashes below name, so by size
        // and time they count as unchanged. The hashes are made from the suffix and not from the
        // contents, which lets a test tell a reused hash from a computed one.
        for (const char *suffix : {".metadata", ".content"})
            setModified(writeDocumentFile(name + suffix, "0123456789"), modified);
        auto &entry = root.getOrCreateEntry(id);
        for (const char *suffix : {".metadata", ".content"})
            entry.getOrCreateChild(id.toByteArray() + suffix).hash(Location::Previous)
                = NodeHash(synctest::hashOf(suffix), 10, modified);
        // Derived from the children's Previous hashes, so it has to come after they are set.
        entry.hash(Location::Previous) = qzsync::computeParentHash(
            entry, Location::Previous, qzsync::SchemaVersion::hashOfHashesV3);
        // Equal Server and Previous hashes say that the cloud holds what the last sync left. Rows
        // that need a change in the cloud overwrite Server afterwards.
        entry.hash(Location::Server) = entry.hash(Location::Previous);
        return entry;
    }

    // A page in the document's folder that the last sync left as the cloud holds it.
    void syncedPage(qzsync::EntryNode &entry, qint64 modified)
    {
        const QByteArray path = entry.id().toByteArray() + "/p.qz";
        // Ten bytes and the same time as in the Previous hash below, as for the document's other
        // files.
        setModified(writeDocumentFile(QString::fromLatin1(path), "0123456789"), modified);
        entry.getOrCreateChild(path).hash(Location::Previous)
            = NodeHash(synctest::hashOf("p.qz"), 10, modified);
        // The added child changes the hash of the entry, so both are computed again. Otherwise
        // Previous would no longer be the hash of the entry's children.
        entry.hash(Location::Previous) = qzsync::computeParentHash(
            entry, Location::Previous, qzsync::SchemaVersion::hashOfHashesV3);
        entry.hash(Location::Server) = entry.hash(Location::Previous);
    }

    // Has to follow the write, since writing gives the file a new time. A failed ASSERT leaves
    // only this helper, not the calling test.
    void setModified(const QString &path, qint64 ms)
    {
        ASSERT_TRUE(fileSystem.setFileTime(path, QDateTime::fromMSecsSinceEpoch(ms),
                                           QFileDevice::FileModificationTime));
    }

    // No config names this object, yet faults set on it reach the builder's reads, as the test of
    // an unreadable file shows.
    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    qzsync::RootNode root;
    // The moment the fixture was made. Tests set files to 60 seconds before it when they should
    // look untouched since the last sync.
    qint64 previousSyncTime = QDateTime::currentMSecsSinceEpoch();
    qzsync::ProtocolFlag protocolFlag = qzsync::ProtocolFlag::Full;
    bool lowResolution = false;
    // What the recording lock callback answers; false refuses every lock.
    bool lockAnswer = true;
    // Read only by the callback that onlyADocumentUnchangedSinceItsLastSyncSkipsItsLock installs.
    bool unlockedAllowed = true;
    std::vector<entry::Id> locked;
    std::vector<entry::Id> finalized;
    std::vector<entry::file::Path> conflicts;
    std::vector<std::pair<entry::file::Path, QString>> released;
    std::vector<qzsync::SyncReport::Msg> reports;
};

TEST_F(LocalTreeBuilderTest, entriesComeFromMetadataNamesInOrder)
{
    dir.writeFile("b.metadata", "{}");
    dir.writeFile("a.metadata", "{}");
    // Nothing stands before the suffix, so there is no id to take from it: the name is logged and
    // left out of the entries.
    dir.writeFile(".metadata", "{}");
    dir.writeFile("c.content", "{}");
    qztest::CategoryLogCapture log("qz.synchronizer.tree");
    LocalTreeBuilder builder(config());
    ASSERT_TRUE(builder.populateEntries().has_value());
    // "b" was written first, so the order comes from sorting and not from when the files were
    // made. "c" has no metadata file and is no entry.
    EXPECT_EQ(builder.entries(), (std::vector<QByteArray> {"a", "b"}));
    // "a" and "b" are logged as no UUIDs but stay among the entries; listing alone does not turn
    // them away.
    EXPECT_EQ(
        log.messages(),
        (std::vector<QString> {"Invalid metadata name: .metadata", "Entry id is not valid uuid: a",
                               "Entry id is not valid uuid: b"}));

    qzsync::RootNode emptyRoot;
    qztest::TempDir empty;
    LocalTreeBuilder none({empty.path() + "/", emptyRoot});
    ASSERT_TRUE(none.populateEntries().has_value());
    // With no documents the builder is done before any process(), and the root keeps an empty
    // Local hash.
    EXPECT_TRUE(none.isDone());
    EXPECT_TRUE(emptyRoot.hash(Location::Local).isEmpty());

    qzsync::RootNode missingRoot;
    // A folder that isn't there is an error, which keeps it apart from an empty library, where
    // populateEntries() succeeds.
    LocalTreeBuilder missing({dir.filePath("nowhere/"), missingRoot});
    EXPECT_EQ(missing.populateEntries().unwrap_error_as(), LocalTreeBuilder::Error::FileSystem);
}

// Each document of the listing is built in its own node, whichever nodes the tree holds
// already and in whatever order the listing and the tree name them.
TEST_F(LocalTreeBuilderTest, eachDocumentIsBuiltInItsOwnNode)
{
    // The number is padded to 12 digits, so 7 ends the id as 000000000007 and the ids sort as
    // their numbers do.
    const auto id = [](int n) {
        return entry::Id(QStringLiteral("5e0a9c1d-2b3f-4c5d-8e6f-%1").arg(n, 12, 10, QChar(u'0')))
            .data();
    };
    // Single numbers first, then ranges: ids({}, {1, 2, 7, 10}) gives 1, 2, 7, 8, 9, 10. The
    // ranges need an even count, as each step reads two values.
    const auto ids = [&id](std::initializer_list<int> from, std::initializer_list<int> ranges) {
        std::vector<QByteArray> out;
        for (const int n : from)
            out.push_back(id(n));
        // Pairs of first and last.
        for (auto it = ranges.begin(); it != ranges.end(); it += 2)
            for (int n = *it; n <= *(it + 1); ++n)
                out.push_back(id(n));
        return out;
    };
    // "listed" are the documents with a metadata file in the folder, "inTree" the nodes that exist
    // before the builder runs. The rows vary how the two sets interleave, as the builder has to
    // match them up.
    const struct
    {
        const char *name;
        std::vector<QByteArray> listed;
        std::vector<QByteArray> inTree;
    } rows[] = {
        {"the tree holds every document", ids({1, 2, 3, 4}, {}), ids({1, 2, 3, 4}, {})},
        {"the tree holds none", ids({1, 2, 3, 4}, {}), {}},
        {"the tree holds every other one", ids({1, 2, 3, 4, 5}, {}), ids({2, 4}, {})},
        {"the tree holds others between and after", ids({2, 4, 6}, {}),
         ids({1, 3, 4, 5, 7, 8}, {})},
        // Runs of every length around the steps a look ahead takes.
        {"the tree holds runs of others between", ids({3, 6, 11, 19, 36, 40, 41, 75}, {}),
         ids({}, {1, 2, 4, 5, 7, 10, 12, 18, 20, 35, 37, 39, 42, 74, 76, 80})},
        {"the tree holds a long run before the first and after the last", ids({40, 41}, {}),
         ids({}, {1, 39, 42, 90})},
        // The listing sorts by the names of the metadata files: '-' comes before the dot.
        {"the listing's order is not the tree's", {"a-", "a", "b"}, {"a", "a-"}},
        {"the listing's order is not the tree's, none in the tree", {"a-", "a", "b"}, {}},
    };
    for (const auto &row : rows) {
        root = qzsync::RootNode();
        qztest::TempDir library;
        // Each metadata file holds its own id as contents, so the hash that lands in a node tells
        // which document's file was read for it.
        for (const QByteArray &n : row.listed)
            library.writeFile(QString::fromUtf8(n) + ".metadata", n);
        // The nodes' addresses, to check afterwards that the builder kept the nodes and did not
        // replace them.
        std::map<QByteArray, const qzsync::EntryNode *> before;
        for (const QByteArray &n : row.inTree) {
            auto &entry = root.getOrCreateEntry(entry::Id(QByteArrayView(n)));
            // A document the cloud holds is worked on whatever its id.
            entry.hash(Location::Server) = NodeHash(synctest::hashOf(n), 1, 1);
            before[n] = &entry;
        }
        LocalTreeBuilder::Config rowConfig = config();
        // Only the folder is the row's own; the builder still fills the fixture's root.
        rowConfig.basePath = library.path() + "/";
        LocalTreeBuilder builder(rowConfig);
        builder.callback_lock = [](const entry::Id &) { return true; };
        builder.callback_finalizeLockedEntry = [](qzsync::EntryNode &) {};
        builder.callback_release
            = [](const entry::Id &, const entry::file::Path &, const QString &) {};
        build(builder);

        // The set drops ids that are both listed and in the tree, and sorts by bytes. That is the
        // order the tree has to end in, even where the listing gives "a-" before "a".
        std::set<QByteArray> expected;
        for (const auto &[path, node] : before)
            expected.insert(path);
        for (const QByteArray &n : row.listed)
            expected.insert(n);
        std::vector<QByteArray> paths;
        for (const auto &entry : root.entries())
            paths.push_back(entry->path());
        EXPECT_EQ(paths, std::vector<QByteArray>(expected.begin(), expected.end())) << row.name;
        // The same address as before the run: pointers to nodes the tree already held stay good
        // while others are added around them.
        for (const auto &[path, node] : before)
            EXPECT_EQ(root.findEntry(entry::Id(QByteArrayView(path))), node) << row.name;
        for (const QByteArray &n : row.listed) {
            const qzsync::EntryNode *entry = root.findEntry(entry::Id(QByteArrayView(n)));
            ASSERT_NE(entry, nullptr) << row.name;
            // A new document whose id is no UUID is left alone.
            if (!before.count(n) && n.size() != 36)
                continue;
            const qzsync::Node *metadata = entry->findChild(n + ".metadata");
            ASSERT_NE(metadata, nullptr) << row.name << " " << n.constData();
            // Fails if a document was built in its neighbour's node, since the contents differ
            // from document to document.
            EXPECT_EQ(metadata->hash(Location::Local).bytes(), qzsync::hashData(n).toByteArray())
                << row.name << " " << n.constData();
        }
    }
}

// A new document is worked on only with an id that reads as a UUID; anything else is left
// alone before its lock is asked for.
TEST_F(LocalTreeBuilderTest, aNewDocumentIsWorkedOnOnlyWithAUuidForId)
{
    const QByteArray uuid = "0b5c3a1e-9d7f-4e2a-8c6b-1f3e5d7a9c0b";
    // The check below goes by the row's name: those beginning with "a UUID" must be accepted and
    // all others refused, so a new row has to be named to fit. The row with two bytes for one
    // letter has 36 bytes but 35 characters, which a test of the byte length alone would let
    // through.
    const std::vector<std::pair<const char *, QByteArray>> rows = {
        {"a UUID", uuid},
        {"a UUID in capitals", uuid.toUpper()},
        {"in braces", '{' + uuid + '}'},
        {"without dashes", QByteArray(uuid).replace("-", "")},
        {"a dash out of place", "0b5c3a1e9-d7f-4e2a-8c6b-1f3e5d7a9c0b"},
        {"a letter that is no hex digit", QByteArray(uuid).replace(0, 1, "g")},
        {"36 bytes of which two make one letter", QByteArray(uuid).replace(34, 2, "\xc3\xa9")},
        {"one short", uuid.chopped(1)},
        {"one long", uuid + "0"},
    };
    for (const auto &[name, id] : rows) {
        root = qzsync::RootNode();
        locked.clear();
        qztest::TempDir library;
        library.writeFile(QString::fromUtf8(id) + ".metadata", "{}");
        LocalTreeBuilder::Config rowConfig = config();
        rowConfig.basePath = library.path() + "/";
        auto builder = std::make_unique<LocalTreeBuilder>(rowConfig);
        // Refuses each lock, so a good id ends rolled back too. What tells the rows apart is
        // whether the lock was asked for.
        builder->callback_lock = [this](const entry::Id &lockedId) {
            locked.push_back(lockedId);
            return false;
        };
        builder->callback_finalizeLockedEntry = [](qzsync::EntryNode &) {};
        builder->callback_release
            = [](const entry::Id &, const entry::file::Path &, const QString &) {};
        build(*builder);
        // isUuidString() is checked next to the builder, so that the two agree on every row.
        const bool uuidText = entry::file::isUuidString(QString::fromUtf8(id));
        EXPECT_EQ(uuidText, std::string_view(name).starts_with("a UUID")) << name;
        EXPECT_EQ(locked.size(), uuidText ? 1u : 0u) << name;
        const qzsync::EntryNode *entry = root.findEntry(entry::Id(QByteArrayView(id)));
        ASSERT_NE(entry, nullptr) << name;
        // Reached in two ways: by the refused lock for a good id, and without a lock for the
        // others.
        EXPECT_TRUE(entry->isMarked(Marker::Rollback)) << name;
    }
}

// A listing kept from an earlier read and read again for a document that changed gives what a
// new read of the folder gives: links by what they point to, and the document among the
// library's once it has a metadata file, or no longer.
TEST_F(LocalTreeBuilderTest, aKeptListingReadAgainForADocumentIsANewRead)
{
    // Stays unchanged in every case, so there is a second document whose listing must survive the
    // reread, and a target for the links.
    const QString other = QStringLiteral("9e0a9c1d-2b3f-4c5d-8e6f-000000000009");
    struct Case
    {
        const char *name;
        // Runs between the first read and the reread, so the kept listing is out of date by
        // exactly this change.
        std::function<void()> change;
        // Other documents of the library, and the one touched when it is not doc.
        std::vector<QString> others = {};
        // The only id that is touched. The change has to stay within this document's files, or the
        // reread could not be expected to notice it.
        QString touched = doc;
    };
    const auto link = [this](const QString &target, const QString &name) {
        ASSERT_TRUE(QFile::link(target, dir.filePath(name)));
    };
    const Case cases[] = {
        {"downloaded",
         [&] {
             writeDocumentFile(doc + ".metadata", "{}");
             writeDocumentFile(doc + ".content", "{}");
             writeDocumentFile(doc + "/page.qz");
         }},
        {"removed",
         [&] {
             QFile::remove(dir.filePath(doc + ".metadata"));
             QDir(dir.filePath(doc)).removeRecursively();
         }},
        {"conflict copy and failure marker",
         [&] {
             writeDocumentFile(doc + ".content.remote", "{}");
             writeDocumentFile(doc + ".failure", "no");
         }},
        {"links",
         [&] {
             for (const QString &name : {doc + ".metadata", doc + ".content"})
                 QFile::remove(dir.filePath(name));
             // The folder has to go first, as a link can't be made under a name that is in use.
             QDir(dir.filePath(doc)).removeRecursively();
             link(dir.filePath(other + ".metadata"), doc + ".metadata");
             // A link to a folder that has a page in it, in the place of the document's own
             // folder.
             link(dir.filePath(other), doc);
             // Nothing is called "missing", so this link points nowhere.
             link(dir.filePath("missing"), doc + ".content");
         }},
        {"a folder where a file was",
         [&] {
             QFile::remove(dir.filePath(doc + ".content"));
             QDir().mkpath(dir.filePath(doc + ".content"));
         }},
        // The folder's read sorts the metadata files' names as text: "a-b.metadata" comes
        // before "a.metadata", though "a" comes before "a-b", and in UTF-16 a letter beyond
        // U+FFFF comes before U+FF5E, though its UTF-8 bytes come after.
        {"downloaded, its name sorted by its suffix",
         [&] { writeDocumentFile("a.metadata", "{}"); },
         {QStringLiteral("a-b"), QStringLiteral("a-"), QStringLiteral("b")},
         QStringLiteral("a")},
        {"downloaded, its name sorted as UTF-16",
         [&] { writeDocumentFile(QStringLiteral("\U0001F600.metadata"), "{}"); },
         {QStringLiteral("\uFF5E"), QStringLiteral("\u00E9"), QStringLiteral("z")},
         QStringLiteral("\U0001F600")},
        {"downloaded, its name sorted as UTF-16 after a letter beyond U+FFFF",
         [&] { writeDocumentFile(QStringLiteral("\uFF5E.metadata"), "{}"); },
         {QStringLiteral("\U0001F600"), QStringLiteral("\uFFFD")},
         QStringLiteral("\uFF5E")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so it is emptied and made again, which also removes the
        // links of an earlier case.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        writeDocumentFile(other + ".metadata", "{}");
        writeDocumentFile(other + "/page.qz");
        // U+1F600 begins with D83D in UTF-16, below FF5E, but with F0 in UTF-8, above the EF that
        // U+FF5E begins with. With these neighbours a document put in by the order of its bytes
        // lands in the wrong place.
        for (const QString &name : c.others)
            writeDocumentFile(name + ".metadata", "{}");
        // The names decide the start: a case called "downloaded" begins without the document, the
        // others begin with its metadata, content and page.
        if (!std::string_view(c.name).starts_with("downloaded")) {
            writeDocumentFile(doc + ".metadata", "{}");
            writeDocumentFile(doc + ".content", "{}");
            writeDocumentFile(doc + "/page.qz");
        }
        const QString base = dir.path() + "/";
        qzsync::LibraryListing kept;
        ASSERT_TRUE(kept.read(base).has_value());
        c.change();
        // touch() names the document and refreshTouched() reads it again, so both come after the
        // change on disk.
        kept.touch({entry::Id(c.touched)});
        kept.refreshTouched();
        // Read after the change as well, which makes it the measure for the kept listing.
        qzsync::LibraryListing fresh;
        ASSERT_TRUE(fresh.read(base).has_value());
        EXPECT_EQ(kept.names(), fresh.names());
        EXPECT_EQ(kept.documents(), fresh.documents());
    }
}

// Most names written here must not become children. Local files, thumbnails, hidden and temporary
// files and unknown suffixes are passed over, and so is a resource whose name is no UUID.
TEST_F(LocalTreeBuilderTest, onlyTheSyncedFilesOfAnEntryBecomeChildren)
{
    for (const char *name : {".metadata", ".content", ".local", ".epubindex", ".pdf"})
        writeDocumentFile(doc + name);
    writeDocumentFile(doc + ".thumbnails/p.qz");
    writeDocumentFile(doc + "/p.qz");
    writeDocumentFile(doc + "/p-metadata.json");
    writeDocumentFile(doc + "/notes.txt");
    writeDocumentFile(doc + "/.hidden.qz");
    writeDocumentFile(doc + ".highlights/p.json");
    writeDocumentFile(doc + "/p/" + resourceA);
    writeDocumentFile(doc + "/p/" + resourceB);
    // The ".deleted" file beside it takes resourceB out of the children, though the resource
    // itself is still on disk.
    writeDocumentFile(doc + "/p/" + resourceB + ".deleted");
    writeDocumentFile(doc + "/p/notauuid.png");
    // What writes through a temporary file leave when they are cut short before the rename.
    for (const char *name : {".metadata.tmp", ".content.tmp", ".pagedata.tmp", "/p.qz.tmp",
                             "/p-metadata.json.tmp", ".highlights/p.json.tmp"})
        writeDocumentFile(doc + name);
    writeDocumentFile(doc + "/p/" + resourceA + ".tmp");
    auto builder = makeBuilder();
    build(*builder);
    auto paths = childPaths(entry::Id(QByteArrayView(docId)));
    std::vector<QByteArray> expected = {docId + ".content",
                                        docId + ".highlights/p.json",
                                        docId + ".metadata",
                                        docId + ".pdf",
                                        docId + "/p-metadata.json",
                                        docId + "/p.qz",
                                        docId + "/p/" + resourceA.toUtf8()};
    // Sorted by bytes, as the children are. '-' comes before '.' and '.' before '/', so
    // "p-metadata.json" precedes "p.qz", and that precedes the files in "p/".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(paths, expected);
    // Once for the entry, however many children it has.
    EXPECT_EQ(finalized.size(), 1u);
    const auto &entry = *root.findEntry(entry::Id(QByteArrayView(docId)));
    // The entry's Local hash is derived from its children's, so a child wrongly added or left out
    // would change what goes to the cloud.
    EXPECT_EQ(
        entry.hash(Location::Local),
        qzsync::computeParentHash(entry, Location::Local, qzsync::SchemaVersion::hashOfHashesV3));
    EXPECT_FALSE(root.hash(Location::Local).isEmpty());
    // A file's Local hash is the plain SHA-256 of its contents, here the default "x".
    const QByteArray content = QCryptographicHash::hash("x", QCryptographicHash::Sha256);
    EXPECT_EQ(entry.findChild(docId + ".content")->hash(Location::Local).bytes(), content);
}

// Two tombstones alike but for the Server hash of their resource: the one with such a hash stays
// on disk, the other is deleted during the run.
TEST_F(LocalTreeBuilderTest, resourceTombstonesGoUnlessTheServerHasTheResource)
{
    writeDocumentFile(doc + ".metadata");
    writeDocumentFile(doc + "/p.qz");
    const QString kept = writeDocumentFile(doc + "/p/" + resourceA + ".tombstone", "");
    const QString dropped = writeDocumentFile(doc + "/p/" + resourceB + ".tombstone", "");
    auto &entry = root.getOrCreateEntry(entry::Id(QByteArrayView(docId)));
    // This hash is the only difference between resourceA and resourceB.
    entry.getOrCreateChild(docId + "/p/" + resourceA.toUtf8()).hash(Location::Server)
        = NodeHash(synctest::hashOf("r"), 1, 0);
    auto builder = makeBuilder();
    build(*builder);
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_FALSE(QFile::exists(dropped));
    const auto *resource = entry.findChild(docId + "/p/" + resourceA.toUtf8());
    ASSERT_NE(resource, nullptr);
    // The resource stays a child without a Local hash, which is how a file that is gone here but
    // known to the cloud shows in the tree.
    EXPECT_TRUE(resource->hash(Location::Local).isEmpty());
    EXPECT_EQ(entry.findChild(docId + "/p/" + resourceA.toUtf8() + ".tombstone"), nullptr);
    // Deleting a tombstone is part of the normal run and doesn't release the entry.
    EXPECT_TRUE(released.empty());
}

TEST_F(LocalTreeBuilderTest, thePreviousHashIsReusedByTheSizeAndTimeRule)
{
    struct Row
    {
        const char *name;
        // Compared with the file's size, which is 10 in every row.
        qint64 previousSize;
        // The modification time kept with the Previous hash; 0 means that none was kept.
        qint64 previousStamp;
        qint64 modified;
        // Set when file times are coarse. An equal time then proves less, so the file must also be
        // clearly older than the last sync.
        bool lowResolution;
        int treeVersion;
        bool reused;
    };
    const qint64 sync = 1'700'000'000'000;
    // With fine times, equal size and time are enough. With coarse times the file must also be
    // more than 5000 ms older than the sync: 6000 passes, 5000 does not. Tree version 3 asks for
    // more than 1,800,000 ms, so 6000 fails there and 1,800,001 passes. Without a stamp only size
    // and age count: 5001 ms passes, 4999 does not.
    const std::vector<Row> rows = {
        {"same size and time", 10, sync, sync, false, 8, true},
        {"size differs", 11, sync, sync, false, 8, false},
        {"time differs", 10, sync, sync + 1, false, 8, false},
        {"coarse times, older than 5 s", 10, sync - 6000, sync - 6000, true, 8, true},
        {"coarse times, at the threshold", 10, sync - 5000, sync - 5000, true, 8, false},
        {"coarse times, old tree, 1800 s", 10, sync - 6000, sync - 6000, true, 3, false},
        {"coarse times, old tree, older", 10, sync - 1'800'001, sync - 1'800'001, true, 3, true},
        {"no stamp, older", 10, 0, sync - 5001, false, 8, true},
        {"no stamp, newer", 10, 0, sync - 4999, false, 8, false},
    };
    for (const auto &row : rows) {
        qzsync::RootNode rowRoot;
        LocalTreeBuilder::Config rowConfig {dir.path() + "/",
                                            rowRoot,
                                            sync,
                                            row.treeVersion,
                                            qzsync::ProtocolFlag::Full,
                                            qzsync::SchemaVersion::hashOfHashesV3,
                                            row.lowResolution,
                                            qzsync::SyncMode::Sync1_5};
        // The rule is asked directly, with no listing read and no file behind the child.
        const LocalTreeBuilder builder(rowConfig);
        qzsync::Node child("a.content");
        child.hash(Location::Previous)
            = NodeHash(synctest::hashOf("p"), row.previousSize, row.previousStamp);
        EXPECT_EQ(builder.canReuseHash(child, row.modified, 10), row.reused) << row.name;
    }
}

TEST_F(LocalTreeBuilderTest, unchangedFilesKeepTheirHashUnlessTheEntryForcesARehash)
{
    const QString content = writeDocumentFile(doc + ".content", "0123456789");
    writeDocumentFile(doc + ".metadata", "{}");
    // A minute before the last sync, so that only the markers can be the reason for a new hash.
    const qint64 modified = previousSyncTime - 60'000;
    setModified(content, modified);
    struct Row
    {
        const char *name;
        Marker marker;
        qzsync::ProtocolFlag flag;
        bool reused;
    };
    // A marker on the entry makes all its files be hashed again. Inactive does so only under the
    // Full protocol flag; under Limited the old hash is still used.
    const std::vector<Row> rows = {
        {"plain", Marker::None, qzsync::ProtocolFlag::Full, true},
        {"force schema upload", Marker::ForceSchemaUpload, qzsync::ProtocolFlag::Full, false},
        {"inactive", Marker::Inactive, qzsync::ProtocolFlag::Full, false},
        {"inactive, limited", Marker::Inactive, qzsync::ProtocolFlag::Limited, true},
        {"ignore previous", Marker::IgnorePreviousHash, qzsync::ProtocolFlag::Full, false},
    };
    // Does not match the contents, so finding it as the Local hash proves that the file was not
    // hashed again.
    const QByteArray stale = synctest::hashOf("not the content");
    for (const auto &row : rows) {
        root = qzsync::RootNode();
        protocolFlag = row.flag;
        auto &entry = root.getOrCreateEntry(entry::Id(QByteArrayView(docId)));
        auto &child = entry.getOrCreateChild(docId + ".content");
        child.hash(Location::Previous) = NodeHash(stale, 10, modified);
        // IgnorePreviousHash goes on the single file, the other markers on the whole entry; a
        // plain row marks nothing.
        if (row.marker == Marker::IgnorePreviousHash)
            child.mark(row.marker);
        else if (row.marker != Marker::None)
            entry.mark(row.marker);
        auto builder = makeBuilder();
        build(*builder);
        // The builder works in the nodes that exist already, so this reference still names the
        // child after the run.
        EXPECT_EQ(child.hash(Location::Local).bytes() == stale, row.reused) << row.name;
    }
}

TEST_F(LocalTreeBuilderTest, vanishedFilesReleaseAndConflictsStop)
{
    writeDocumentFile(doc + ".metadata");
    writeDocumentFile(doc + ".content");
    auto &entry = root.getOrCreateEntry(entry::Id(QByteArrayView(docId)));
    // A file the last sync knew and that is gone before the listing. This is an ordinary deletion:
    // the entry is finalized and the child has no Local hash.
    entry.getOrCreateChild(docId + "/gone.qz").hash(Location::Previous)
        = NodeHash(synctest::hashOf("g"), 1, 1);
    {
        auto builder = makeBuilder();
        build(*builder);
        EXPECT_TRUE(released.empty());
        EXPECT_EQ(finalized.size(), 1u);
        EXPECT_TRUE(entry.findChild(docId + "/gone.qz")->hash(Location::Local).isEmpty());
    }
    {
        // Drops the old nodes, so the reference "entry" from above must not be used from here on.
        root = qzsync::RootNode();
        finalized.clear();
        auto builder = makeBuilder();
        ASSERT_TRUE(builder->populateEntries().has_value());
        builder->process(); // lists the entry
        // Removed after the listing has seen it and before it is hashed. Unlike a file gone before
        // the listing, it can't be told from a change in progress, so the entry is released.
        QFile::remove(dir.filePath(doc + ".content"));
        while (!builder->isDone())
            builder->process();
        ASSERT_EQ(released.size(), 1u);
        EXPECT_EQ(released[0].second, "file missing during processing");
        EXPECT_TRUE(finalized.empty());
        // No hash for the entry, so a half-read state is never taken for the document's.
        EXPECT_TRUE(
            root.findEntry(entry::Id(QByteArrayView(docId)))->hash(Location::Local).isEmpty());
    }
    {
        root = qzsync::RootNode();
        released.clear();
        // The block above removed this file, and the conflict needs it beside its ".remote" copy.
        writeDocumentFile(doc + ".content");
        writeDocumentFile(doc + ".content.remote");
        auto builder = makeBuilder();
        build(*builder);
        // The conflict is told once, with the path of the ".remote" copy and not of the file it
        // belongs to.
        ASSERT_EQ(conflicts.size(), 1u);
        EXPECT_EQ(conflicts[0], entry::file::Path(docId + ".content.remote"));
    }
}

// Three documents are rolled back for three reasons: "notes" is no UUID, docId has a stale
// resources file, and otherId is refused its lock.
TEST_F(LocalTreeBuilderTest, entriesThatCannotBeWorkedOnAreRolledBack)
{
    writeDocumentFile("notes.metadata");
    writeDocumentFile(doc + ".metadata");
    writeDocumentFile(doc + "/p.staleresources", "");
    const QString other = QString::fromLatin1(synctest::otherId);
    writeDocumentFile(other + ".metadata");
    lockAnswer = true;
    auto builder = makeBuilder();
    // Replaces the recording callback, so the list of locks stays empty in this test.
    builder->callback_lock
        = [&](const entry::Id &id) { return id.toByteArray() != synctest::otherId; };
    build(*builder);
    EXPECT_TRUE(root.findEntry(entry::Id("notes"))->isMarked(Marker::Rollback));
    EXPECT_TRUE(root.findEntry(entry::Id(QByteArrayView(docId)))->isMarked(Marker::Rollback));
    EXPECT_TRUE(
        root.findEntry(entry::Id(QByteArrayView(synctest::otherId)))->isMarked(Marker::Rollback));
    EXPECT_TRUE(finalized.empty());
    // Only the stale resources are reported; a bad id and a refused lock are rolled back without a
    // report.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].detail, "Document has stale resources and will be rolled back");
}

TEST_F(LocalTreeBuilderTest, aReleasedEntryStopsHashingAndEndsWithoutAHash)
{
    writeDocumentFile(doc + ".metadata");
    // 655,360 bytes, enough that the file is not finished after two steps and the entry can be
    // released in the middle of it.
    writeDocumentFile(doc + ".pdf", QByteArray(5 * 131072, 'p'));
    auto builder = makeBuilder();
    ASSERT_TRUE(builder->populateEntries().has_value());
    builder->process(); // lists
    builder->process(); // .metadata, hashed in one step
    builder->process(); // .pdf, first chunk
    builder->process(); // .pdf, second chunk
    auto &entry = *root.findEntry(entry::Id(QByteArrayView(docId)));
    // Marked first, then hashing is stopped, so the next step finds the entry already given up and
    // ends it without finalizing.
    entry.mark(Marker::Rollback);
    builder->stopHashing();
    builder->process();
    EXPECT_TRUE(builder->isDone());
    EXPECT_TRUE(finalized.empty());
    EXPECT_TRUE(entry.hash(Location::Local).isEmpty());
    // The chunks read so far leave nothing behind; a hash of part of a file would look like a
    // changed file.
    EXPECT_TRUE(entry.findChild(docId + ".pdf")->hash(Location::Local).isEmpty());
}

TEST_F(LocalTreeBuilderTest, aFileThatCannotBeReadReleasesItsEntry)
{
    writeDocumentFile(doc + ".metadata");
    // The fault holds for the metadata file's reads only. The file is still listed, so the failure
    // comes while it is hashed.
    fileSystem.setFileFaults(fstest::FileFaults {.readFails = true}, ".metadata");
    auto builder = makeBuilder();
    build(*builder);
    ASSERT_EQ(released.size(), 1u);
    // A different reason from that for a file that vanished, though both release the entry.
    EXPECT_EQ(released[0].second, "hashing failed");
    EXPECT_TRUE(finalized.empty());
}

// A document the cloud holds as the last sync left it, whose files show no change, needs no
// lock; anything that may be a change, or that the caller keeps for the locked way, takes it.
TEST_F(LocalTreeBuilderTest, onlyADocumentUnchangedSinceItsLastSyncSkipsItsLock)
{
    // Old enough that the unchanged files count as unchanged, so each row's change alone decides
    // about the lock.
    const qint64 modified = previousSyncTime - 60'000;
    const entry::Id id {QByteArrayView(docId)};
    struct Row
    {
        const char *name;
        std::function<void(qzsync::EntryNode &)> change;
        bool locked;
    };
    // Makes a row's change: adds a synced page, then writes one more file if a name is given. The
    // name is captured by value because the returned function runs long after this call.
    const auto withPage = [this, modified](const QString &beside) {
        return [this, modified, beside](qzsync::EntryNode &entry) {
            syncedPage(entry, modified);
            if (!beside.isEmpty())
                writeDocumentFile(beside);
        };
    };
    const std::vector<Row> rows = {
        {"unchanged", [](auto &) {}, false},
        {"the caller keeps it locked", [this](auto &) { unlockedAllowed = false; }, true},
        {"a file's time changed",
         [this, modified](auto &) { setModified(dir.filePath(doc + ".content"), modified + 1); },
         true},
        {"a new file", [this](auto &) { writeDocumentFile(doc + ".pagedata"); }, true},
        {"a file the cloud has",
         [modified](qzsync::EntryNode &entry) {
             // Known from the last sync but not on disk, so it counts as deleted here.
             entry.getOrCreateChild(docId + ".pdf").hash(Location::Previous)
                 = NodeHash(synctest::hashOf("pdf"), 1, modified);
         },
         true},
        {"the cloud holds another state",
         [](qzsync::EntryNode &entry) {
             // Previous and Server now differ, so something changed in the cloud although the
             // files did not.
             entry.hash(Location::Server) = NodeHash(synctest::hashOf("other"), 0, 0);
         },
         true},
        {"marked", [](qzsync::EntryNode &entry) { entry.mark(Marker::ForceSchemaUpload); }, true},
        {"an unresolved conflict", [this](auto &) { writeDocumentFile(doc + ".content.remote"); },
         true},
        // The document's folder is read once for all it tells: a page the last sync left, and
        // a file written beside it.
        {"a page unchanged", withPage({}), false},
        {"a new page", withPage(doc + "/new.qz"), true},
        {"a page gone",
         [&](qzsync::EntryNode &entry) {
             // The page joins the tree first and its file is removed afterwards; the other way
             // round there would be nothing to miss.
             syncedPage(entry, modified);
             QFile::remove(dir.filePath(doc + "/p.qz"));
         },
         true},
        {"an unresolved conflict of a page", withPage(doc + "/p.qz.remote"), true},
        {"a resource of a page", withPage(doc + "/p/0b5c3a1e-9d7f-4e2a-8c6b-1f3e5d7a9c0b.png"),
         true},
        {"a failed last sync", [this](auto &) { writeDocumentFile(doc + ".failure"); }, true},
        {"archived in the cloud", [this](auto &) { writeDocumentFile(doc + ".cloudarchive"); },
         true},
    };
    for (const auto &row : rows) {
        root = qzsync::RootNode();
        locked.clear();
        // One row sets this to false, which would otherwise keep the rows after it locked.
        unlockedAllowed = true;
        // Takes away what earlier rows wrote. The metadata and content files are not in the list
        // because syncedDocument() writes them again with the right size and time.
        for (const char *suffix : {".pagedata", ".content.remote", ".failure", ".cloudarchive"})
            QFile::remove(dir.filePath(doc + suffix));
        QDir(dir.filePath(doc)).removeRecursively();
        auto &entry = syncedDocument(id, modified);
        // Runs on a document that is fully in step, and before the builder lists the folder, so
        // the change is part of what it sees.
        row.change(entry);
        auto builder = makeBuilder();
        // As the engine asks: not for a document with a marker of its own.
        builder->callback_mayCheckUnlocked
            = [this, raw = builder.get()](const qzsync::EntryNode &) {
                  return unlockedAllowed && !raw->wasListed(doc + ".failure")
                      && !raw->wasListed(doc + ".cloudarchive");
              };
        build(*builder);
        EXPECT_EQ(!locked.empty(), row.locked) << row.name;
        if (!row.locked) {
            EXPECT_EQ(entry.hash(Location::Local), entry.hash(Location::Previous)) << row.name;
            // The hash made from the suffix, not one of the file's bytes: the content was taken
            // over from Previous without being read.
            EXPECT_EQ(entry.findChild(docId + ".content")->hash(Location::Local).bytes(),
                      synctest::hashOf(".content"))
                << row.name;
            EXPECT_FALSE(root.hash(Location::Local).isEmpty()) << row.name;
        }
    }
}

// A document that an earlier batch of the same sync found unchanged is taken at its Previous
// hash without a look at its files, unless the cloud or a marker says something changed; one
// found unchanged by its files is told to the caller, which keeps it for the batches after.
TEST_F(LocalTreeBuilderTest, aDocumentFoundUnchangedInThisSyncIsTakenWithoutItsFiles)
{
    const qint64 modified = previousSyncTime - 60'000;
    const entry::Id id {QByteArrayView(docId)};
    struct Row
    {
        const char *name;
        // Whether an earlier batch is said to have found the document unchanged.
        bool foundBefore;
        std::function<void(qzsync::EntryNode &)> change;
        bool locked;
        // Whether this run tells the caller so. One already found before is not told a second
        // time.
        bool toldUnchanged;
    };
    // Changes only the file's time. That is enough to need the lock when the files are looked at,
    // and goes unseen when they are not.
    const auto editedOnDisk = [this, modified](qzsync::EntryNode &) {
        setModified(dir.filePath(doc + ".content"), modified + 1);
    };
    const std::vector<Row> rows = {
        {"found before", true, [](auto &) {}, false, false},
        // What the sync was told of changes it learns from requests, not from the files.
        {"found before, its file's time changed since", true, editedOnDisk, false, false},
        {"not found before", false, [](auto &) {}, false, true},
        {"not found before, its file's time changed", false, editedOnDisk, true, false},
        {"found before, the cloud holds another state since", true,
         [](qzsync::EntryNode &entry) {
             entry.hash(Location::Server) = NodeHash(synctest::hashOf("other"), 0, 0);
         },
         true, false},
        {"found before, marked since", true,
         [](qzsync::EntryNode &entry) { entry.mark(Marker::ForceSchemaUpload); }, true, false},
        {"found before at another hash", true,
         [](qzsync::EntryNode &entry) {
             // Both hashes move together, so the cloud still agrees with the last sync. Only the
             // hash noted by the earlier batch no longer fits.
             entry.hash(Location::Previous) = NodeHash(synctest::hashOf("older"), 0, 0);
             entry.hash(Location::Server) = entry.hash(Location::Previous);
         },
         true, false},
    };
    for (const auto &row : rows) {
        root = qzsync::RootNode();
        locked.clear();
        auto &entry = syncedDocument(id, modified);
        // Taken before the row's change, as an earlier batch would have noted it.
        const QByteArray foundAt = entry.hash(Location::Previous).toByteArray();
        row.change(entry);
        std::vector<QByteArray> told;
        auto builder = makeBuilder();
        builder->callback_mayCheckUnlocked = [](const qzsync::EntryNode &) { return true; };
        builder->callback_takenUnchanged = [&told](const qzsync::EntryNode &node) {
            told.push_back(node.hash(Location::Previous).toByteArray());
        };
        builder->callback_unchangedInThisSync
            = [&row, &foundAt](const qzsync::EntryNode &node) -> const qzsync::NodeHash * {
            // Null means not known as unchanged, and the document then goes by its files. In the
            // row with another hash, Previous is no longer foundAt, so the answer is null although
            // the document was found before.
            return row.foundBefore && node.hash(Location::Previous).bytes() == foundAt
                ? &node.hash(Location::Previous)
                : nullptr;
        };
        build(*builder);
        EXPECT_EQ(!locked.empty(), row.locked) << row.name;
        // Exactly one call, with the Previous hash, and only where the files themselves showed no
        // change.
        EXPECT_EQ(told,
                  row.toldUnchanged ? std::vector<QByteArray> {foundAt}
                                    : std::vector<QByteArray> {})
            << row.name;
        if (!row.locked) {
            // The entry and its files get their Local hashes from Previous in both unlocked ways,
            // whether or not the files were looked at.
            EXPECT_EQ(entry.hash(Location::Local), entry.hash(Location::Previous)) << row.name;
            EXPECT_EQ(entry.findChild(docId + ".content")->hash(Location::Local).bytes(),
                      synctest::hashOf(".content"))
                << row.name;
        }
    }
}

// Once the batch holds every lock it may, a document that needs one is left for a later batch
// before its folder is looked at (its stale resources are reported when its turn comes), and
// the refusal is still asked for, which is what starts that batch; a document that needs no
// lock is taken as before.
TEST_F(LocalTreeBuilderTest, withEveryLockTakenADocumentNeedingOneIsLeftUnread)
{
    const qint64 modified = previousSyncTime - 60'000;
    // This document has no Previous or Server hash, so it is new and can't go without a lock.
    writeDocumentFile(doc + ".metadata");
    writeDocumentFile(doc + "/p.staleresources", "");
    // The second document is in step with the cloud and is the one that needs no lock.
    auto &synced = syncedDocument(entry::Id(QByteArrayView(synctest::otherId)), modified);
    lockAnswer = false;
    auto builder = makeBuilder();
    builder->callback_mayCheckUnlocked = [](const qzsync::EntryNode &) { return true; };
    // Full from the start, as if earlier documents had taken every lock.
    builder->callback_locksFull = [] { return true; };
    build(*builder);
    // The lock is asked for once for the document that needs it, even though the answer is known
    // to be no, and not at all for the other.
    EXPECT_EQ(locked, std::vector<entry::Id> {entry::Id(QByteArrayView(docId))});
    EXPECT_TRUE(root.findEntry(entry::Id(QByteArrayView(docId)))->isMarked(Marker::Rollback));
    // The same stale resources file brings a report in entriesThatCannotBeWorkedOnAreRolledBack,
    // so an empty list shows that the folder was not looked at.
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(synced.isMarked(Marker::Rollback));
    EXPECT_EQ(synced.hash(Location::Local), synced.hash(Location::Previous));
}

} // namespace
