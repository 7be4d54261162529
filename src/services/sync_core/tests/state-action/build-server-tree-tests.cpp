/*
 * Checks how BuildServerTreeAction fills in the server side of the state tree and when it has to
 * download schemas for that. A test prepares hashes in the context's tree, starts the step, and
 * then either answers the queued download jobs by hand or has put the cloud's sides into the run
 * content beforehand, so that no job is needed. Results are read from two signal spies and from
 * the tree itself. Where the outcome comes through the event loop, events must be processed before
 * the spies are read. The last two tests build one tree with leftover nodes and one without, and
 * compare them.
 */
#include "hash-helper.h"
#include "job/download-schema-job.h"
#include "reply-support.h"
#include "run-content.h"
#include "schema-helpers.h"
#include "state-action/build-server-tree-action.h"
#include "state-action/network-step-fixture.h"
#include "sync-test-support.h"
#include "sync_core/checksum-helpers.h"
#include "tree-compare.h"

#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace qzsync;
using synctest::digest;

// The number is padded to twelve digits, so serverDoc(0) ends in 000000000700 and serverDoc(10) in
// 000000000710. Ids therefore sort as their numbers do, which the rows about documents before,
// between and after rely on.
entry::Id serverDoc(int n)
{
    return entry::Id(fmt::format("00000000-0000-4000-8000-{:012}", n + 700));
}

// Owns the step under test and a spy for each of its two outcomes. The tree, the run content, the
// report and the worker that holds queued jobs come from the base fixture and are shared by every
// step made within a test.
class BuildServerTreeTest : public synctest::NetworkStepFixture
{
protected:
    void TearDown() override
    {
        // The step was built from the base fixture's arguments and network, so it goes before the
        // base takes its own parts down.
        m_step.reset();
        synctest::NetworkStepFixture::TearDown();
    }

    // Replaces the step and both spies, so a reference from an earlier call dangles and the signal
    // counts start again at zero. The spies are connected before the caller can run execute(), so
    // a result signalled from within that call is counted too.
    BuildServerTreeAction &step(bool minimal = false)
    {
        m_step = std::make_unique<BuildServerTreeAction>(stepArgs(), network(),
                                                         JobContext {"s", 1, 0}, minimal);
        m_succeeded = std::make_unique<QSignalSpy>(m_step.get(), &StateAction::actionSucceeded);
        m_failed = std::make_unique<QSignalSpy>(m_step.get(), &StateAction::syncFailed);
        return *m_step;
    }

    // A snapshot of the worker's pending tasks, to be taken again after an answer that may queue
    // more. A task of another type becomes a null pointer but still counts, so a size check also
    // notices unexpected tasks.
    std::vector<std::shared_ptr<DownloadSchemaJob>> queuedJobs()
    {
        std::vector<std::shared_ptr<DownloadSchemaJob>> jobs;
        for (const auto &task : m_worker->pendingTasks())
            jobs.push_back(std::dynamic_pointer_cast<DownloadSchemaJob>(task));
        return jobs;
    }

    // Hands the job a finished reply directly, with no request sent. The checksum header is made
    // from the same bytes as the body, so the two agree and a refusal can come only from what the
    // schema says.
    void answer(DownloadSchemaJob &job, const QByteArray &schema)
    {
        const http::ReplyHeaders headers {
            {http::Header::xGoogHash, "crc32c=" + generateXGoogHash(schema)}};
        job.onRequestFinished(synctest::makeReply(200, headers, schema));
    }

    std::unique_ptr<BuildServerTreeAction> m_step;
    std::unique_ptr<QSignalSpy> m_succeeded;
    std::unique_ptr<QSignalSpy> m_failed;
};

// The root gets no server hash here, as with an account that holds nothing yet. The step succeeds
// within execute(), without the event loop, after resetting the generation from 5 to 0 and
// emptying the previous hashes. With no previous state left, the documents count as new.
TEST_F(BuildServerTreeTest, NewAccountUploadsEverything)
{
    RootNode &root = m_context.m_tree.root;
    m_context.m_tree.metadata.generation = 5;
    root.hash(Location::Previous) = NodeHash(digest('p'), 1, 1, SchemaVersion::hashOfHashesV3);
    root.getOrCreateEntry(serverDoc(0)).hash(Location::Previous) = NodeHash(digest('e'), 1, 1);
    step().execute();
    EXPECT_EQ(m_succeeded->size(), 1);
    EXPECT_EQ(m_context.m_tree.metadata.generation, 0);
    EXPECT_TRUE(root.entries()[0]->hash(Location::Previous).isEmpty());
    EXPECT_FALSE(root.entries()[0]->hash(Location::Previous).version());
    EXPECT_TRUE(queuedJobs().empty());
}

