/*
 * Checks schema text in both directions: writing it from a tree of nodes, and reading it back into
 * server children. The writing tests compare whole texts byte for byte, so order, field layout and
 * totals all count. The parsing tests take the version number, single lines and the version-4
 * preamble on their own. The building tests then feed whole schemas, where the preamble must also
 * agree with the lines and the paths must belong to the node. Errors come back as codes, so the
 * root checks read the log to tell apart cases that share one.
 */
#include "schema-helpers.h"

#include "sync-helpers.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"
#include "sync_core/root-node.h"
#include "tree-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using qzsync::Location;
using qzsync::SchemaError;
using qzsync::SchemaVersion;

using synctest::docId;
using synctest::hashOf;
using synctest::hexOf;
using synctest::otherId;

// The three sizes add up to 812 + 305 + 20480 = 21597, the total that the version-4 preamble must
// give. In byte order "." comes before "/", so .content and .metadata precede the page file that
// is inserted first.
qzsync::EntryNode documentWithThreeFiles()
{
    qzsync::EntryNode entry {entry::Id(QByteArrayView(docId))};
    // Inserted out of order: the lists keep byte order.
    entry.getOrCreateChild(docId + "/0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f.qz").hash(Location::Final)
        = qzsync::NodeHash(hashOf("H3"), 20480, 0);
    entry.getOrCreateChild(docId + ".content").hash(Location::Final)
        = qzsync::NodeHash(hashOf("H1"), 812, 0);
    entry.getOrCreateChild(docId + ".metadata").hash(Location::Final)
        = qzsync::NodeHash(hashOf("H2"), 305, 0);
    return entry;
}

TEST(SchemaWriting, writesTheWorkedExampleInBothVersions)
{
    const auto entry = documentWithThreeFiles();
    // The preamble holds hints, path, number of children and total size. Each line after it holds
    // hash, hints, path, child count and size. Version 3 has the same file lines here but no
    // preamble.
    const QByteArray v4 = "4\n0:" + docId + ":3:21597\n" + hexOf("H1") + ":0:" + docId
        + ".content:0:812\n" + hexOf("H2") + ":0:" + docId + ".metadata:0:305\n" + hexOf("H3")
        + ":0:" + docId + "/0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f.qz:0:20480\n";
    const QByteArray v3 = "3\n" + hexOf("H1") + ":0:" + docId + ".content:0:812\n" + hexOf("H2")
        + ":0:" + docId + ".metadata:0:305\n" + hexOf("H3") + ":0:" + docId
        + "/0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f.qz:0:20480\n";
    EXPECT_EQ(qzsync::createSchema(entry, Location::Final, SchemaVersion::hashOfSchemaV4), v4);
    EXPECT_EQ(qzsync::createSchema(entry, Location::Final, SchemaVersion::hashOfHashesV3), v3);

    qzsync::RootNode root;
    // Inserted first but expected second in the text: entries are written in the order of their
    // ids, not of insertion.
    auto &a = root.getOrCreateEntry(entry::Id(QByteArrayView(otherId)));
    a.hash(Location::Final) = qzsync::NodeHash(hashOf("HB"), 100000, 0);
    // The line for this entry takes its count, 5, from these children and its size, 100000, from
    // the entry's own Final hash. Five files of 20000 keep the two in agreement.
    for (int i = 0; i < 5; ++i)
        a.getOrCreateChild(otherId + "/" + QByteArray::number(i)).hash(Location::Final)
            = qzsync::NodeHash(hashOf("x"), 20000, 0);
    auto &b = root.getOrCreateEntry(entry::Id(QByteArrayView(docId)));
    b.hash(Location::Final) = qzsync::NodeHash(hashOf("HA"), 21597, 0);
    for (const auto &child : entry.children())
        b.getOrCreateChild(child->path()).hash(Location::Final) = child->hash(Location::Final);
    // The root names itself "." and its total is 21597 + 100000 = 121597, the sum over its
    // entries.
    EXPECT_EQ(qzsync::createSchema(root, Location::Final, SchemaVersion::hashOfSchemaV4),
              "4\n0:.:2:121597\n" + hexOf("HA") + ":0:" + docId + ":3:21597\n" + hexOf("HB")
                  + ":0:" + otherId + ":5:100000\n");
    // In version 3 the second field of an entry's line is 80000000, where version 4 writes the
    // entry's hints.
    EXPECT_EQ(qzsync::createSchema(root, Location::Final, SchemaVersion::hashOfHashesV3),
              "3\n" + hexOf("HA") + ":80000000:" + docId + ":3:21597\n" + hexOf("HB")
                  + ":80000000:" + otherId + ":5:100000\n");
}

