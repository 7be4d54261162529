/*
 * Runs the copy, rename, size and free-space operations of FileSystem on real files in a temporary
 * folder. FailingFileSystem stands in for the plain service, so that a test can make one operation
 * fail and count how often it was called. Tests look at the returned value, at what is on disk
 * afterwards and, for refusals, at the log text, so rewording a message in the service breaks
 * them.
 */
#include "filesystem/file-system.h"

#include "failing-file-system.h"
#include "log-capture.h"

#include "testsupport/fixtures.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using fstest::FailingFileSystem;
using Operation = FailingFileSystem::Operation;

// The link tests use std::filesystem, which stores and reads back the target text of a link as
// given, such as "../a".
std::filesystem::path fsPath(const QString &path)
{
    return QFileInfo(path).filesystemFilePath();
}

// GoogleTest builds a new fixture for each test, so faults and call counts set on fs do not carry
// over.
class CopyTest : public testing::Test
{
protected:
    FailingFileSystem fs;
    qztest::TempDir dir;
};

// A missing source does not end the checks: the existing target is reported in the same call,
// after the source. The target must keep its contents.
TEST_F(CopyTest, RefusalsReportEveryReason)
{
    const QString missing = dir.filePath("missing");
    const QString existing = dir.writeFile("existing", "keep");
    fstest::LogCapture log;
    EXPECT_FALSE(fs.fileOrDirectoryCopy(missing, existing));
    EXPECT_EQ(log.messages(QtCriticalMsg),
              (QStringList {"Cannot copy non-existing path " + missing,
                            "Cannot copy to existing path " + existing}));
    EXPECT_EQ(qztest::readFile(existing), "keep");

    fstest::LogCapture noFolder;
    const QString source = dir.writeFile("source", "x");
    // The message names the missing parent, no/such, not the target itself.
    EXPECT_FALSE(fs.fileOrDirectoryCopy(source, dir.filePath("no/such/target")));
    EXPECT_EQ(noFolder.messages(QtCriticalMsg),
              QStringList {"Cannot copy to non-existing directory " + dir.filePath("no/such")});
}

TEST_F(CopyTest, CopiesAFileOrAWholeFolder)
{
    const QString file = dir.writeFile("file", "contents");
    dir.writeFile("tree/a", "1");
    dir.writeFile("tree/sub/b", "2");
    // A copy that only walked over files would lose this folder.
    dir.makeDir("tree/empty");
    EXPECT_TRUE(fs.fileOrDirectoryCopy(file, dir.filePath("file-copy")));
    EXPECT_TRUE(fs.fileOrDirectoryCopy(dir.filePath("tree"), dir.filePath("copy")));
    EXPECT_EQ(qztest::readFile(dir.filePath("file-copy")), "contents");
    EXPECT_EQ(qztest::readFile(dir.filePath("copy/a")), "1");
    EXPECT_EQ(qztest::readFile(dir.filePath("copy/sub/b")), "2");
    EXPECT_TRUE(QFileInfo(dir.filePath("copy/empty")).isDir());
}