// Only the digest decides that the root is unchanged: both sides carry 'r', while their sizes
// differ and the server's hash has no version. The step then copies the previous hashes to the
// server side, and the root's version with them.
TEST_F(BuildServerTreeTest, UnchangedRootAsksNothing)
{
    RootNode &root = m_context.m_tree.root;
    const NodeHash previous(digest('r'), 1, 1, SchemaVersion::hashOfHashesV3);
    root.hash(Location::Previous) = previous;
    root.hash(Location::Server) = NodeHash(digest('r'), 0, 0);
    EntryNode &entry = root.getOrCreateEntry(serverDoc(0));
    entry.hash(Location::Previous) = NodeHash(digest('e'), 1, 1, SchemaVersion::hashOfHashesV3);
    step().execute();
    EXPECT_EQ(m_succeeded->size(), 1);
    EXPECT_TRUE(queuedJobs().empty());
    EXPECT_EQ(entry.hash(Location::Server).bytes(), digest('e'));
    EXPECT_EQ(root.hash(Location::Server).version(), SchemaVersion::hashOfHashesV3);
}

// A downloaded root schema gives the root's server hash its version, so the end of the step
// does not take the library for an old one and wipe every previous hash.
TEST_F(BuildServerTreeTest, DownloadedRootSchemaKeepsThePreviousTree)
{
    for (const SchemaVersion version :
         {SchemaVersion::hashOfHashesV3, SchemaVersion::hashOfSchemaV4}) {
        // Each version starts from a new tree, so hashes wiped or filled in during the first round
        // cannot decide the second. The node references are taken again for the same reason: the
        // old entries are gone.
        m_context.m_tree = StateTree();
        RootNode &root = m_context.m_tree.root;
        EntryNode &entry = root.getOrCreateEntry(serverDoc(0));
        Node &file = entry.getOrCreateChild(serverDoc(0).data() + "/p.qz");
        file.hash(Location::Previous) = NodeHash(digest('f'), 3, 1, SchemaVersion::hashOfHashesV3);
        entry.hash(Location::Previous)
            = computeParentHash(entry, Location::Previous, SchemaVersion::hashOfHashesV3);
        entry.hash(Location::Previous).setVersion(SchemaVersion::hashOfHashesV3);
        // Set just long enough for createSchema to write it into the listing; it is cleared again
        // before the step runs. The listing thus names the hash the document had before, and a
        // single job, the root's, is enough to finish.
        entry.hash(Location::Server) = entry.hash(Location::Previous);
        const QByteArray schema = createSchema(root, Location::Server, version);
        // The hash of the very bytes that will be the answer, given without a version: that has to
        // come from the downloaded schema.
        root.hash(Location::Server) = NodeHash(hashData(schema).toByteArray(), 0, 0);
        // Differs from the server's hash, otherwise the root would pass for unchanged and nothing
        // would be downloaded.
        root.hash(Location::Previous) = NodeHash(digest('o'), 0, 0, SchemaVersion::hashOfHashesV3);
        entry.hash(Location::Server) = NodeHash();

        step().execute();
        auto jobs = queuedJobs();
        ASSERT_EQ(jobs.size(), 1u);
        answer(*jobs[0], schema);
        QCoreApplication::processEvents();
        ASSERT_EQ(m_failed->size(), 0) << fmt::format("{}", version);
        ASSERT_EQ(m_succeeded->size(), 1);
        EXPECT_TRUE(root.hash(Location::Server).version().has_value())
            << fmt::format("{}", version);
        EXPECT_EQ(file.hash(Location::Previous).bytes(), digest('f')) << fmt::format("{}", version);
    }
}