// The root's lines for documents of every kind the count of files and the skip of a document
// depend on, over a library longer than the reach ahead of the walk, in both versions.
TEST(SchemaWriting, theRootsLineForEachKindOfDocument)
{
    struct Kind
    {
        const char *name;
        bool hasFinal;
        int filesWithFinal;
        int filesWithout;
        // Copies the Final hash to Server. The count remembered from a schema speaks for the
        // server's hash, so it can stand in for the files only when the two are equal.
        bool finalIsServer;
        // Zero means that no count is set at all, not that a count of zero is set.
        int schemaCount;
        qint32 hints;
        int written; // the count the line gives; -1: no line
    };
    // Files with a Final hash are counted: two of four give 2. Where no file has one, the count
    // from the schema is used if Final equals Server, which gives 7 in the third row and 0 in the
    // fourth. A document without a Final hash gets no line, even though its files have theirs.
    const std::vector<Kind> kinds = {
        {"settled", true, 3, 0, true, 0, 0, 3},
        {"without Final", false, 2, 0, false, 0, 0, -1},
        {"counted by its schema", true, 0, 2, true, 7, 0, 7},
        {"schema count of another hash", true, 0, 2, false, 7, 0, 0},
        {"some files without Final", true, 2, 2, false, 9, 0, 2},
        {"with hints", true, 1, 0, false, 0, -1, 1},
        {"without files", true, 0, 0, false, 0, 0x10, 0},
    };
    qzsync::RootNode root;
    std::vector<std::pair<const Kind *, QByteArray>> documents;
    // Forty documents over seven kinds make five full rounds and five more, so each kind appears
    // at least five times, at different places in the walk.
    for (int i = 0; i < 40; ++i) {
        const Kind &kind = kinds[std::size_t(i) % kinds.size()];
        // The number runs from 10 to 49. Two digits throughout keep the id at its full length and
        // make the order of insertion the byte order of the ids.
        const QByteArray id
            = QByteArray("00000000-0000-4000-8000-0000000000") + QByteArray::number(10 + i);
        auto &entry = root.getOrCreateEntry(entry::Id(QByteArrayView(id)));
        // The id is part of the seed, so no two documents share a Final hash and a line with its
        // neighbour's hash would be noticed.
        const QByteArray seed = id + kind.name;
        if (kind.hasFinal)
            entry.hash(Location::Final) = qzsync::NodeHash(hashOf(seed.constData()), 1000 + i, 0);
        entry.hash(Location::Server) = kind.finalIsServer
            ? entry.hash(Location::Final)
            : qzsync::NodeHash(hashOf("server"), 5, 0);
        if (kind.schemaCount != 0)
            entry.setSchemaChildCount(quint64(kind.schemaCount));
        entry.setHints(kind.hints);
        // The files with a Final hash take the lowest numbers, and those without follow.
        for (int f = 0; f < kind.filesWithFinal + kind.filesWithout; ++f) {
            auto &file = entry.getOrCreateChild(id + "/" + QByteArray::number(f));
            if (f < kind.filesWithFinal)
                file.hash(Location::Final) = qzsync::NodeHash(hashOf("file"), 10, 0);
        }
        documents.emplace_back(&kind, id);
    }
    // The expected texts are put together from the table alone, in the order of insertion, which
    // is also the order the root keeps.
    QByteArray v3 = "3\n";
    QByteArray v4Lines;
    int withFinal = 0;
    qint64 size = 0;
    for (const auto &[kind, id] : documents) {
        SCOPED_TRACE(kind->name);
        const auto &entry = *root.findEntry(entry::Id(QByteArrayView(id)));
        size += entry.hash(Location::Final).size();
        if (kind->written < 0)
            continue;
        ++withFinal;
        const QByteArray tail = ":" + id + ":" + QByteArray::number(kind->written) + ":"
            + QByteArray::number(entry.hash(Location::Final).size()) + "\n";
        const QByteArray hex = entry.hash(Location::Final).toHex();
        v3 += hex + ":80000000" + tail;
        // The hints are written as an unsigned 32-bit number in hex, so -1 becomes ffffffff and
        // 0x10 becomes 10. The version-3 line above leaves them out.
        v4Lines += hex + ":" + QByteArray::number(quint32(kind->hints), 16) + tail;
    }
    EXPECT_EQ(qzsync::createSchema(root, Location::Final, SchemaVersion::hashOfHashesV3), v3);
    EXPECT_EQ(qzsync::createSchema(root, Location::Final, SchemaVersion::hashOfSchemaV4),
              "4\n0:.:" + QByteArray::number(withFinal) + ":" + QByteArray::number(size) + "\n"
                  + v4Lines);
}

