/*
 * Checks what RunContent remembers during a sync: files that can supply a blob, claims on names,
 * schemas read, server hashes already checked, and notes of unchanged documents. Blobs and hashes
 * are named with the same hash function, so a test can make a name match or miss by choosing the
 * bytes. The table tests build a fresh RunContent per row, because what one row notes would
 * otherwise answer for the next. The other tests share the fixture's object within one test and
 * depend on the order of its calls.
 */
#include "run-content.h"

#include "sync_core/entry-node.h"
#include "sync_core/hash.h"

#include "failing-file-system.h"
#include "sync-test-support.h"
#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using qzsync::RunContent;

const QByteArray Blob = "the bytes of one blob";

// A blob's name is the text of the hash of its bytes, so two files with equal bytes share one
// name, and a file whose bytes change no longer fits the name it was noted under.
QByteArray nameOf(const QByteArray &bytes)
{
    return QByteArray::fromStdString(qzsync::hashData(bytes).toString());
}

// The members are destroyed in reverse order: content goes first, then the folder, and the
// fault-injecting file system last. RunContent is not handed the file system, yet the faults set
// on it are expected to reach copyTo.
class RunContentTest : public ::testing::Test
{
protected:
    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
    RunContent content;
};

// Where the sources of a blob stand before the copy, and whether one still holds it.
struct CopyCase
{
    std::string name;
    std::function<void(RunContent &, const qztest::TempDir &)> arrange;
    // Stands for both the return value of copyTo and whether a file exists at the destination
    // afterwards.
    bool copied;
};