// Links inside a copied folder are never followed: that would pull in files from outside the
// folder, or loop through a link to a parent. Those that stay inside are copied as the links
// they are; those that point outside, or into the source where the copy would not follow,
// are left out, so that the copy points at nothing beyond itself.
TEST_F(CopyTest, LinksInsideAFolderStayLinksAndLinksOutOfItAreLeftOut)
{
    dir.writeFile("outside/secret", "not part of the tree");
    dir.writeFile("tree/a", "1");
    dir.writeFile("tree/sub/b", "2");
    // The link is made at tree/name with the target text as it stands; kept says whether the copy
    // must hold it.
    struct Row
    {
        const char *name; // below tree
        std::string target;
        bool kept;
    };
    // Where a link sits decides what its target means: ".." in tree is the folder above and is
    // left out, while ".." in tree/sub is tree itself and is kept. "missing" names nothing but
    // stays inside, so it is kept; "missing/../../outside" climbs one level above tree and is not.
    // "absolute-in" reaches a file of the tree, but from the copy it would still lead to the
    // source. The two loop links never reach an end and are left out.
    const std::vector<Row> rows = {
        {"alias", "a", true},
        {"sub/up", "../a", true},
        {"sub/self", ".", true},
        {"root", "..", false},
        {"sub/root", "..", true},
        {"absolute-out", fsPath(dir.filePath("outside")).string(), false},
        {"absolute-in", fsPath(dir.filePath("tree/a")).string(), false},
        {"climbing", "../outside/secret", false},
        {"dangling", "missing", true},
        {"dangling-out", "missing/../../outside", false},
        // Lexically inside, but sub/root is the tree itself: ".." from there leaves it.
        {"through-link", "sub/root/../outside", false},
        {"loop-a", "loop-b", false},
        {"loop-b", "loop-a", false},
    };
    // create_symlink does not look at the target, which lets the rows make dangling links and
    // loops.
    for (const Row &row : rows)
        std::filesystem::create_symlink(row.target, fsPath(dir.filePath("tree/") + row.name));

    fstest::LogCapture log;
    EXPECT_TRUE(fs.fileOrDirectoryCopy(dir.filePath("tree"), dir.filePath("copy")));
    const auto copy = fsPath(dir.filePath("copy"));
    // The warnings name the source with its own links resolved, so the expected text is built from
    // the canonical path; the temporary folder may itself lie behind a link.
    const auto root = std::filesystem::canonical(fsPath(dir.filePath("tree")));
    QStringList skipped;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto link = copy / row.name;
        // is_symlink looks at the entry itself, so a dangling link that was kept still counts.
        EXPECT_EQ(std::filesystem::is_symlink(link), row.kept);
        if (row.kept)
            EXPECT_EQ(std::filesystem::read_symlink(link), row.target);
        else
            skipped << QString::fromStdString("Not copying link " + (root / row.name).string()
                                              + " - it points outside " + root.string());
    }
    // The order in which a folder lists its entries is not fixed, so both lists are sorted before
    // they are compared.
    QStringList warnings = log.messages(QtWarningMsg);
    warnings.sort();
    skipped.sort();
    EXPECT_EQ(warnings, skipped);
    // Read through the copied links: their relative targets now lead to the files of the copy.
    EXPECT_EQ(qztest::readFile(dir.filePath("copy/alias")), "1");
    EXPECT_EQ(qztest::readFile(dir.filePath("copy/sub/up")), "1");
    EXPECT_EQ(qztest::readFile(dir.filePath("copy/sub/b")), "2");
}

TEST_F(CopyTest, ALinkNamedAsTheSourceIsRefused)
{
    // A linked entry folder would otherwise pull the files it points to into the library.
    dir.writeFile("tree/a", "1");
    const QString link = dir.filePath("link");
    std::filesystem::create_directory_symlink(fsPath(dir.filePath("tree")), fsPath(link));
    fstest::LogCapture log;
    EXPECT_FALSE(fs.fileOrDirectoryCopy(link, dir.filePath("copy")));
    EXPECT_EQ(log.messages(QtCriticalMsg),
              QStringList {"Cannot copy " + link + " - it is a symbolic link"});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy")));
}