// A path from the cloud that would leave its document never becomes a node: the document is
// rolled back and the refusal reported.
TEST_F(BuildServerTreeTest, CloudPathsThatLeaveTheirDocumentAreRefused)
{
    // Each row its own document, so the report's rate limit sees new keys.
    const struct
    {
        const char *name;
        int doc;
        // A prefix check alone would not do: the first path begins with its own document's id,
        // ending in 710, and climbs out afterwards. The last is a well-formed path, but it lies
        // under the document ending in 717 while the one ending in 716 lists it.
        QByteArray path;
    } rows[] = {
        {"parent", 10, serverDoc(10).data() + "/../../etc"},
        {"absolute", 12, "/etc/passwd"},
        {"backslash", 14, serverDoc(14).data() + "\\x.qz"},
        {"other entry", 16, serverDoc(17).data() + "/p.qz"},
    };
    for (const auto &row : rows) {
        const entry::Id doc = serverDoc(row.doc);
        m_context.m_tree = StateTree();
        // The end of the loop reads messages()[0] as this row's report, so nothing from an earlier
        // row may stand before it.
        m_report.sendReports({});
        // The schemas are made from the inside out, on nodes outside the context's tree: first the
        // document's, then a listing that holds that schema's hash, then the root hash over the
        // listing. Another order would leave a hash that does not match the bytes answered.
        EntryNode source(doc);
        source.getOrCreateChild(row.path).hash(Location::Server) = NodeHash(digest('x'), 1, 1);
        const QByteArray entrySchema
            = createSchema(source, Location::Server, SchemaVersion::hashOfHashesV3);

        RootNode listing;
        listing.getOrCreateEntry(doc).hash(Location::Server)
            = NodeHash(hashData(entrySchema).toByteArray(), 1, 1);
        const QByteArray rootSchema
            = createSchema(listing, Location::Server, SchemaVersion::hashOfHashesV3);
        RootNode &root = m_context.m_tree.root;
        root.hash(Location::Server) = NodeHash(hashData(rootSchema).toByteArray(), 0, 0);

        step().execute();
        auto rootJobs = queuedJobs();
        ASSERT_EQ(rootJobs.size(), 1u) << row.name;
        answer(*rootJobs[0], rootSchema);
        // The document's job exists only once the root's answer has been read, so the queue is
        // looked at again.
        auto entryJobs = queuedJobs();
        ASSERT_EQ(entryJobs.size(), 1u) << row.name;
        answer(*entryJobs[0], entrySchema);
        QCoreApplication::processEvents();

        const EntryNode *entry = root.findEntry(doc);
        ASSERT_NE(entry, nullptr) << row.name;
        EXPECT_TRUE(entry->isMarked(Marker::Rollback)) << row.name;
        EXPECT_EQ(entry->findChild(row.path), nullptr) << row.name;
        ASSERT_FALSE(m_report.messages().empty()) << row.name;
        EXPECT_EQ(m_report.messages()[0].type, SyncReport::Type(SyncReport::ErrorType::SchemaError))
            << row.name;
    }
}

// No previous root hash is set, so the schema has to be asked for. A 404 for it ends the whole
// step: one syncFailed signal, whose first argument is the status CommunicationError.
TEST_F(BuildServerTreeTest, RootSchemaFailures)
{
    RootNode &root = m_context.m_tree.root;
    root.hash(Location::Server) = NodeHash(digest('r'), 0, 0);
    step().execute();
    auto jobs = queuedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    jobs[0]->onRequestFinished(synctest::makeReply(404, {}, "missing"));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_failed->size(), 1);
    EXPECT_EQ(m_failed->at(0).at(0).value<Status>(), Status::CommunicationError);
}

// The hash of empty content is known beforehand, so there is nothing to download. Unlike a root
// with no server hash at all, this one reports its success later, from the event loop, and the
// previous root hash is emptied as well.
TEST_F(BuildServerTreeTest, EmptyContentRootIsNeverAskedFor)
{
    RootNode &root = m_context.m_tree.root;
    root.hash(Location::Server) = NodeHash(BuildServerTreeAction::emptyContentHash(), 0, 0);
    root.hash(Location::Previous) = NodeHash(digest('p'), 0, 0, SchemaVersion::hashOfHashesV3);
    step().execute();
    EXPECT_TRUE(queuedJobs().empty());
    EXPECT_EQ(m_succeeded->size(), 0) << "the result comes from the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(m_succeeded->size(), 1);
    EXPECT_TRUE(root.hash(Location::Previous).isEmpty());
}