TEST_F(RunContentTest, aCopyCountsOnlyWhenItsBytesStillCarryTheName)
{
    // The rows share one rule: a noted path is only a hint, and the bytes found there at copy time
    // decide. A source that fails the check must not end the search, as the row with a changed
    // file followed by a good one shows.
    const std::vector<CopyCase> cases {
        {"a noted file that holds it",
         [](RunContent &c, const qztest::TempDir &d) {
             c.noteFile(nameOf(Blob), d.writeFile("a", Blob));
         },
         true},
        {"nothing noted", [](RunContent &, const qztest::TempDir &) {}, false},
        {"a noted file changed since",
         [](RunContent &c, const qztest::TempDir &d) {
             // The path stays valid while its bytes change, so a check that the file exists would
             // wrongly accept it.
             c.noteFile(nameOf(Blob), d.writeFile("a", Blob));
             d.writeFile("a", "other bytes");
         },
         false},
        {"a noted file removed since",
         [](RunContent &c, const qztest::TempDir &d) {
             c.noteFile(nameOf(Blob), d.writeFile("a", Blob));
             QFile::remove(d.filePath("a"));
         },
         false},
        {"a changed file, then one that holds it",
         [](RunContent &c, const qztest::TempDir &d) {
             c.noteFile(nameOf(Blob), d.writeFile("a", "other bytes"));
             c.noteFile(nameOf(Blob), d.writeFile("b", Blob));
         },
         true},
        {"a noted file moved, told so",
         [](RunContent &c, const qztest::TempDir &d) {
             c.noteFile(nameOf(Blob), d.writeFile("a", Blob));
             QFile::rename(d.filePath("a"), d.filePath("moved"));
             c.noteMoved(d.filePath("a"), d.filePath("moved"));
         },
         true},
        {"a noted file being moved, still under its old name",
         [](RunContent &c, const qztest::TempDir &d) {
             c.noteFile(nameOf(Blob), d.writeFile("a", Blob));
             // noteMoving comes before the rename, when either path may be the right one. This row
             // never renames, so the old path must still serve; the next row renames afterwards,
             // so the new one must.
             c.noteMoving(d.filePath("a"), d.filePath("moved"));
         },
         true},
        {"a noted file being moved, already under its new name",
         [](RunContent &c, const qztest::TempDir &d) {
             c.noteFile(nameOf(Blob), d.writeFile("a", Blob));
             c.noteMoving(d.filePath("a"), d.filePath("moved"));
             QFile::rename(d.filePath("a"), d.filePath("moved"));
         },
         true},
        {"a noted file moved, not told so",
         [](RunContent &c, const qztest::TempDir &d) {
             c.noteFile(nameOf(Blob), d.writeFile("a", Blob));
             // Without a note of the move only the old path is known, and nothing is there. The
             // copy is refused; the folder is not searched for the file.
             QFile::rename(d.filePath("a"), d.filePath("moved"));
         },
         false},
        // Noted as the file of its folder in the folder they share, the files of two libraries
        // are still two.
        {"a file of one name in each of two folders, one of them changed since",
         [](RunContent &c, const qztest::TempDir &d) {
             // Both paths end in doc/a and differ only further up. Noting two/doc/a again under
             // another name must replace that file's note alone, so one/doc/a still supplies the
             // blob. If the two were taken for one file, the last note would lose the source and
             // the copy would fail.
             c.noteFile(nameOf(Blob), d.writeFile("one/doc/a", Blob));
             c.noteFile(nameOf(Blob), d.writeFile("two/doc/a", Blob));
             c.noteFile(nameOf("other bytes"), d.writeFile("two/doc/a", "other bytes"));
         },
         true},
        {"a noted file whose name is beyond ASCII, moved, told so",
         [](RunContent &c, const qztest::TempDir &d) {
             // The folder and the file name both hold characters that take more than one byte in
             // UTF-8. The path given to noteMoved has to match the one noted earlier, and the new
             // path has to lead to the file on disk.
             c.noteFile(nameOf(Blob), d.writeFile(QStringLiteral("d\u00e9j\u00e0/\u00fc"), Blob));
             QFile::rename(d.filePath(QStringLiteral("d\u00e9j\u00e0/\u00fc")),
                           d.filePath(QStringLiteral("d\u00e9j\u00e0/\u00f6")));
             c.noteMoved(d.filePath(QStringLiteral("d\u00e9j\u00e0/\u00fc")),
                         d.filePath(QStringLiteral("d\u00e9j\u00e0/\u00f6")));
         },
         true},
        {"a noted file that is a link to one that holds it",
         [](RunContent &c, const qztest::TempDir &d) {
             // Reading through the link would give the right bytes, yet the copy is refused: a
             // link does not count as a source.
             QFile::link(d.writeFile("a", Blob), d.filePath("link"));
             c.noteFile(nameOf(Blob), d.filePath("link"));
         },
         false},
    };
    for (const CopyCase &row : cases) {
        SCOPED_TRACE(row.name);
        // Several rows use the same file names, so each gets its own folder and its own notes; the
        // fixture's dir and content stay unused here.
        qztest::TempDir folder;
        RunContent fresh;
        row.arrange(fresh, folder);
        // No row writes under cache, so a file found at this path can only come from copyTo.
        const QString destination = folder.filePath("cache/copy");
        EXPECT_EQ(fresh.copyTo(nameOf(Blob), destination), row.copied);
        // A refused copy must also leave nothing at the destination, since a later reader would
        // take a file there for the whole blob.
        EXPECT_EQ(QFile::exists(destination), row.copied);
        if (row.copied) {
            EXPECT_EQ(qztest::readFile(destination), Blob);
        }
    }
}

TEST_F(RunContentTest, aFailedCopyLeavesNothingAndTheNextOneTriesAgain)
{
    content.noteFile(nameOf(Blob), dir.writeFile("a", Blob));
    // The destination cannot be cleared for the copy.
    fileSystem.fail(fstest::FailingFileSystem::Operation::Remove, QStringLiteral("copy"));
    EXPECT_FALSE(content.copyTo(nameOf(Blob), dir.filePath("copy")));
    EXPECT_FALSE(QFile::exists(dir.filePath("copy")));
    // The fault has to be lifted before the second attempt. Otherwise that attempt would fail for
    // the same reason as the first and would show nothing about the dropped source.
    fileSystem.heal(fstest::FailingFileSystem::Operation::Remove);
    // The source was dropped with the failure: the blob is fetched, not copied, from now on.
    EXPECT_FALSE(content.copyTo(nameOf(Blob), dir.filePath("copy")));
}

