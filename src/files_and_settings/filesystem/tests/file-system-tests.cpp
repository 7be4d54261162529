/*
 * Runs FileSystem against real files in temporary folders. The first tests cover which object
 * instance() returns and need no folder; most of the others use a fixture that holds one service
 * and one folder of its own. A typical test sets up entries, calls the service, then checks the
 * returned value, what is on disk afterwards and, where it matters, the messages caught by
 * LogCapture. Expected states on disk are mostly read through Qt or POSIX calls rather than
 * through the service, so the service doesn't vouch for itself.
 */
#include "filesystem/file-system.h"

#include "log-capture.h"

#include "testsupport/fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each constructor makes its object the current instance. Destroying the first clears that pointer
// although the second had taken over, so instance() is fatal while the second still lives.
// EXPECT_DEATH runs its statement in a child process, which lets the test go on afterwards.
TEST(FileSystemInstanceDeathTest, LatestInstanceWinsAndDestroyingAnyClearsIt)
{
    auto first = std::make_unique<FileSystem>();
    EXPECT_EQ(&FileSystem::instance(), first.get());
    {
        FileSystem second;
        EXPECT_EQ(&FileSystem::instance(), &second);
        first.reset();
        EXPECT_DEATH(FileSystem::instance(), "Expected to be true \\(instance ");
    }
}

TEST(FileSystemInstanceDeathTest, NoInstanceIsFatal)
{
    // Holds only while no FileSystem is alive in the process, so nothing in this test program may
    // keep one at file scope. The pattern also asks for the header's name in the message.
    EXPECT_DEATH(FileSystem::instance(), "Expected to be true \\(instance .*file-system\\.h");
}

class FileSystemTest : public testing::Test
{
protected:
    // googletest builds a new fixture for each test, so neither the service nor the folder carries
    // over. Members are destroyed in reverse order: the folder goes first, while the service still
    // lives.
    FileSystem fs;
    qztest::TempDir dir;
};

TEST_F(FileSystemTest, Remove)
{
    const QString missing = dir.filePath("missing");
    const QString file = dir.writeFile("file", "x");
    dir.writeFile("folder/a/b", "x");
    dir.writeFile("folder/.hidden", "x");
    const QString folder = dir.filePath("folder");

    // Created after the entries are set up, so the list below holds the messages of the three
    // removals alone, in call order.
    fstest::LogCapture log(true);
    // Removing a path that isn't there succeeds: the result says that the path is gone, not that
    // something was deleted.
    EXPECT_TRUE(fs.remove(missing));
    EXPECT_TRUE(fs.remove(file));
    EXPECT_TRUE(fs.remove(folder));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(log.messages(QtDebugMsg),
              (QStringList {"removal of '" + missing + "' ok, did not exist",
                            "removal of file '" + file + "' succeeded",
                            "removal of directory '" + folder + "' succeeded"}));
}

TEST_F(FileSystemTest, RemoveNeverGoesThroughALink)
{
    // Each row removes a path that is, or holds, a link to a canary outside the removed
    // tree; the canary must survive every one.
    struct Row
    {
        const char *name;
        const char *removed;
        const char *link;
        const char *target;
        bool result;
        // Whether the link itself is still there afterwards, which is a separate matter from the
        // result: a removed folder takes its links along.
        bool linkRemains;
    };
    // A link named directly is refused whatever it points to, even nothing. A link met inside a
    // folder is deleted as an entry of that folder, without entering its target.
    const std::vector<Row> rows = {
        {"link to a folder", "entry", "entry", "outside", false, true},
        {"link to a file", "entry.png", "entry.png", "outside/canary", false, true},
        {"dangling link", "entry", "entry", "gone", false, true},
        {"link inside a removed folder", "folder", "folder/sub/link", "outside", true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir root;
        const QString canary = root.writeFile("outside/canary", "alive");
        const QString target = root.filePath(row.target);
        // The last row's link is created in this folder, so it has to exist before symlink runs.
        // The other rows leave it unused.
        root.makeDir("folder/sub");
        const QString link = root.filePath(row.link);
        // symlink doesn't check its target, which is what lets the dangling row be set up.
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
            0);
        fstest::LogCapture log;
        EXPECT_EQ(fs.remove(root.filePath(row.removed)), row.result);
        EXPECT_EQ(qztest::readFile(canary), "alive");
        // Asks about the link itself. QFileInfo::exists follows links and would call a dangling
        // one missing even if it had been left in place.
        EXPECT_EQ(fs.isSymLink(link), row.linkRemains);
        if (!row.result) {
            EXPECT_EQ(log.messages(QtWarningMsg),
                      QStringList {"Not removing '" + link + "' - it is a symbolic link"});
        }
    }
}