// The documents still to come in a download are left out of each batch's saved tree and
// listed by the cloud's root again in the next: the nodes the earlier batch left serve as
// new ones, whatever that batch made of them, and the tree the step builds is the one it
// builds from new nodes.
TEST_F(BuildServerTreeTest, SpareNodesBuildTheTreeThatNewOnesBuild)
{
    const SchemaVersion v3 = SchemaVersion::hashOfHashesV3;
    const auto file = [](int doc, const char *name) { return serverDoc(doc).data() + '/' + name; };
    // The cloud's side: documents 1, 3 and 5 (the first synced before), with two files each.
    RunContent::ServerSide rootSide {NodeHash(digest('r'), 0, 0, v3), 7, {}};
    std::vector<std::pair<QByteArray, RunContent::ServerSide>> entrySides;
    // Of its own for each document: a document's hash is made of its files' hashes alone.
    const auto fileHash = [v3](int doc, const char *name) {
        // Documents 1, 3 and 5 get the digests b and d, d and f, f and h. Neighbours share one,
        // but no two documents have the same pair, so their own hashes differ.
        return NodeHash(digest(char(name[0] + doc)), 30, 0, v3);
    };
    for (const int doc : {1, 3, 5}) {
        EntryNode named(serverDoc(doc));
        for (const char *name : {"a.qz", "c.qz"})
            named.getOrCreateChild(file(doc, name)).hash(Location::Server) = fileHash(doc, name);
        NodeHash hash = computeParentHash(named, Location::Server, v3);
        hash.setVersion(v3);
        rootSide.children.push_back({serverDoc(doc).data(), hash, doc, quint64(2)});
        RunContent::ServerSide side {hash, doc + 1, {}};
        for (const char *name : {"a.qz", "c.qz"})
            side.children.push_back({file(doc, name), fileHash(doc, name), 3, std::nullopt});
        // The key is read from the local hash, not from the side, which is moved away in the same
        // call.
        entrySides.emplace_back(hash.toHex(), std::move(side));
    }
    // A node as a batch may leave it: every slot, marker and flag taken.
    const auto used = [](Node &node, char fill) {
        for (const Location location :
             {Location::Previous, Location::Local, Location::Server, Location::Final})
            node.hash(location) = NodeHash(digest(fill), 9, 9, SchemaVersion::hashOfSchemaV4);
        node.mark(Marker::Rollback | Marker::Rehash | Marker::ForceSync | Marker::ForDownload);
        node.setStored(markerBits(Marker::ForceSync));
        node.setHints(99);
    };
    // The numbers 41, 12 and 11 occur nowhere in the cloud's sides, so one that outlives the build
    // cannot pass for a value the step has set.
    const auto spare = [&](int doc, std::vector<const char *> names) {
        auto entry = std::make_unique<EntryNode>(serverDoc(doc));
        used(*entry, 'u');
        entry->setSchemaChildCount(41);
        entry->setServerGeneration(12);
        entry->storeSyncedGeneration(11);
        for (const char *name : names)
            used(entry->getOrCreateChild(file(doc, name)), 'v');
        return entry;
    };
    const struct
    {
        const char *name;
        // A function, because build() takes the nodes over: each row makes its own just before
        // they are used up.
        std::function<RootNode::Entries()> spares;
    } rows[] = {
        {"none", [] { return RootNode::Entries(); }},
        {"the same documents and files",
         [&] {
             RootNode::Entries entries;
             entries.push_back(spare(3, {"a.qz", "c.qz"}));
             entries.push_back(spare(5, {"a.qz", "c.qz"}));
             return entries;
         }},
        {"files the cloud no longer lists, and fewer than it lists",
         [&] {
             // Of document 3's files only c.qz is still listed. The others sort before, between
             // and after the cloud's a.qz and c.qz, and a.qz has to be made new. Document 5 brings
             // a node without files.
             RootNode::Entries entries;
             entries.push_back(spare(3, {"0.qz", "b.qz", "c.qz", "d.qz"}));
             entries.push_back(spare(5, {}));
             return entries;
         }},
        {"documents the cloud no longer lists, before, between and after",
         [&] {
             // Only document 3 matches, and with one file of two. Document 5 has no spare and
             // needs a new node, while 0, 2, 4 and 9 must not turn up in the tree.
             RootNode::Entries entries;
             entries.push_back(spare(0, {"a.qz"}));
             entries.push_back(spare(2, {"a.qz"}));
             entries.push_back(spare(3, {"a.qz"}));
             entries.push_back(spare(4, {"c.qz"}));
             entries.push_back(spare(9, {"a.qz"}));
             return entries;
         }},
    };
    // Every side is in the run content before the step starts, so it runs to its end without a
    // job. The finished tree is moved out of the context, and the next call assigns a new one
    // before using it.
    const auto build = [&](RootNode::Entries spares) {
        m_context.m_tree = StateTree();
        m_context.content = std::make_shared<RunContent>();
        m_context.content->keepServerSide(rootSide.hash.toHex(), rootSide);
        for (const auto &[name, side] : entrySides)
            m_context.content->keepServerSide(name, side);
        m_context.spares = std::move(spares);
        RootNode &root = m_context.m_tree.root;
        root.hash(Location::Previous) = NodeHash(digest('o'), 0, 0, v3);
        root.hash(Location::Server) = rootSide.hash;
        // Document 1 is the one synced before: its previous hash is the one the listing gives,
        // children[0] being the first document added above.
        EntryNode &synced = root.getOrCreateEntry(serverDoc(1));
        synced.hash(Location::Previous) = rootSide.children[0].hash;
        synced.setStored(0);
        for (const char *name : {"a.qz", "c.qz"}) {
            Node &child = synced.getOrCreateChild(file(1, name));
            child.hash(Location::Previous) = fileHash(1, name);
            child.setStored(0);
        }
        step().execute();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_succeeded->size(), 1);
        EXPECT_TRUE(queuedJobs().empty());
        return std::move(m_context.m_tree);
    };
    const StateTree fresh = build({});
    // Makes sure the comparisons below are not between two trees that are both empty.
    ASSERT_EQ(fresh.root.entries().size(), 3u);
    for (const auto &row : rows) {
        const StateTree reused = build(row.spares());
        EXPECT_EQ(synctest::treeDifference(reused, fresh), "") << row.name;
    }
}