TEST_F(RunContentTest, aCopyWrittenOnlyInPartDoesNotCount)
{
    content.noteFile(nameOf(Blob), dir.writeFile("a", Blob));
    // The filter on the name limits the fault to the destination, so the source "a" stays whole.
    // Fewer bytes arrive than were sent, and copyTo must both report failure and take the partial
    // file away.
    fileSystem.setFileFaults({.shortWrite = true}, QStringLiteral("copy"));
    EXPECT_FALSE(content.copyTo(nameOf(Blob), dir.filePath("copy")));
    EXPECT_FALSE(QFile::exists(dir.filePath("copy")));
}

TEST_F(RunContentTest, aSecondClaimWaitsForTheFirstAndResumesFromTheEventLoop)
{
    // A claim is keyed by the name together with the flag. True means the caller now holds it;
    // false means someone else does and the caller has to wait through whenReleased.
    EXPECT_TRUE(content.claim("n", false));
    EXPECT_FALSE(content.claim("n", false));
    // Downloads and uploads of one name do not wait for each other.
    EXPECT_TRUE(content.claim("n", true));
    QObject context;
    int resumed = 0;
    content.whenReleased("n", false, &context, [&] { ++resumed; });
    {
        // This context is destroyed before the release, so its callback must not run. Adding 100
        // makes a stray call plain: the count would be 101 in place of 1.
        QObject gone;
        content.whenReleased("n", false, &gone, [&] { resumed += 100; });
    }
    content.release("n", false);
    // release only schedules the waiter. It runs once the event loop turns, so the code that
    // releases is not re-entered from within its own call.
    EXPECT_EQ(resumed, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1);
    // Being resumed does not hand over the claim: the name is free, and a waiter has to claim it
    // again.
    EXPECT_TRUE(content.claim("n", false));

    // A new batch drops what the one before claimed: its jobs are gone.
    content.beginBatch(1);
    // Both claims are held at this point: the first was just taken again, and the one with the
    // flag set was never released. Two true answers therefore show that beginBatch cleared both.
    EXPECT_TRUE(content.claim("n", false));
    EXPECT_TRUE(content.claim("n", true));
}

TEST_F(RunContentTest, schemasReadUnderOneGenerationServeUntilAnotherDevicePublishes)
{
    // The schemas survive as long as beginBatch is given the number that the last endBatch left: 3
    // after 3, then 4 after 4. At the end 6 follows 4, so the root was published by someone else
    // in between and the kept text is dropped.
    content.beginBatch(3);
    content.keepSchema("root", "3\n");
    content.endBatch(3);
    content.beginBatch(3);
    EXPECT_EQ(content.schema("root"), QByteArray("3\n"));
    // This device's own publication is the generation the next batch reads.
    content.endBatch(4);
    content.beginBatch(4);
    EXPECT_EQ(content.schema("root"), QByteArray("3\n"));
    content.forgetSchema("root");
    EXPECT_FALSE(content.schema("root"));

    // Kept again because forgetSchema just removed it. Without this the last check would pass
    // whatever beginBatch did.
    content.keepSchema("root", "3\n");
    content.endBatch(4);
    content.beginBatch(6);
    EXPECT_FALSE(content.schema("root"));
}

// A sync keeps every schema it read until it ends: a text read into a reply's large buffer is
// kept at its own size, or a library of thousands of documents holds many times its schemas.
TEST_F(RunContentTest, aKeptSchemaHoldsNoMoreThanItsText)
{
    QByteArray text;
    // The text is 8 bytes long in a buffer of 16384. Copying a QByteArray shares its buffer, so a
    // plain copy would keep the large one alive.
    text.reserve(16384);
    text.append("3\nentry\n");
    content.keepSchema("entry", text);
    const std::optional<QByteArray> kept = content.schema("entry");
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, "3\nentry\n");
    // The limit leaves room for the allocator to round up 8 bytes while staying far below the
    // 16384 reserved.
    EXPECT_LT(kept->capacity(), 1024);
}