TEST(SchemaWriting, aNodeWithoutHashesAndTheServerVersionRule)
{
    // The only child has no hash at Local, so it gets no line and is not counted: version 3 is
    // left with its number, version 4 with a preamble of zero children and zero bytes.
    qzsync::EntryNode entry {entry::Id(QByteArrayView(docId))};
    entry.getOrCreateChild(docId + ".content");
    EXPECT_EQ(qzsync::createSchema(entry, Location::Local, SchemaVersion::hashOfHashesV3), "3\n");
    EXPECT_EQ(qzsync::createSchema(entry, Location::Local, SchemaVersion::hashOfSchemaV4),
              "4\n0:" + docId + ":0:0\n");
    // A node whose server schema was version 4 stays in version 4.
    entry.hash(Location::Server)
        = qzsync::NodeHash(hashOf("s"), 0, 0, SchemaVersion::hashOfSchemaV4);
    // The text is asked for at Local and in version 3, yet the scheme of the Server hash decides.
    EXPECT_TRUE(qzsync::createSchema(entry, Location::Local, SchemaVersion::hashOfHashesV3)
                    .startsWith("4\n"));
}

TEST(SchemaParsing, theVersionIsTheNumberAtTheStart)
{
    struct Row
    {
        QByteArray text;
        std::optional<int> version;
        std::string error;
    };
    // Only the number at the start is read: "4abc" and "04" both give 4, and a missing line feed
    // does no harm. A number out of range, such as 0, 5 or -1, is repeated in the message; text
    // without a leading number gets a message of its own.
    const std::vector<Row> rows = {
        {"4\n", 4, ""},
        {"4abc", 4, ""},
        {"04\n", 4, ""},
        {"3", 3, ""},
        {"1\n", 1, ""},
        {"", {}, "Illegal schema version: schema does not start with a number"},
        {"v4\n", {}, "Illegal schema version: schema does not start with a number"},
        {"0\n", {}, "Illegal schema version: 0"},
        {"5\n", {}, "Illegal schema version: 5"},
        {"-1\n", {}, "Illegal schema version: -1"},
    };
    for (const auto &row : rows) {
        const auto version = qzsync::versionFromSchema(row.text);
        if (row.version)
            EXPECT_EQ(version.unwrap_as(), *row.version) << row.text.toStdString();
        else
            EXPECT_EQ(version.unwrap_error_as(), row.error) << row.text.toStdString();
    }
}

