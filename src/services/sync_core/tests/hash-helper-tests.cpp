/*
 * Pins down how a parent's hash follows from the hashes of its children, for documents and for the
 * root above them. The expected values come from a digest fed with the child hashes in turn, from
 * the digest of the schema text, or from lane sums written out by hand. Sync mode and schema
 * version choose the rule, and together with the location they decide what a parent without hashed
 * children gets. Size, stamp and count are checked beside the bytes.
 */
#include "hash-helper.h"

#include "schema-helpers.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "sync_core/root-node.h"
#include "tree-support.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using qzsync::Location;
using qzsync::NodeHash;
using qzsync::SchemaVersion;
using qzsync::SyncMode;

using synctest::docId;
constexpr auto bytesOf = synctest::hashOf;

// Builds a document with one child per suffix. A null seed makes a child without a hash and uses
// up no stamp; the others get size 10 and stamps that rise from 100, so two seeded children have
// 100 and 101.
qzsync::EntryNode entryWith(std::vector<std::pair<const char *, const char *>> files,
                            Location location)
{
    qzsync::EntryNode entry {entry::Id(QByteArrayView(docId))};
    qint64 stamp = 100;
    for (const auto &[suffix, seed] : files) {
        auto &child = entry.getOrCreateChild(docId + suffix);
        if (seed)
            child.hash(location) = NodeHash(bytesOf(seed), 10, stamp++);
    }
    return entry;
}

// Feeds one digest with the hash of each seed in turn, without separators, so the order of the
// seeds matters.
QByteArray concatenatedSha(std::vector<const char *> seeds)
{
    qzsync::DigestContext context = qzsync::acquireDigestContext();
    for (const char *seed : seeds)
        qzsync::updateDigest(context, bytesOf(seed));
    return qzsync::finalizeDigest(context).toByteArray();
}

TEST(ParentHash, eachProtocolAndVersionHasItsRule)
{
    const auto entry = entryWith({{".content", "a"}, {".metadata", "b"}}, Location::Local);
    const auto v3 = qzsync::computeParentHash(entry, Location::Local, SyncMode::Sync1_5,
                                              SchemaVersion::hashOfHashesV3);
    // Version 3 digests the child hashes themselves. The size is the sum 10 + 10, and the stamp is
    // the later of 100 and 101.
    EXPECT_EQ(v3.bytes(), concatenatedSha({"a", "b"}));
    EXPECT_EQ(v3.size(), 20);
    EXPECT_EQ(v3.stamp(), 101);
    EXPECT_EQ(v3.version(), SchemaVersion::hashOfHashesV3);

    const auto v4 = qzsync::computeParentHash(entry, Location::Local, SyncMode::Sync1_5,
                                              SchemaVersion::hashOfSchemaV4);
    EXPECT_EQ(v4.bytes(),
              qzsync::hashData(
                  qzsync::createSchema(entry, Location::Local, SchemaVersion::hashOfSchemaV4))
                  .toByteArray());
    EXPECT_EQ(v4.version(), SchemaVersion::hashOfSchemaV4);

    // Swapping two children's hashes changes the version-3 hash but not the gentree sum.
    const auto swapped = entryWith({{".content", "b"}, {".metadata", "a"}}, Location::Local);
    EXPECT_NE(qzsync::computeParentHash(swapped, Location::Local, SyncMode::Sync1_5,
                                        SchemaVersion::hashOfHashesV3),
              v3);
    EXPECT_EQ(qzsync::computeParentHash(swapped, Location::Local, SyncMode::GenTree,
                                        SchemaVersion::hashOfHashesV3),
              qzsync::computeParentHash(entry, Location::Local, SyncMode::GenTree,
                                        SchemaVersion::hashOfHashesV3));

    // A server copy of version 4 keeps version 4 when 3 is asked for.
    auto upgraded = entryWith({{".content", "a"}}, Location::Server);
    upgraded.hash(Location::Server) = NodeHash(bytesOf("s"), 1, 1, SchemaVersion::hashOfSchemaV4);
    const auto [kept, count] = qzsync::parentNodeHash(upgraded, Location::Server, SyncMode::Sync1_5,
                                                      SchemaVersion::hashOfHashesV3);
    EXPECT_EQ(kept.version(), SchemaVersion::hashOfSchemaV4);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(kept.bytes(),
              qzsync::hashData(
                  qzsync::createSchema(upgraded, Location::Server, SchemaVersion::hashOfSchemaV4))
                  .toByteArray());
}