// A document's cloud hash counts as checked in a later batch only when every input of the
// check is what it was: the same hash, in the hash-of-hashes scheme, over the same files'
// hashes in the same order.
TEST_F(RunContentTest, aCheckedCloudHashServesOnlyOverTheSameFilesHashes)
{
    using qzsync::Location;
    using qzsync::NodeHash;
    using qzsync::SchemaVersion;
    // Size and stamp are the same for each hash made here, so two of them differ only by seed or
    // by scheme.
    const auto hash = [](const char *seed, SchemaVersion version = SchemaVersion::hashOfHashesV3) {
        return NodeHash(nameOf(seed), 10, 1, version);
    };
    const QByteArray id = "5e0a9c1d-2b3f-4c5d-8e6f-000000000001";
    // Builds an equal but separate tree at each call. The noted document and the later one are
    // different objects, so a match has to come from their hashes and not from the address.
    const auto document = [&] {
        auto entry = std::make_unique<qzsync::EntryNode>(entry::Id(QByteArrayView(id)));
        entry->hash(Location::Server) = hash("entry");
        entry->getOrCreateChild(id + ".content").hash(Location::Server) = hash("content");
        entry->getOrCreateChild(id + ".metadata").hash(Location::Server) = hash("metadata");
        // A file the cloud does not hold takes no part in the check.
        entry->getOrCreateChild(id + ".pagedata");
        return entry;
    };
    struct Row
    {
        const char *name;
        std::function<void(qzsync::EntryNode &)> change;
        bool checked;
    };
    const std::vector<Row> rows = {
        {"unchanged", [](qzsync::EntryNode &) {}, true},
        {"another hash of the document",
         [&](qzsync::EntryNode &entry) { entry.hash(Location::Server) = hash("other"); }, false},
        {"a file's other hash",
         [&](qzsync::EntryNode &entry) {
             entry.getOrCreateChild(id + ".content").hash(Location::Server) = hash("other");
         },
         false},
        {"a file more",
         [&](qzsync::EntryNode &entry) {
             // The child is already there without a server hash. Giving it one brings it into the
             // check, so the list of hashes grows from two to three.
             entry.getOrCreateChild(id + ".pagedata").hash(Location::Server) = hash("pagedata");
         },
         false},
        {"a file less",
         [&](qzsync::EntryNode &entry) {
             // The child stays in the tree, but an empty hash takes it out of the check, leaving
             // only the content file.
             entry.getOrCreateChild(id + ".metadata").hash(Location::Server) = NodeHash();
         },
         false},
        {"the schema scheme",
         [&](qzsync::EntryNode &entry) {
             // The bytes are those that were noted; only the scheme differs, and that alone must
             // refuse the match.
             entry.hash(Location::Server) = hash("entry", SchemaVersion::hashOfSchemaV4);
         },
         false},
    };
    for (const Row &row : rows) {
        RunContent run;
        const auto noted = document();
        run.noteServerHashChecked(*noted);
        const auto later = document();
        row.change(*later);
        EXPECT_EQ(run.serverHashCheckedBefore(*later), row.checked) << row.name;
    }
    // A hash made in the schema scheme depends on more than the files' hashes: never noted.
    RunContent run;
    const auto schema = document();
    schema->hash(Location::Server) = hash("entry", SchemaVersion::hashOfSchemaV4);
    run.noteServerHashChecked(*schema);
    EXPECT_FALSE(run.serverHashCheckedBefore(*schema));
}