TEST(SchemaParsing, linesOfBothVersions)
{
    const QByteArray hash = hexOf("a");
    QByteArray oneBadDigit = hash;
    // Keeps the length right and spoils a single digit, so a check of the length alone would
    // accept it.
    oneBadDigit[10] = 'x';
    // All 64 good digits are still there around the two extra letters. QByteArray::fromHex skips
    // characters that are not hex digits and would decode this to the right hash, so the length
    // has to be checked as well.
    const QByteArray twoExtra = hash.left(32) + "zz" + hash.mid(32);
    struct Row
    {
        const char *name;
        int version;
        QByteArray line;
        std::optional<SchemaError> error;
        qint64 size;
    };
    // Version 3 is lenient about size: a missing one or "abc" reads as 0, and "12abc" as 12.
    // Version 4 refuses a negative size or a bad count, and a colon at the end already makes a
    // sixth field. Both refuse an empty path and a bad hash.
    const std::vector<Row> rows = {
        {"v3 three fields", 3, hash + ":0:a.content", {}, 0},
        {"v3 size 12abc", 3, hash + ":0:a.content:0:12abc", {}, 12},
        {"v3 size abc", 3, hash + ":0:a.content:0:abc", {}, 0},
        {"v3 two fields", 3, hash + ":0", SchemaError::FieldsMismatch, 0},
        {"v3 bad mode", 3, hash + ":q:a.content:0:1", SchemaError::ValueMismatch, 0},
        {"v3 empty path", 3, hash + ":0::0:1", SchemaError::ValueMismatch, 0},
        {"v3 one bad digit", 3, oneBadDigit + ":0:a.content:0:1", SchemaError::ValueMismatch, 0},
        {"v3 66 characters", 3, twoExtra + ":0:a.content:0:1", SchemaError::ValueMismatch, 0},
        {"v4 line", 4, hash + ":1f:a.content:0:812", {}, 812},
        {"v4 six fields", 4, hash + ":0:a.content:0:812:", SchemaError::FieldsMismatch, 0},
        {"v4 negative size", 4, hash + ":0:a.content:0:-1", SchemaError::ValueMismatch, 0},
        {"v4 bad count", 4, hash + ":0:a.content:x:1", SchemaError::ValueMismatch, 0},
        {"v4 empty path", 4, hash + ":0::0:1", SchemaError::ValueMismatch, 0},
        {"v4 one bad digit", 4, oneBadDigit + ":0:a.content:0:1", SchemaError::ValueMismatch, 0},
        {"v4 upper-case hash", 4, hash.toUpper() + ":0:a.content:0:1", {}, 1},
    };
    for (const auto &row : rows) {
        const auto line = row.version == 3 ? qzsync::parseSchemaLineV3(row.line)
                                           : qzsync::parseSchemaLineV4(row.line);
        if (row.error) {
            ASSERT_FALSE(line.has_value()) << row.name;
            EXPECT_EQ(line.unwrap_error_as(), *row.error) << row.name;
            // A refused line holds no value, so the field checks below must be skipped.
            continue;
        }
        ASSERT_TRUE(line.has_value()) << row.name;
        // Accepted rows share one hash, the upper-case row included, so the case of the digits
        // must not matter.
        EXPECT_EQ(line->hash, hashOf("a")) << row.name;
        EXPECT_EQ(line->path, "a.content") << row.name;
        EXPECT_EQ(line->size, row.size) << row.name;
    }
    const auto v4 = qzsync::parseSchemaLineV4(hash + ":1f:a.content:7:812");
    // The second field is hex, so 1f is 31, while the child count beside it is decimal.
    EXPECT_EQ(v4->hints, 0x1fu);
    EXPECT_EQ(v4->childCount, 7u);
    EXPECT_TRUE(qzsync::parseSchemaLineV3(hash + ":80000000:" + docId + ":3:1")->isDirectory);
}

TEST(SchemaParsing, thePreambleChecksItsFieldsAndId)
{
    struct Row
    {
        const char *name;
        QByteArray line;
        std::optional<SchemaError> error;
    };
    // The id must be "." for the root or a UUID, with or without braces, and the nil UUID is
    // refused. Hints are hex, so "a" passes and "g" does not. Zero children is well formed but has
    // an error code of its own, which the schema builder passes on for an empty document.
    const std::vector<Row> rows = {
        {"root", "0:.:2:121597", {}},
        {"uuid", "a:" + docId + ":3:1", {}},
        {"braced uuid", "0:{" + docId + "}:3:1", {}},
        {"nil uuid", "0:00000000-0000-0000-0000-000000000000:3:1", SchemaError::ValueMismatch},
        {"not a uuid", "0:../x:3:1", SchemaError::ValueMismatch},
        {"three fields", "0:.:3", SchemaError::FieldsMismatch},
        {"bad hints", "g:.:3:1", SchemaError::ValueMismatch},
        {"bad count", "0:.:-3:1", SchemaError::ValueMismatch},
        {"bad size", "0:.:3:x", SchemaError::ValueMismatch},
        {"no children", "0:.:0:0", SchemaError::NoChildren},
    };
    for (const auto &row : rows) {
        const auto description = qzsync::parseDescriptionV4(row.line);
        if (row.error)
            EXPECT_EQ(description.unwrap_error_as(), *row.error) << row.name;
        else
            EXPECT_TRUE(description.has_value()) << row.name;
    }
}

