/*
 * Runs RootNode::hasChangesToSync over a table of prepared roots. For each row it builds a root
 * with one hashed entry, lets the row change hashes or marks, and compares the answer with the
 * expected one. Rows that name a log line also check that the qz.synchronizer category received
 * it.
 */
#include "hash-helper.h"
#include "sync-test-support.h"
#include "sync_core/root-node.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

namespace {

using namespace qzsync;

TEST(SyncRootNode, HasChangesToSync)
{
    const auto makeRoot = [] {
        RootNode root;
        EntryNode &entry = root.getOrCreateEntry(entry::Id("00000000-0000-4000-8000-0000000000aa"));
        entry.hash(Location::Final) = NodeHash(synctest::digest('e'), 5, 1);
        return root;
    };
    struct Row
    {
        const char *name;
        std::function<void(RootNode &)> setUp;
        bool expected;
        // Left empty, the log goes unchecked for that row; it does not claim that nothing was
        // logged.
        QString line;
    };
    const std::vector<Row> rows = {
        {"same bytes, unmarked",
         [](RootNode &root) {
             root.hash(Location::Final) = NodeHash(synctest::digest('r'), 0, 0);
             root.hash(Location::Server) = NodeHash(synctest::digest('r'), 0, 0);
         },
         false,
         {}},
        {"other bytes, same version",
         [](RootNode &root) {
             root.hash(Location::Final) = NodeHash(synctest::digest('a'), 0, 0);
             root.hash(Location::Server) = NodeHash(synctest::digest('b'), 0, 0);
         },
         true,
         {}},
        {"other version only",
         [](RootNode &root) {
             // The server's hash is worked out from the entries' Final hashes, so it agrees with
             // the tree. The root's own Final hash differs from it in bytes and in scheme, and
             // still the answer is no change: when the versions differ, the bytes alone do not
             // decide.
             NodeHash server
                 = parentNodeHash(root, Location::Final, SyncMode::Sync1_5,
                                  SchemaVersion::hashOfHashesV3, SchemaVersion::hashOfHashesV3)
                       .first;
             root.hash(Location::Server) = server;
             root.hash(Location::Final)
                 = NodeHash(synctest::digest('z'), 0, 0, SchemaVersion::hashOfSchemaV4);
         },
         false,
         {}},
        {"root marked, no entry", [](RootNode &root) { root.mark(Marker::ForUpload); }, false,
         "Root marked as changed, but not any entries (probably entry rollback)"},
        {"root marked, entry uploaded its schema",
         [](RootNode &root) {
             root.mark(Marker::ForServerRemove);
             root.entries()[0]->mark(Marker::SchemaUploaded);
         },
         true,
         {}},
    };
    for (const Row &row : rows) {
        RootNode root = makeRoot();
        row.setUp(root);
        // Capturing must begin before the call, and a new capture for each row keeps earlier lines
        // out.
        qztest::CategoryLogCapture log("qz.synchronizer");
        EXPECT_EQ(root.hasChangesToSync(SchemaVersion::hashOfHashesV3), row.expected) << row.name;
        if (!row.line.isEmpty()) {
            EXPECT_TRUE(log.messages(QtInfoMsg).contains(row.line)) << row.name;
        }
    }
}

} // namespace