TEST_F(FileSystemTest, Mkpath)
{
    const QString nested = dir.filePath("a/b/c");
    fstest::LogCapture log(true);
    EXPECT_TRUE(fs.mkpath(nested));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    // A second call on the same path succeeds as well, so callers needn't check first; only the
    // message differs.
    EXPECT_TRUE(fs.mkpath(nested));
    EXPECT_EQ(log.messages(QtDebugMsg),
              (QStringList {"Successfully created directory '" + nested + "'",
                            "Directory '" + nested + "' already exists"}));
    // A file in the way is not a folder.
    const QString file = dir.writeFile("f", "x");
    EXPECT_FALSE(fs.mkpath(file));
}

TEST_F(FileSystemTest, Replace)
{
    struct Row
    {
        const char *name;
        bool sourceIsFolder;
        bool targetExists;
        bool targetIsFolder;
        bool replaced;
        // %1 takes the target's path; an empty text means that no warning may appear.
        QString warning;
    };
    const std::vector<Row> rows = {
        {"over a file", false, true, false, true, {}},
        {"into a missing target", false, false, false, true, {}},
        {"from a folder", true, true, false, false, {}},
        {"onto a folder", false, true, true, false, "toPath: %1 cannot be a directory"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        qztest::TempDir dir;
        const QString from
            = row.sourceIsFolder ? dir.makeDir("from") : dir.writeFile("from", "new");
        const QString to = dir.filePath("to");
        // The folder flag is tested first, so targetExists by itself means a plain file.
        if (row.targetIsFolder)
            dir.makeDir("to");
        else if (row.targetExists)
            dir.writeFile("to", "old");
        fstest::LogCapture log;
        EXPECT_EQ(fs.replace(from, to), row.replaced);
        if (row.replaced) {
            EXPECT_EQ(qztest::readFile(to), "new");
            EXPECT_FALSE(QFileInfo::exists(from));
        } else {
            // A refused replacement must leave both sides as they were: the source is still there
            // and the target keeps its kind and, for a file, its contents.
            EXPECT_TRUE(QFileInfo::exists(from));
            EXPECT_EQ(QFileInfo(to).isDir(), row.targetIsFolder);
            if (!row.targetIsFolder && row.targetExists) {
                EXPECT_EQ(qztest::readFile(to), "old");
            }
        }
        const QStringList expected
            = row.warning.isEmpty() ? QStringList {} : QStringList {row.warning.arg(to)};
        EXPECT_EQ(log.messages(QtWarningMsg), expected);
    }
}

TEST_F(FileSystemTest, ReplaceOfAMissingSourceFails)
{
    const QString to = dir.writeFile("to", "old");
    // The target has to survive a source that isn't there, so it may not be cleared away before
    // the move is known to work.
    EXPECT_FALSE(fs.replace(dir.filePath("missing"), to));
    EXPECT_EQ(qztest::readFile(to), "old");
}

// rename(2) can't cross file systems; the copy that stands in must still land whole, with
// the source's permissions, and take the source away.
TEST_F(FileSystemTest, ReplaceAcrossFileSystems)
{
    // /dev/shm is usually a file system in memory, separate from the one that holds the temporary
    // folder.
    QTemporaryDir memoryDir(QStringLiteral("/dev/shm/qz-fs-test-XXXXXX"));
    struct stat here = {};
    struct stat there = {};
    // Equal device numbers mean a single file system, where a plain rename would do and the test
    // would prove nothing about copying; it is skipped then.
    if (!memoryDir.isValid() || ::stat(QFile::encodeName(dir.path()), &here) != 0
        || ::stat(QFile::encodeName(memoryDir.path()), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second file system to move across";
    const QByteArray contents(200000, 'n');
    const QString from = dir.writeFile("from", contents);
    // Under the common umask 022 a new file gets 0644, so finding 0640 on the target shows that
    // the mode came from the source.
    ASSERT_EQ(::chmod(QFile::encodeName(from), 0640), 0);
    const QString to = memoryDir.filePath("to");
    ASSERT_TRUE(qztest::writeFile(to, "old"));

    EXPECT_TRUE(fs.replace(from, to));
    EXPECT_EQ(qztest::readFile(to), contents);
    EXPECT_FALSE(QFileInfo::exists(from));
    struct stat moved = {};
    ASSERT_EQ(::stat(QFile::encodeName(to), &moved), 0);
    // The mask drops the file-type bits: a regular file's 0100640 becomes 0640.
    EXPECT_EQ(moved.st_mode & 07777, 0640u);
    // Nothing of the intermediate copy is left next to the target.
    EXPECT_EQ(QDir(memoryDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"to"});
}

TEST_F(FileSystemTest, RenameAndCopyRefuseAnExistingTarget)
{
    const QString from = dir.writeFile("from", "new");
    const QString to = dir.writeFile("to", "old");
    fstest::LogCapture log(true);
    // Unlike replace, these two never overwrite, and after the refusals both files hold their old
    // contents.
    EXPECT_FALSE(fs.rename(from, to));
    EXPECT_FALSE(fs.copy(from, to));
    EXPECT_EQ(qztest::readFile(to), "old");
    EXPECT_EQ(qztest::readFile(from), "new");
    EXPECT_EQ(log.messages(QtDebugMsg),
              (QStringList {"rename '" + from + "' -> '" + to + "' failed",
                            "copy '" + from + "' -> '" + to + "' failed"}));

    const QString fresh = dir.filePath("fresh");
    // The copy comes first because the rename takes the source away.
    EXPECT_TRUE(fs.copy(from, fresh));
    EXPECT_TRUE(fs.rename(from, dir.filePath("renamed")));
    EXPECT_EQ(qztest::readFile(fresh), "new");
    EXPECT_EQ(qztest::readFile(dir.filePath("renamed")), "new");
}

TEST_F(FileSystemTest, RenameMovesAFolder)
{
    dir.writeFile("a/x", "1");
    EXPECT_TRUE(fs.rename(dir.filePath("a"), dir.filePath("b")));
    EXPECT_EQ(qztest::readFile(dir.filePath("b/x")), "1");
}

TEST_F(FileSystemTest, SizesAndInfoOfAMissingPath)
{
    const QString missing = dir.filePath("missing");
    // A size of 0 doesn't tell a missing file from an empty one; the exists field of fileInfo or
    // stamp does.
    EXPECT_EQ(fs.size(missing), 0);
    EXPECT_FALSE(fs.fileInfo(missing).exists);
    EXPECT_FALSE(fs.lastModified(missing).isValid());

    const QString file = dir.writeFile("f", "12345");
    const FileSystem::FileInfo info = fs.fileInfo(file);
    EXPECT_TRUE(info.exists);
    EXPECT_EQ(info.size, 5);
    EXPECT_EQ(info.lastModified, QFileInfo(file).lastModified());
    EXPECT_FALSE(fs.stamp(missing).exists);
}

// The stamp's time is compared with times that fileInfo gave earlier syncs: the two must
// agree to the millisecond whatever the file system's finer part of a second.
TEST_F(FileSystemTest, StampAgreesWithFileInfo)
{
    struct Case
    {
        const char *name;
        time_t seconds;
        long nanoseconds;
        qint64 milliseconds;
    };
    // The expected value is seconds * 1000 plus nanoseconds / 1'000'000 with the rest cut off:
    // 123'456'789 gives 123. Rounding would turn 999'999'999 into 1000 and move the time into the
    // next second.
    const Case cases[] = {
        {"whole second", 1'700'000'000, 0, 1'700'000'000'000},
        {"below a millisecond", 1'700'000'000, 999'999, 1'700'000'000'000},
        {"part truncated", 1'700'000'000, 123'456'789, 1'700'000'000'123},
        {"last of a second", 1'700'000'000, 999'999'999, 1'700'000'000'999},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.writeFile("stamped", "1234567");
        // The first entry is the access time, the second the modification time that stamp reports.
        // They are set after the write, because writing would change the modification time again.
        const timespec times[2] = {{c.seconds, c.nanoseconds}, {c.seconds, c.nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        const FileSystem::Stamp stamp = fs.stamp(file);
        EXPECT_TRUE(stamp.exists);
        EXPECT_EQ(stamp.size, 7);
        EXPECT_EQ(stamp.modified, c.milliseconds);
        EXPECT_EQ(stamp.modified, fs.fileInfo(file).lastModified.toMSecsSinceEpoch());
        EXPECT_TRUE(stamp.file);
        EXPECT_FALSE(stamp.directory);
    }
    // What a path is, a link by what it points to.
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The first argument is what the link points to and the second is the link's own path. The
    // target needn't exist, as the dangling link shows.
    ASSERT_TRUE(QFile::link(folder, dir.filePath("to-folder")));
    ASSERT_TRUE(QFile::link(dir.filePath("nothing"), dir.filePath("dangling")));
    for (const QString &name : {QStringLiteral("folder"), QStringLiteral("to-folder")}) {
        const FileSystem::Stamp stamp = fs.stamp(dir.filePath(name));
        EXPECT_TRUE(stamp.directory) << name.toStdString();
        EXPECT_FALSE(stamp.file) << name.toStdString();
    }
    const FileSystem::Stamp dangling = fs.stamp(dir.filePath("dangling"));
    // One flag that is set is enough to fail: a dangling link is neither a file nor a folder, and
    // doesn't exist.
    EXPECT_FALSE(dangling.exists || dangling.file || dangling.directory);
}

// Through a folder held open, each name answers as its full path does: a link by what it
// points to, a dangling one and a missing name as nothing, a name deeper down too.
TEST_F(FileSystemTest, AnOpenFolderAnswersAsItsPaths)
{
    dir.writeFile("file", "1234567");
    dir.writeFile("folder/inner", "12");
    dir.writeFile("folder/.hidden", "1");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder/below")));
    ASSERT_TRUE(QFile::link(dir.filePath("folder"), dir.filePath("to-folder")));
    ASSERT_TRUE(QFile::link(dir.filePath("nothing"), dir.filePath("dangling")));
    const auto sameStamp = [](const FileSystem::Stamp &a, const FileSystem::Stamp &b) {
        return a.exists == b.exists && a.file == b.file && a.directory == b.directory
            && a.size == b.size && a.modified == b.modified;
    };
    // Turns a listing into sorted tuples of name and kinds, so that two listings compare equal
    // whatever order their entries came in.
    const auto names = [](std::vector<FileSystem::ListedName> listed) {
        std::vector<std::tuple<QString, bool, bool, bool>> kinds;
        for (const FileSystem::ListedName &name : listed)
            kinds.emplace_back(name.name, name.file, name.directory, name.link);
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    };
    const FileSystem::OpenFolder folder(dir.path());
    ASSERT_TRUE(folder.isOpen());
    // The names with a slash check that the lookup walks down from the open folder;
    // to-folder/inner must also pass through a link on its way.
    for (const char *name :
         {"file", "folder", "folder/inner", "to-folder", "to-folder/inner", "dangling", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(sameStamp(folder.stamp(name), fs.stamp(dir.filePath(name))));
    }
    for (const char *name : {"folder", "to-folder"}) {
        // Both with and without Hidden, so that .hidden is left out or included in the same way as
        // by a listing of the full path.
        for (const int flags : {0, int(FileSystem::Hidden)}) {
            SCOPED_TRACE(name);
            const auto listed = folder.listWithKinds(name, flags);
            const auto expected = fs.listWithKinds(dir.filePath(name), flags);
            // Both must hold a value before they are unwrapped, hence ASSERT and not EXPECT.
            ASSERT_TRUE(listed.has_value());
            ASSERT_TRUE(expected.has_value());
            EXPECT_EQ(names(*listed), names(expected.unwrap_as()));
        }
    }
    // No value, as opposed to an empty list: this tells a path that can't be listed from a folder
    // with nothing in it.
    EXPECT_FALSE(folder.listWithKinds("file").has_value());
    EXPECT_FALSE(folder.listWithKinds("missing").has_value());

    // Failing to open is no error by itself. The object can still be asked, and it answers every
    // name as missing, even "file", which does exist in the parent folder.
    const FileSystem::OpenFolder missing(dir.filePath("missing"));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.stamp("file").exists);
    EXPECT_FALSE(missing.listWithKinds(".").has_value());
}

TEST_F(FileSystemTest, AvailableSpace)
{
    const std::optional<qint64> space = fs.availableSpace(dir.path());
    ASSERT_TRUE(space.has_value());
    // Free space changes while the tests run, so no exact number can be expected.
    EXPECT_GT(*space, 0);
    // An unknown volume answers nullopt rather than 0, which would read as a full one.
    EXPECT_EQ(fs.availableSpace(QStringLiteral("/no/such/volume/anywhere")), std::nullopt);
}

TEST_F(FileSystemTest, Sync)
{
    EXPECT_TRUE(fs.sync(dir.writeFile("f", "x")));
    EXPECT_TRUE(fs.sync(dir.path()));
    EXPECT_FALSE(fs.sync(dir.filePath("missing")));
}

// Only a flush of the contents needs the file itself.
TEST_F(FileSystemTest, SyncScopes)
{
    using Scope = FileSystem::SyncScope;
    const QString file = dir.writeFile("f", "x");
    const QString missing = dir.filePath("missing");
    struct Row
    {
        const char *name;
        QString path;
        Scope scope;
        bool synced;
    };
    // The folder entry is flushed through the parent folder. For "missing" that is the temporary
    // folder, which exists, so the sync succeeds without the file; for "none/f" it is "none",
    // which doesn't exist, so it fails.
    const std::vector<Row> rows = {
        {"contents of a file", file, Scope::Contents, true},
        {"folder entry of a file", file, Scope::FolderEntry, true},
        {"contents of a missing file", missing, Scope::Contents, false},
        {"folder entry of a missing file", missing, Scope::FolderEntry, true},
        {"both for a missing file", missing, Scope::Both, false},
        {"folder entry in a missing folder", dir.filePath("none/f"), Scope::FolderEntry, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fs.sync(row.path, row.scope), row.synced);
    }
}

TEST_F(FileSystemTest, EntryList)
{
    dir.writeFile("b.txt", "x");
    dir.writeFile("a.md", "x");
    dir.writeFile(".hidden", "x");
    dir.makeDir("sub");

    const QStringList names = fs.entryList(dir.path(), {}, FileSystem::Files | FileSystem::Dirs);
    // Compared as sets because the order of the listing isn't fixed here. A set hides duplicates,
    // so the count is checked separately.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()), (QSet<QString> {"b.txt", "a.md", "sub"}));
    EXPECT_EQ(names.size(), 3);

    const QStringList absolute = fs.entryList(
        dir.path(), {}, FileSystem::Files | FileSystem::Dirs | FileSystem::AbsolutePaths);
    ASSERT_EQ(absolute.size(), names.size());
    // Pairs the entries by index, so two listings of an unchanged folder must come in the same
    // order. The sizes are asserted first to keep the index in range.
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(absolute[i], dir.filePath(names[i]));

    // A name has to match one of the patterns: a.md matches neither. The pattern ".*" alone
    // doesn't bring in .hidden; the Hidden flag is given as well.
    const QStringList withHidden
        = fs.entryList(dir.path(), {"*.txt", ".*"}, FileSystem::Files | FileSystem::Hidden);
    EXPECT_EQ(QSet<QString>(withHidden.begin(), withHidden.end()),
              (QSet<QString> {"b.txt", ".hidden"}));
    // The exact list also shows that "." and ".." are left out.
    EXPECT_EQ(fs.entryList(dir.path(), {}, FileSystem::Dirs), QStringList {"sub"});
    // A missing folder gives the same empty list as an empty one.
    EXPECT_TRUE(fs.entryList(dir.filePath("missing")).isEmpty());
}

TEST_F(FileSystemTest, OpenNativeHandle)
{
    const NativeFileHandle missing = fs.openNativeHandle(dir.filePath("missing"));
    EXPECT_TRUE(missing.handle.isEmpty());
    EXPECT_EQ(missing.size, 0);

    const NativeFileHandle opened = fs.openNativeHandle(dir.writeFile("f", "hello"));
    // Asserted because the raw descriptor is passed to pread below.
    ASSERT_FALSE(opened.handle.isEmpty());
    EXPECT_EQ(opened.size, 5);
    char buffer[5] = {};
    // pread takes its own offset, so the check doesn't depend on where the handle is positioned.
    EXPECT_EQ(::pread(opened.handle.get(), buffer, 5, 0), 5);
    EXPECT_EQ(QByteArray(buffer, 5), "hello");
}

TEST_F(FileSystemTest, Images)
{
    // Width and height differ, so swapping them would show both in the size and in the logged
    // "3x2".
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath("i.png");
    fstest::LogCapture log(true);
    EXPECT_TRUE(fs.writeImage(path, image));
    const QImage read = fs.readImage(path);
    EXPECT_EQ(read.size(), image.size());
    // PNG is lossless, so the pixel must come back exactly.
    EXPECT_EQ(read.pixel(1, 1), image.pixel(1, 1));
    EXPECT_EQ(log.messages(QtDebugMsg),
              (QStringList {"3x2 image written to '" + path + "'",
                            "3x2 image read from '" + path + "'"}));

    const QString notImage = dir.writeFile("n.png", "not an image");
    EXPECT_TRUE(fs.readImage(notImage).isNull());
    EXPECT_FALSE(fs.writeImage(dir.filePath("missing/x.png"), image));
    const QStringList warnings = log.messages(QtWarningMsg);
    // Guards the two index accesses below. The warnings stand in call order, the failed read
    // before the failed write, and only their beginnings are compared.
    ASSERT_EQ(warnings.size(), 2);
    EXPECT_TRUE(warnings[0].startsWith("Failed to read image '" + notImage + "', "));
    EXPECT_TRUE(
        warnings[1].startsWith("Failed to write image '" + dir.filePath("missing/x.png") + "', "));
}

TEST(FileSystemPaths, LockFolderIsPrivateApplicationData)
{
    const QString folder = FileSystem::lockFolder();
    // QStandardPaths::writableLocation merely names a path and doesn't create it, so this checks
    // that the folder is really there once lockFolder has returned.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(folder, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

} // namespace