TEST(SchemaBuilding, aWrittenSchemaReadsBackIntoServerChildren)
{
    auto source = documentWithThreeFiles();
    // Finds the child that is already there, so the count stays at three. With one hint other than
    // zero, the comparison below shows that hints survive the round trip.
    source.getOrCreateChild(docId + ".content").setHints(0x2a);
    const QByteArray schema
        = qzsync::createSchema(source, Location::Final, SchemaVersion::hashOfSchemaV4);
    qzsync::EntryNode built {entry::Id(QByteArrayView(docId))};
    ASSERT_TRUE(qzsync::buildServerChildrenFromSchema(built, schema).has_value());
    ASSERT_EQ(built.children().size(), 3u);
    // Pairing by index works because both trees keep their children in byte order of the path.
    for (std::size_t i = 0; i < 3; ++i) {
        const auto &want = *source.children()[i];
        const auto &got = *built.children()[i];
        EXPECT_EQ(got.path(), want.path());
        EXPECT_EQ(got.hash(Location::Server).bytes(), want.hash(Location::Final).bytes());
        EXPECT_EQ(got.hash(Location::Server).size(), want.hash(Location::Final).size());
        EXPECT_EQ(got.hints(), want.hints());
        // A file's hash takes on the version of the schema that named it, as the document's own
        // hash does below.
        EXPECT_EQ(got.hash(Location::Server).version(), SchemaVersion::hashOfSchemaV4);
    }
    EXPECT_EQ(built.hash(Location::Server).size(), 21597);
    EXPECT_EQ(built.hash(Location::Server).version(), SchemaVersion::hashOfSchemaV4);

    // Version 3, lines in any order, empty lines and no final line feed.
    const QByteArray v3 = "3\n" + hexOf("H2") + ":0:" + docId + ".metadata:0:305\n\n" + hexOf("H1")
        + ":0:" + docId + ".content:0:812";
    qzsync::EntryNode fromV3 {entry::Id(QByteArrayView(docId))};
    ASSERT_TRUE(qzsync::buildServerChildrenFromSchema(fromV3, v3).has_value());
    ASSERT_EQ(fromV3.children().size(), 2u);
    EXPECT_EQ(fromV3.children()[0]->path(), docId + ".content");
    // Version 3 has no preamble to give a total, so it is the sum of the lines: 305 + 812 = 1117.
    // The blank line between them adds nothing.
    EXPECT_EQ(fromV3.hash(Location::Server).size(), 1117);
    EXPECT_EQ(fromV3.hash(Location::Server).version(), SchemaVersion::hashOfHashesV3);
}

TEST(SchemaBuilding, theRootSchemaAndItsChecks)
{
    // A root line for a document with two files and 50 bytes. The preambles below are right or
    // wrong measured against these numbers.
    const QByteArray line = hexOf("e") + ":0:" + docId + ":2:50\n";
    {
        qzsync::RootNode root;
        ASSERT_TRUE(
            qzsync::buildServerChildrenFromSchema(root, "4\n0:.:1:50\n" + line).has_value());
        ASSERT_EQ(root.entries().size(), 1u);
        const auto &entry = *root.entries()[0];
        EXPECT_EQ(entry.hash(Location::Server).size(), 50);
        // The root's line does not tell which scheme made the document's hash, so its version
        // stays open, unlike that of the root itself.
        EXPECT_FALSE(entry.hash(Location::Server).version().has_value());
        // The entry has no children yet. The count from its line is kept, so that writing the root
        // again can still give it.
        EXPECT_EQ(entry.schemaChildCount(), std::optional<quint64>(2));
        EXPECT_EQ(root.hash(Location::Server).size(), 50);
        EXPECT_EQ(root.hash(Location::Server).version(), SchemaVersion::hashOfSchemaV4);
    }
    struct Row
    {
        const char *name;
        QByteArray schema;
        SchemaError error;
        // Left empty where only the error code is checked.
        const char *message;
    };
    // The preamble is checked against the lines: one line against a count of 2, and 50 bytes
    // against 49, both give Inconsistent. A version-3 line with 0 in the second field names a
    // file, which a root cannot hold. An id that is not a UUID is refused in version 4, and in
    // version 3 when it is a path such as ../../x.
    const std::vector<Row> rows = {
        {"count 2", "4\n0:.:2:50\n" + line, SchemaError::Inconsistent,
         "Number of schema lines does not match child count (1 != 2)"},
        {"size 49", "4\n0:.:1:49\n" + line, SchemaError::Inconsistent,
         "Children size mismatch for node .: preamble=49, summing children=50"},
        {"v3 file line", "3\n" + hexOf("e") + ":0:" + docId + ":2:50\n", SchemaError::ValueMismatch,
         "Root schema has a non-entry child"},
        {"v4 non-uuid", "4\n0:.:1:50\n" + hexOf("e") + ":0:trash:2:50\n",
         SchemaError::ValueMismatch, "Root schema has a child with non-UUID path: \"trash\""},
        {"v3 hostile id", "3\n" + hexOf("e") + ":80000000:../../x:2:50\n",
         SchemaError::ValueMismatch, "Root schema has a child with non-UUID path: \"../../x\""},
        {"empty", "", SchemaError::NoContent, "Empty schema for ."},
        {"no version", "x\n", SchemaError::Version, ""},
        {"nothing after the version", "4\n", SchemaError::NoContent,
         "No schema data past schema version"},
        {"v3 without children", "3\n", SchemaError::NoChildren, ""},
    };
    for (const auto &row : rows) {
        // Opened before the schema is built, and anew for each row, so a message from an earlier
        // row cannot satisfy this one.
        qztest::CategoryLogCapture log("qz.synchronizer");
        qzsync::RootNode root;
        const auto result = qzsync::buildServerChildrenFromSchema(root, row.schema);
        ASSERT_FALSE(result.has_value()) << row.name;
        EXPECT_EQ(result.unwrap_error_as(), row.error) << row.name;
        if (*row.message) {
            const auto messages = log.messages();
            // The message has to match in full, but other messages may stand beside it.
            EXPECT_NE(std::find(messages.begin(), messages.end(), QString::fromUtf8(row.message)),
                      messages.end())
                << row.name;
        }
    }
    // A version-3 root line of another name only warns.
    qzsync::RootNode root;
    EXPECT_TRUE(
        qzsync::buildServerChildrenFromSchema(root, "3\n" + hexOf("e") + ":80000000:trash:2:50\n")
            .has_value());
    // The entry is created under the name as given, whereas version 4 refuses the same name in the
    // table above.
    EXPECT_NE(root.findEntry(entry::Id("trash")), nullptr);
}