TEST(ParentHash, missingChildHashesAreSkippedAndMoveTheStampToNow)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const auto entry
        = entryWith({{".content", "a"}, {".metadata", nullptr}, {"/p.qz", "b"}}, Location::Local);
    const auto hash = qzsync::computeParentHash(entry, Location::Local, SyncMode::Sync1_5,
                                                SchemaVersion::hashOfHashesV3);
    // The gap leaves no trace in the digest or the size: .metadata adds nothing, and 10 + 10
    // remains. It shows only in the stamp, which would be 101 if both other children were the only
    // ones.
    EXPECT_EQ(hash.bytes(), concatenatedSha({"a", "b"}));
    EXPECT_EQ(hash.size(), 20);
    EXPECT_GE(hash.stamp(), before);

    struct Row
    {
        const char *name;
        Location location;
        SyncMode mode;
        SchemaVersion version;
        bool withChildren;
        QByteArray bytes;
    };
    qzsync::EntryNode bare {entry::Id(QByteArrayView(docId))};
    // Without children the version-4 schema still has a version line and a line for the document,
    // so there is text to digest and the hash is not empty.
    const QByteArray v4Empty = qzsync::hashData("4\n0:" + docId + ":0:0\n").toByteArray();
    // What a parent gets when no child has a hash: empty bytes in the first two rows, the digest
    // of no data for the previous version 3, and 32 zero bytes for the server's gentree sum. These
    // are different values and cannot be merged into one default.
    const std::vector<Row> rows = {
        {"local", Location::Local, SyncMode::Sync1_5, SchemaVersion::hashOfHashesV3, true, {}},
        {"final", Location::Final, SyncMode::GenTree, SchemaVersion::hashOfHashesV3, true, {}},
        {"previous v3", Location::Previous, SyncMode::Sync1_5, SchemaVersion::hashOfHashesV3, true,
         qzsync::Hash().toByteArray()},
        {"server gentree", Location::Server, SyncMode::GenTree, SchemaVersion::hashOfHashesV3, true,
         QByteArray(32, '\0')},
        {"server v4", Location::Server, SyncMode::Sync1_5, SchemaVersion::hashOfSchemaV4, false,
         v4Empty},
    };
    for (const auto &row : rows) {
        const auto node = row.withChildren ? entryWith({{".content", nullptr}}, Location::Local)
                                           : entryWith({}, Location::Local);
        const auto result = qzsync::computeParentHash(node, row.location, row.mode, row.version);
        EXPECT_EQ(result.bytes(), row.bytes) << row.name;
        EXPECT_EQ(result.size(), 0) << row.name;
        // An empty result keeps stamp 0, and so does a document without children, as nothing there
        // is missing. The other two rows have a child without a hash, which moves the stamp to
        // now.
        if (row.bytes.isEmpty() || !row.withChildren)
            EXPECT_EQ(result.stamp(), 0) << row.name;
        else
            EXPECT_GE(result.stamp(), before) << row.name;
    }
}