// "two" is never written, so the second rename fails in both rows and logs the same message. With
// ContinueOnFailure the batch goes on, moves "three" and returns true; with 0 it stops there and
// returns false. "one" stays moved either way: a stopped batch is not rolled back. Nothing here
// makes the folder "moved", so renameChecked has to.
TEST_F(CopyTest, RenameBatch)
{
    struct Row
    {
        const char *name;
        int secondPolicy;
        bool result;
        bool thirdDone;
    };
    const std::vector<Row> rows = {
        {"a failure that may pass", FileOperation::ContinueOnFailure, true, true},
        {"a failure that stops", 0, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Hides the fixture's folder, so that the second row does not find "moved/one" already
        // there.
        qztest::TempDir dir;
        dir.writeFile("one", "1");
        dir.writeFile("three", "3");
        const FileOperation operations[] = {
            {dir.filePath("one"), dir.filePath("moved/one"), 0},
            {dir.filePath("two"), dir.filePath("moved/two"), row.secondPolicy},
            {dir.filePath("three"), dir.filePath("moved/three"), 0},
        };
        fstest::LogCapture log;
        EXPECT_EQ(fs.renameChecked(operations), row.result);
        EXPECT_EQ(qztest::readFile(dir.filePath("moved/one")), "1");
        EXPECT_EQ(QFileInfo::exists(dir.filePath("moved/three")), row.thirdDone);
        EXPECT_EQ(log.messages(QtCriticalMsg),
                  QStringList {"Failed to rename " + dir.filePath("two") + " to "
                               + dir.filePath("moved/two") + " - fromPath doesn't exist"});
    }
}

TEST_F(CopyTest, RenameRefusesAnExistingTarget)
{
    const QString from = dir.writeFile("from", "new");
    const QString to = dir.writeFile("to", "old");
    const FileOperation operations[] = {{from, to, 0}};
    fstest::LogCapture log;
    EXPECT_FALSE(fs.renameChecked(operations));
    EXPECT_EQ(log.messages(QtCriticalMsg),
              QStringList {"Failed to rename " + from + " to " + to + " - toPath already exist"});
    EXPECT_EQ(qztest::readFile(to), "old");
    // The refusal has to come before any rename is tried, because a POSIX rename silently replaces
    // an existing file.
    EXPECT_EQ(fs.calls(Operation::Rename), 0);
}

TEST_F(CopyTest, CopyBatchStopsAtAFailure)
{
    const QString a = dir.writeFile("a", "1");
    const QString b = dir.writeFile("b", "2");
    const QString c = dir.writeFile("c", "3");
    fs.fail(Operation::FileOrDirectoryCopy, "/b");
    const FileOperation operations[] = {
        {a, dir.filePath("out/a"), 0},
        {b, dir.filePath("out/b"), 0},
        {c, dir.filePath("out/c"), 0},
    };
    EXPECT_FALSE(fs.copyChecked(operations));
    EXPECT_EQ(qztest::readFile(dir.filePath("out/a")), "1");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/c")));
    // The two calls are the copy of "a" and the failed one of "b"; "c" is not tried. What was
    // copied before the failure stays.
    EXPECT_EQ(fs.calls(Operation::FileOrDirectoryCopy), 2);
}

TEST_F(CopyTest, FileOrDirectorySize)
{
    const QString file = dir.writeFile("tree/a", QByteArray(100, 'x'));
    dir.writeFile("tree/sub/b", QByteArray(23, 'x'));
    // The size a folder itself reports depends on the file system, so it is read, not assumed.
    // Were it 4096, the total would be 100 + 23 + 4096 = 4219. The top folder's own size is not
    // part of the sum.
    const qint64 folders = QFileInfo(dir.filePath("tree/sub")).size();
    const auto total = FileSystem::fileOrDirectorySize(dir.filePath("tree"));
    ASSERT_TRUE(total.has_value());
    EXPECT_EQ(total.unwrap_as(), 123 + folders);
    EXPECT_EQ(FileSystem::fileOrDirectorySize(file).unwrap_as(), 100);
    // A missing path has size 0 and is not an error.
    EXPECT_EQ(FileSystem::fileOrDirectorySize(dir.filePath("missing")).unwrap_as(), 0);
}

TEST_F(CopyTest, HasEnoughSpaceToCopy)
{
    const QString source = dir.writeFile("source", QByteArray(1000, 'x'));
    const FileOperation operations[] = {{source, dir.filePath("target"), 0}};
    const qint64 available = *fs.availableSpace(dir.path());

    EXPECT_TRUE(fs.hasEnoughSpaceToCopy({}, dir.path(), FileSystem::CopyHeadroom));
    // The one call counted is the test's own, above: an empty batch is answered without asking for
    // the free space.
    EXPECT_EQ(fs.calls(Operation::AvailableSpace), 1);
    EXPECT_TRUE(fs.hasEnoughSpaceToCopy(operations, dir.path(), FileSystem::CopyHeadroom));

    fstest::LogCapture log;
    // Free space moves as the machine works; a headroom of all of it can't fit 1000 bytes more.
    EXPECT_FALSE(fs.hasEnoughSpaceToCopy(operations, dir.path(), available + (1 << 30)));
    const QStringList critical = log.messages(QtCriticalMsg);
    ASSERT_EQ(critical.size(), 1);
    EXPECT_TRUE(critical[0].startsWith(
        QString("Not enough space to copy 1000 bytes with headroom %1 - available space is ")
            .arg(available + (1 << 30))));

    fs.fail(Operation::AvailableSpace);
    fstest::LogCapture noVolume;
    // Even with no headroom an unknown free space means no. The message names the target of the
    // operation, not the folder passed in.
    EXPECT_FALSE(fs.hasEnoughSpaceToCopy(operations, dir.path(), 0));
    EXPECT_EQ(noVolume.messages(QtCriticalMsg),
              QStringList {"Failed to get available disk space for " + dir.filePath("target")});
}

} // namespace