// A document's unchanged note answers only at the hash it was noted at, until its lock is
// released to another holder: then no more, whichever walk the release comes in, before or
// after the document in the library's order, until a batch notes it again.
TEST_F(RunContentTest, anUnchangedNoteServesAtItsHashUntilItIsForgotten)
{
    using qzsync::NodeHash;
    enum class Op { Note, Ask, Forget };
    struct Step
    {
        Op op;
        const char *path;
        // A seed for nameOf, not the hash itself. An empty seed becomes an empty hash in the loop
        // below, which must find no note.
        const char *hash = "first";
    };
    const auto walk = [](Op op, std::vector<const char *> paths, const char *hash = "first") {
        std::vector<Step> steps;
        for (const char *path : paths)
            steps.push_back({op, path, hash});
        return steps;
    };
    // Its declared parameter type lets the rows write a single step as bare braces among the
    // results of walk.
    const auto join
        = [](std::vector<std::vector<Step>> parts) { return synctest::joined(std::move(parts)); };
    const std::vector<const char *> library = {"a", "b", "c", "d", "e"};
    struct Row
    {
        const char *name;
        std::vector<Step> steps;
    };
    // The rows mix walks in library order with notes and forgets at other places, so an answer
    // that relies on the last position must still find the right path. Forgetting b after a, b and
    // c were asked leaves d and e answering, and the next full walk answers for four of the five.
    const std::vector<Row> rows = {
        {"noted, then asked at its hash and at another",
         join({walk(Op::Note, library), walk(Op::Ask, library), walk(Op::Ask, library, "other"),
               walk(Op::Ask, library, "")})},
        {"forgotten behind the walk",
         join({walk(Op::Note, library),
               walk(Op::Ask, {"a", "b", "c"}),
               {{Op::Forget, "b"}},
               walk(Op::Ask, {"d", "e"}),
               walk(Op::Ask, library)})},
        {"forgotten ahead of the walk",
         join({walk(Op::Note, library),
               walk(Op::Ask, {"a", "b"}),
               {{Op::Forget, "d"}},
               walk(Op::Ask, {"c", "d", "e"}),
               walk(Op::Ask, library)})},
        {"forgotten in the walk that notes it",
         join({walk(Op::Note, {"a", "b", "c"}),
               {{Op::Forget, "b"}},
               walk(Op::Note, {"d", "e"}),
               walk(Op::Ask, library)})},
        {"forgotten, then noted again at another hash",
         join({walk(Op::Note, library),
               {{Op::Forget, "c"}},
               walk(Op::Ask, library),
               {{Op::Note, "c", "second"}},
               walk(Op::Ask, library),
               walk(Op::Ask, library, "second")})},
        {"forgotten without a note, then noted",
         join({{{Op::Forget, "c"}},
               walk(Op::Ask, library),
               walk(Op::Note, {"b", "c"}),
               walk(Op::Ask, library)})},
        {"noted out of order",
         join({walk(Op::Note, {"d", "a", "e", "b"}), walk(Op::Ask, library)})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RunContent run;
        // A plain map serves as the model: notes and forgets are applied to it and to RunContent
        // alike, and each question is compared with it.
        std::map<std::string, std::pair<QByteArray, NodeHash>> expected;
        // Counts the notes of a row, so each noted local hash has its own bytes and stamp. An
        // answer taken from a neighbouring path would then show.
        int local = 0;
        for (const Step &step : row.steps) {
            const QByteArray path(step.path);
            const QByteArray hash = *step.hash ? nameOf(step.hash) : QByteArray();
            switch (step.op) {
            case Op::Note: {
                ++local;
                const NodeHash made(nameOf(QByteArray::number(local)), local, local);
                run.noteUnchanged(path, hash, made);
                expected[step.path] = {hash, made};
                break;
            }
            case Op::Forget:
                run.forgetUnchanged(path);
                expected.erase(step.path);
                break;
            case Op::Ask: {
                const auto found = expected.find(step.path);
                const bool known
                    = found != expected.end() && !hash.isEmpty() && found->second.first == hash;
                const NodeHash *answer = run.unchangedLocal(path, hash);
                // Stopping on a mismatch matters: past this line a non-null answer means that
                // found points to an entry, so reading it below is valid.
                ASSERT_EQ(answer != nullptr, known) << step.path << " at " << step.hash;
                if (answer) {
                    EXPECT_EQ(answer->bytes(), found->second.second.bytes()) << step.path;
                    EXPECT_EQ(answer->stamp(), found->second.second.stamp()) << step.path;
                }
                break;
            }
            }
        }
    }
}

} // namespace