TEST(ParentHash, gentreeLanesWrapAndTheRootIsNeverEmptied)
{
    qzsync::EntryNode entry {entry::Id(QByteArrayView(docId))};
    // The first lane is at its maximum in both children, so their sum needs 65 bits; dropping the
    // top one leaves seven ff bytes and fe, and the other lanes stay zero.
    const QByteArray high = QByteArray(8, '\xff') + QByteArray(24, '\0');
    entry.getOrCreateChild(docId + ".a").hash(Location::Local) = NodeHash(high, 1, 1);
    entry.getOrCreateChild(docId + ".b").hash(Location::Local) = NodeHash(high, 1, 1);
    const auto sum = qzsync::computeParentHash(entry, Location::Local, SyncMode::GenTree,
                                               SchemaVersion::hashOfHashesV3);
    EXPECT_EQ(sum.bytes(), QByteArray(7, '\xff') + '\xfe' + QByteArray(24, '\0'));

    // A root without entries gets the digest of no data, where an entry without hashes can end up
    // with empty bytes.
    qzsync::RootNode root;
    EXPECT_EQ(
        qzsync::computeParentHash(root, Location::Final, SchemaVersion::hashOfHashesV3).bytes(),
        qzsync::Hash().toByteArray());
}

// The library's hash over documents whose hashes differ in length, some with none: the same
// as the digest of each hash in turn, however the hashes fall against the digest's runs.
TEST(ParentHash, theRootsDigestTakesEveryHashInOrder)
{
    struct Row
    {
        const char *name;
        std::vector<int> lengths; // 0: no hash there
    };
    const auto repeated = [](std::vector<int> pattern, int times) {
        std::vector<int> lengths;
        for (int i = 0; i < times; ++i)
            lengths.insert(lengths.end(), pattern.begin(), pattern.end());
        return lengths;
    };
    // A run is 4096 bytes: 128 hashes of 32 bytes fill one exactly, and the 129th starts the next.
    // In the last row 4000 + 200 passes 4096, so the second hash does not fit behind the first.
    // The repeated pattern makes 2100 documents, 1500 of them with a hash.
    const std::vector<Row> rows = {
        {"no document", {}},
        {"a few", {32, 32, 32}},
        {"exactly one run", repeated({32}, 128)},
        {"one more than a run", repeated({32}, 129)},
        {"many runs with documents without a hash", repeated({32, 32, 0, 32, 32, 32, 0}, 300)},
        {"a hash longer than a run", {32, 5000, 32, 4096, 32}},
        {"a hash that does not fit what the run has left", {4000, 200, 32, 4095, 1, 4096}},
    };
    std::mt19937 random(7);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qzsync::RootNode root;
        qzsync::DigestContext expected = qzsync::acquireDigestContext();
        qint64 size = 0;
        qint64 stamp = 0;
        for (std::size_t i = 0; i < row.lengths.size(); ++i) {
            // Zero-padding to twelve digits keeps the ids in the order of i, in which the expected
            // digest is fed; without it 10 would sort before 2.
            const entry::Id id(QByteArrayView(
                QByteArray::fromStdString(fmt::format("00000000-0000-4000-8000-{:012}", i))));
            qzsync::EntryNode &entry = root.getOrCreateEntry(id);
            QByteArray bytes(row.lengths[i], Qt::Uninitialized);
            for (char &byte : bytes)
                byte = char(random());
            // In the future, so that a document without a hash does not date the root now.
            const qint64 at = 4'000'000'000'000 + qint64(random() % 1000);
            entry.hash(Location::Final) = NodeHash(bytes, qint64(i), at);
            // Comes before the skip: a document without a hash still counts towards the latest
            // stamp, but its size and bytes are left out. Document 2 of the mixed row has size 2,
            // which must not reach the sum.
            stamp = std::max(stamp, at);
            if (bytes.isEmpty())
                continue;
            size += qint64(i);
            qzsync::updateDigest(expected, bytes);
        }
        const auto [hash, count] = qzsync::parentNodeHash(root, Location::Final, SyncMode::Sync1_5,
                                                          SchemaVersion::hashOfHashesV3);
        EXPECT_EQ(hash.bytes(), qzsync::finalizeDigest(expected).toByteArray());
        EXPECT_EQ(hash.size(), size);
        EXPECT_EQ(hash.stamp(), stamp);
        EXPECT_EQ(count,
                  std::size_t(std::count_if(row.lengths.begin(), row.lengths.end(),
                                            [](int length) { return length > 0; })));
    }
}

} // namespace
