/*
 * Checks the small helpers the sync engine builds on: file names and headers, the parsing of the
 * server's list of missing hashes, the plan that gives a non-uuid entry a new id, directory moves,
 * and the check of paths that come from the cloud. The plain tests call a helper and compare its
 * result, several of them over a table of rows. The tests on DirMoveTest work on real files in a
 * temporary folder and switch single file operations to fail. Within the move test the steps build
 * on each other: each starts from the files the one before left, so their order matters.
 */
#include "sync-helpers.h"

#include "reply-support.h"
#include "sync_core/entry-node.h"
#include "sync_core/hash.h"

#include "failing-file-system.h"
#include "http/request.h"
#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(SyncHelpers, namesHeadersAndTheCachePath)
{
    EXPECT_EQ(qzsync::schemaFileName(entry::Id(".")), "root.docSchema");
    EXPECT_EQ(qzsync::schemaFileName(entry::Id("0a1b")), "0a1b.docSchema");
    http::Request request(http::RequestMethod::Get, "/", http::AuthMode::None);
    qzsync::setRootHashFileNameHeader(request);
    EXPECT_EQ(request.header(http::Header::qzFileName), "roothash");
    // The request already carries the root's name, so the next check also shows that the later
    // name takes its place.
    qzsync::setSchemaFileNameHeader(request, entry::Id("0a1b"));
    EXPECT_EQ(request.header(http::Header::qzFileName), "0a1b.docSchema");
    EXPECT_EQ(qzsync::downloadCachePath("/lib/"), "/lib/.cache/");
    // The trailing slash is a precondition, not something the helper adds. The call dies in a
    // child process, whose error output has to contain this text.
    EXPECT_DEATH((void)qzsync::downloadCachePath("/lib"), "basePath.endsWith");
    EXPECT_EQ(qzsync::replyStatus(synctest::makeReply(std::nullopt)), 0);
    EXPECT_EQ(qzsync::replyStatus(synctest::makeReply(206)), 206);
}

TEST(SyncHelpers, missingHashesCollapseAndLeaveOutTheEmptyContent)
{
    const std::string empty = qzsync::Hash().toString();
    const QByteArray a(64, 'a');
    struct Row
    {
        const char *name;
        QByteArray body;
        std::size_t count;
    };
    // The first row lists three hashes, the same one twice and that of empty content, which leaves
    // one. A lone string counts as a list of one; a missing key, a number or a top-level array
    // gives an empty set, not an error.
    const std::vector<Row> rows = {
        {"duplicates and empty",
         QByteArray(R"({"hashes":[")") + a + R"(",")" + a + R"(",")" + empty.c_str() + R"("]})", 1},
        {"missing key", R"({"other":[]})", 0},
        {"single string", R"({"hashes":"abc"})", 1},
        {"number", R"({"hashes":5})", 0},
        {"top-level array", R"(["abc"])", 0},
    };
    for (const auto &row : rows) {
        const auto set = qzsync::parseMissingHashes(row.body, u"hashes");
        ASSERT_TRUE(set.has_value()) << row.name;
        EXPECT_EQ(set.unwrap_as().size(), row.count) << row.name;
    }
    // Capturing starts only after the rows, so the single message expected below belongs to the
    // broken body.
    qztest::CategoryLogCapture log("qz.synchronizer", true);
    const auto broken = qzsync::parseMissingHashes("not json", u"hashes");
    ASSERT_FALSE(broken.has_value());
    EXPECT_NE(broken.unwrap_error_as().error, QJsonParseError::NoError);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], " - json from server: 'not json'");
}

TEST(SyncHelpers, aNonUuidEntryGetsAStableNameBasedId)
{
    qzsync::EntryNode entry(entry::Id("notes"));
    for (const char *path : {"notes.metadata", "notes.content", "notes/p1.qz", "notes/p2.qz",
                             "notes.thumbnails/p1.png"})
        entry.getOrCreateChild(QByteArrayView(path));
    const auto plan = qzsync::uuidForNonUuidEntry(entry);
    ASSERT_TRUE(plan.has_value()) << plan.unwrap_error_as();
    // The five children split by their first path component: both pages give the one directory
    // "notes", the thumbnail gives "notes.thumbnails". The metadata file is kept apart from the
    // other plain files.
    EXPECT_EQ(plan->dirs, (qzsync::ByteArraySet {"notes", "notes.thumbnails"}));
    EXPECT_EQ(plan->files, (qzsync::ByteArraySet {"notes.content"}));
    EXPECT_EQ(plan->metadataFile, "notes.metadata");
    // Version 5 in the X.500 name space, the same on every machine.
    EXPECT_EQ(
        plan->newId,
        QUuid::createUuidV5(QUuid("6ba7b814-9dad-11d1-80b4-00c04fd430c8"), QByteArray("notes"))
            .toString(QUuid::WithoutBraces)
            .toUtf8());
    EXPECT_EQ(QUuid(QString::fromUtf8(plan->newId)).version(), QUuid::Sha1);

    qzsync::EntryNode bare(entry::Id("notes"));
    bare.getOrCreateChild(QByteArrayView("notes.content"));
    const auto missing = qzsync::uuidForNonUuidEntry(bare);
    ASSERT_FALSE(missing.has_value());
    // rfind from position 0 matches only at the start, so the rest of the message may change
    // freely.
    EXPECT_EQ(missing.unwrap_error_as().rfind("Non-uuid node=\"notes\" is missing metadata", 0),
              0u);
}