TEST_F(BuildServerTreeTest, DocumentsStillToComeTakenAsBuiltEndAsBuiltAnew)
{
    const SchemaVersion v3 = SchemaVersion::hashOfHashesV3;
    const auto file = [](int doc, const char *name) { return serverDoc(doc).data() + '/' + name; };
    // A document's side as the cloud gives it, its files' hashes made of the fill given.
    const auto documentSide = [&](int doc, char fill) {
        RunContent::ServerSide side {{}, doc + 1, {}};
        EntryNode named(serverDoc(doc));
        for (const char *name : {"a.qz", "c.qz"}) {
            // The sum can exceed a signed char, 'a' + 'a' being 194, and the cast keeps its low
            // eight bits. Only difference matters: fill 'a' gives 194 and 196, 'b' 195 and 197,
            // 'x' 217 and 219.
            const NodeHash hash(digest(char(fill + name[0])), 30, 0, v3);
            named.getOrCreateChild(file(doc, name)).hash(Location::Server) = hash;
            side.children.push_back({file(doc, name), hash, 3, std::nullopt});
        }
        side.hash = computeParentHash(named, Location::Server, v3);
        side.hash.setVersion(v3);
        return side;
    };
    // The cloud's root: the documents at the fills given, none where the fill is 0.
    const auto rootSide = [&](char fill, char fillOf3, char fillOf5) {
        // The root's hash comes from its fill alone, not from its children. Two listings in the
        // same run content therefore need different fills: 'f' for the first batch, 's' for the
        // second.
        RunContent::ServerSide root {NodeHash(digest(fill), 0, 0, v3), 7, {}};
        for (const auto &[doc, documentFill] : {std::pair(3, fillOf3), std::pair(5, fillOf5)}) {
            if (documentFill == 0)
                continue;
            const RunContent::ServerSide side = documentSide(doc, documentFill);
            root.children.push_back({serverDoc(doc).data(), side.hash, doc, quint64(2)});
            // Once, as a sync keeps each: a side kept again may differ.
            if (!m_context.content->serverSide(side.hash.toHex()))
                m_context.content->keepServerSide(side.hash.toHex(), side);
        }
        m_context.content->keepServerSide(root.hash.toHex(), root);
        return root;
    };
    // Leaves the run content alone, unlike the build of the test above, so the sides kept for the
    // first batch are still there for the second. The root's sides must have been kept before the
    // call.
    const auto build = [&](const RunContent::ServerSide &root, RootNode::Entries spares) {
        m_context.m_tree = StateTree();
        m_context.spares = std::move(spares);
        m_context.m_tree.root.hash(Location::Previous) = NodeHash(digest('o'), 0, 0, v3);
        m_context.m_tree.root.hash(Location::Server) = root.hash;
        step().execute();
        QCoreApplication::processEvents();
        EXPECT_EQ(m_succeeded->size(), 1);
        EXPECT_TRUE(queuedJobs().empty());
        return std::move(m_context.m_tree);
    };
    // What a batch that locked none of them leaves: the check's deferral, undone by the save.
    const auto leftForLater = [](StateTree tree) {
        for (const auto &entry : tree.root.entries()) {
            for (const auto &child : entry->children()) {
                child->hash(Location::Final) = child->hash(Location::Server);
                child->clearMarkers();
                child->hash(Location::Final) = child->hash(Location::Previous);
            }
            entry->setMarkers(Marker::Rollback | Marker::Rehash);
            entry->hash(Location::Final) = entry->hash(Location::Previous);
        }
        // The nodes that the read-back form leaves out of the tree end up here; the tree itself is
        // dropped.
        RootNode::Entries spares;
        turnIntoReadBackForm(tree, &spares);
        return spares;
    };
    const auto of = [](RootNode::Entries &spares, int doc) -> EntryNode & {
        for (const auto &spare : spares) {
            if (spare->id() == serverDoc(doc))
                return *spare;
        }
        // There is no node to return a reference to, so a missing spare ends the test with an
        // exception.
        throw std::logic_error("no spare");
    };
    const struct
    {
        const char *name;
        // The root the second batch reads, given the cloud's sides.
        std::function<RunContent::ServerSide()> second;
        std::function<void(RootNode::Entries &)> change;
        // Speaks of document 3 alone. That is why the row that removes document 5 from the cloud
        // still expects true.
        bool takenAsBuilt;
    } rows[] = {
        {"as the batch left them", [&] { return rootSide('s', 'a', 'b'); },
         [](RootNode::Entries &) {}, true},
        {"one made here meanwhile", [&] { return rootSide('s', 'a', 'b'); },
         [&](RootNode::Entries &spares) {
             of(spares, 3).hash(Location::Local) = NodeHash(digest('l'), 5, 5, v3);
         },
         false},
        {"a file of one marked", [&] { return rootSide('s', 'a', 'b'); },
         [&](RootNode::Entries &spares) {
             of(spares, 3).children().back()->mark(Marker::ForDownload, false);
         },
         false},
        {"one archived", [&] { return rootSide('s', 'a', 'b'); },
         [&](RootNode::Entries &spares) { of(spares, 3).mark(Marker::Archived, false); }, false},
        {"one changed in the cloud", [&] { return rootSide('s', 'x', 'b'); },
         [](RootNode::Entries &) {}, false},
        {"one removed in the cloud", [&] { return rootSide('s', 'a', 0); },
         [](RootNode::Entries &) {}, true},
        {"a side forgotten since",
         [&] {
             // Read again since: the root gives it back.
             m_context.content->forgetSchema(documentSide(5, 'b').hash.toHex());
             // Only document 5's side was forgotten, and an equal one is kept again here, yet
             // document 3 is not expected to be taken as built either.
             return rootSide('s', 'a', 'b');
         },
         [](RootNode::Entries &) {}, false},
    };
    for (const auto &row : rows) {
        // New for each row, since the rows reuse the fill 's' for roots with different children:
        // one has document 3 at 'x', another lacks document 5. Sides from an earlier row would
        // answer under the same hash.
        m_context.content = std::make_shared<RunContent>();
        RootNode::Entries spares = leftForLater(build(rootSide('f', 'a', 'b'), {}));
        row.change(spares);
        const RunContent::ServerSide second = row.second();
        // Noted before the spares are moved away. It is compared as an address later and never
        // read through, as the list may be gone by then.
        const auto *filesOf3 = of(spares, 3).children().data();
        StateTree kept = build(second, std::move(spares));
        // One taken as built waits beside the tree; put back, the tree is the one built anew.
        EXPECT_EQ(kept.root.waiting().find(serverDoc(3).toByteArrayView()) != nullptr,
                  row.takenAsBuilt)
            << row.name;
        // Must come before the comparison and the lookup of document 3, which would otherwise miss
        // the documents that wait outside the entries.
        kept.root.restoreWaiting();
        const StateTree fresh = build(second, {});
        EXPECT_EQ(synctest::treeDifference(kept, fresh), "") << row.name;
        // Its file nodes in the list they were in, not moved to a new one.
        const EntryNode *three = kept.root.findEntry(serverDoc(3));
        ASSERT_NE(three, nullptr) << row.name;
        EXPECT_EQ(three->children().data() == filesOf3, row.takenAsBuilt) << row.name;
    }
}

} // namespace