TEST(SchemaBuilding, documentSchemasStayInsideTheirDocument)
{
    const QByteArray hash = hexOf("f");
    struct Row
    {
        const char *name;
        QByteArray schema;
        std::optional<SchemaError> error;
    };
    // A file of another document is Inconsistent, while a foreign preamble, a path that climbs
    // out, a backslash or a NUL is a ValueMismatch. The NUL row passes the length 4 because the
    // literal would otherwise end at the NUL and lose the rest. A preamble of zero children gives
    // NoChildren only when no line follows it.
    const std::vector<Row> rows = {
        {"other document's file",
         "4\n0:" + docId + ":1:5\n" + hash + ":0:" + otherId + ".content:0:5\n",
         SchemaError::Inconsistent},
        {"other document's preamble",
         "4\n0:" + otherId + ":1:5\n" + hash + ":0:" + docId + ".content:0:5\n",
         SchemaError::ValueMismatch},
        {"climbs out",
         "4\n0:" + docId + ":1:5\n" + hash + ":0:" + docId + "/../../etc/passwd:0:5\n",
         SchemaError::ValueMismatch},
        {"backslash", "3\n" + hash + ":0:" + docId + ".content\\x:0:5\n",
         SchemaError::ValueMismatch},
        {"NUL", "3\n" + hash + ":0:" + docId + QByteArray("/a\0b", 4) + ":0:5\n",
         SchemaError::ValueMismatch},
        {"empty preamble", "4\n0:" + docId + ":0:0\n", SchemaError::NoChildren},
        {"empty preamble with a line",
         "4\n0:" + docId + ":0:0\n" + hash + ":0:" + docId + ".content:0:5\n",
         SchemaError::Inconsistent},
    };
    for (const auto &row : rows) {
        qzsync::EntryNode entry {entry::Id(QByteArrayView(docId))};
        const auto result = qzsync::buildServerChildrenFromSchema(entry, row.schema);
        ASSERT_FALSE(result.has_value()) << row.name;
        EXPECT_EQ(result.unwrap_error_as(), *row.error) << row.name;
        // The build may stop after some children were already added. Those left in the entry must
        // still have paths inside the document.
        if (row.error == SchemaError::ValueMismatch || row.error == SchemaError::Inconsistent) {
            for (const auto &child : entry.children())
                EXPECT_TRUE(qzsync::isSafeEntryFilePath(child->path(), entry.id())) << row.name;
        }
        // An empty document is reported as an error, yet its server hash is filled in: size 0 and
        // version 4. A caller can still tell which scheme the server used.
        if (row.error == SchemaError::NoChildren) {
            EXPECT_EQ(entry.hash(Location::Server).size(), 0);
            EXPECT_EQ(entry.hash(Location::Server).version(), SchemaVersion::hashOfSchemaV4);
        }
    }
}

} // namespace