class DirMoveTest : public ::testing::Test
{
protected:
    fstest::FailingFileSystem fileSystem;
    qztest::TempDir dir;
};

TEST_F(DirMoveTest, movesRefusesAndKeepsWhatDiffers)
{
    dir.writeFile("a/p1.qz", "one");
    // A directory has the same content as itself: without this refusal, the rule for leftovers
    // below could delete the only copy.
    EXPECT_FALSE(
        qzsync::unsafeDirMove(fileSystem, dir.filePath("a"), dir.filePath("a")).has_value());
    EXPECT_TRUE(QFile::exists(dir.filePath("a/p1.qz")));

    ASSERT_TRUE(
        qzsync::unsafeDirMove(fileSystem, dir.filePath("a"), dir.filePath("b")).has_value());
    EXPECT_EQ(qztest::readFile(dir.filePath("b/p1.qz")), "one");

    // The same content at the destination: the source is a leftover and goes.
    dir.writeFile("a/p1.qz", "one");
    ASSERT_TRUE(
        qzsync::unsafeDirMove(fileSystem, dir.filePath("a"), dir.filePath("b")).has_value());
    EXPECT_FALSE(QFile::exists(dir.filePath("a")));

    // Other content: both stay and the move fails.
    dir.writeFile("a/p1.qz", "two");
    const auto differs = qzsync::unsafeDirMove(fileSystem, dir.filePath("a"), dir.filePath("b"));
    EXPECT_FALSE(differs.has_value());
    EXPECT_EQ(qztest::readFile(dir.filePath("a/p1.qz")), "two");
    EXPECT_EQ(qztest::readFile(dir.filePath("b/p1.qz")), "one");

    // A source that cannot be removed is a failure, not a success.
    dir.writeFile("a/p1.qz", "one");
    // Both sides hold "one" again, so the move gets as far as removing the source.
    fileSystem.fail(fstest::FailingFileSystem::Operation::Remove);
    EXPECT_FALSE(
        qzsync::unsafeDirMove(fileSystem, dir.filePath("a"), dir.filePath("b")).has_value());
    fileSystem.heal(fstest::FailingFileSystem::Operation::Remove);

    // Nothing exists at "c", so this move needs the rename; its source is still there because the
    // removal above failed.
    fileSystem.fail(fstest::FailingFileSystem::Operation::Rename);
    const auto refused = qzsync::unsafeDirMove(fileSystem, dir.filePath("a"), dir.filePath("c"));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.unwrap_error_as().rfind("failed to rename", 0), 0u);
    EXPECT_TRUE(QFile::exists(dir.filePath("a/p1.qz")));
}

TEST_F(DirMoveTest, theDirtyMarkerIsAnEmptyFile)
{
    const entry::Id id("0c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f");
    EXPECT_TRUE(qzsync::createDirtyMarker(dir.path() + "/", id));
    const QString marker = dir.filePath(id.toString() + ".dirty");
    EXPECT_TRUE(QFile::exists(marker));
    EXPECT_EQ(QFileInfo(marker).size(), 0);
    fileSystem.fail(fstest::FailingFileSystem::Operation::WriteFile);
    // The marker from the first call still exists, so the result tells whether this write
    // succeeded, not whether the file is there.
    EXPECT_FALSE(qzsync::createDirtyMarker(dir.path() + "/", id));
}

TEST(SyncHelpers, pathsFromTheCloudStayInsideTheirDocument)
{
    const entry::Id id("3f6c2a1e-8b4d-4c2a-9e1f-5a7b8c9d0e1f");
    const std::string stem = id.toStdString();
    struct Row
    {
        // A std::string because one row holds a NUL byte. That row gives its length, 9; without it
        // the text would end at "/pa" and make an acceptable path.
        std::string path;
        bool safe;
    };
    const std::vector<Row> rows = {
        {stem, true},
        {stem + ".content", true},
        {stem + "/page.qz", true},
        {stem + ".thumbnails/page.png", true},
        {stem + "/page/resource.png", true},
        {"", false},
        {"/" + stem + ".content", false},
        {stem + "/../other.content", false},
        {stem + "/./page.qz", false},
        {stem + "//page.qz", false},
        {stem + "/", false},
        {stem + "\\page.qz", false},
        {stem + std::string("/pa\0ge.qz", 9), false},
        {"C:" + stem, false},
        {"other.content", false},
        {stem + "x.content", false},
        {"..", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(qzsync::isSafeEntryFilePath(QByteArrayView(row.path.data(), row.path.size()), id),
                  row.safe)
            << row.path;
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "C:x"})
        EXPECT_FALSE(qzsync::isSafeEntryId(QByteArrayView(bad))) << bad;
    EXPECT_TRUE(qzsync::isSafeEntryId("trash"));
    // The path does begin with the id and a slash, so matching the prefix alone would let it
    // through.
    EXPECT_FALSE(qzsync::isSafeEntryFilePath("../x", entry::Id("..")));
}

} // namespace
