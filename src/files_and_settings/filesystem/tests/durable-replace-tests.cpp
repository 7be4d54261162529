/*
 * Drives durableReplace and durableMoveIn through their steps, with a fault injected at one step
 * or another, and checks what is left on disk. The large table pairs options and a fault with the
 * expected result and the expected state of the target, its ".tmp" file and its ".backup" file; a
 * loop plays each row in its own folder and file system. A separate test records the steps of a
 * successful replace, since their order cannot be seen from the files that remain. The last test
 * does the same for a file that is already written under another name.
 */
#include "filesystem/durable-replace.h"
#include "filesystem/file-system.h"

#include "failing-file-system.h"
#include "log-capture.h"
#include "step-recorder.h"

#include "testsupport/fixtures.h"

#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using fstest::FailingFileSystem;
using Operation = FailingFileSystem::Operation;
using pefs::ReplaceOptions;
using pefs::ReplaceResult;
using Leftover = ReplaceOptions::Leftover;

// Lets a failed comparison print words instead of a number. There is no default label, so a
// compiler that warns about unhandled enumerators can point here when a result is added.
const char *resultName(ReplaceResult result)
{
    switch (result) {
    case ReplaceResult::Replaced:
        return "replaced";
    case ReplaceResult::WriteFailed:
        return "write failed";
    case ReplaceResult::FlushFailed:
        return "flush failed";
    case ReplaceResult::ReadBackDiffers:
        return "read-back differs";
    case ReplaceResult::RenameFailed:
        return "rename failed";
    case ReplaceResult::FolderFlushFailed:
        return "folder flush failed";
    }
    return "?";
}

// A writer that hands the bytes to the file as a format's writer would.
pefs::ReplaceWriter writing(QByteArray data)
{
    // The bytes are captured by value because the writer is stored in a row and runs long after
    // this function has returned. A short write makes it return false, which durableReplace has to
    // report as WriteFailed.
    return [data](File &file) {
        return file.write(std::span<const char>(data.constData(), size_t(data.size())))
            == data.size();
    };
}

// Rows are filled by position, so a new field belongs at the end, with a default, as staleBackup
// has. For the contents, null and empty differ: a null array says that the file must not exist, an
// empty one would ask for an existing file without bytes.
struct ReplaceRow
{
    const char *name;
    ReplaceOptions options;
    // Sets the row's faults, after the starting files are in place and just before the replace.
    std::function<void(FailingFileSystem &)> inject;
    // Through a writer instead of bytes.
    std::optional<pefs::ReplaceWriter> writer;
    ReplaceResult result;
    // Null where the target is gone.
    QByteArray targetAfter;
    // Whether the ".tmp" file beside the target still exists afterwards.
    bool temporaryLeft;
    // Null where no backup is left.
    QByteArray backupAfter;
    // A backup that an earlier replace left.
    QByteArray staleBackup = {};
};

// Whatever step fails, the target is whole old or whole new contents, and the temporary
// file and the backup are left as the options say.
TEST(DurableReplace, EachFailingStepLeavesAWholeVersion)
{
    const QByteArray old = "old contents";
    const QByteArray fresh = "new contents";
    const auto noFault = [](FailingFileSystem &) {};
    const ReplaceOptions backup {.keepBackup = true};
    // The text given with a fault picks the step it hits. Sync on ".tmp" is the flush of the
    // contents, Sync on "target" the flush of the folder entry. Without a backup the new file
    // moves in by one Replace; with keepBackup there are two Renames, "target" to ".backup" and
    // then ".tmp" to "target". After a failed write the temporary file is gone under any options
    // used here, while a failed flush, read-back or rename leaves it unless leftover says
    // otherwise. Once the rename is done the target holds the new contents, even if the folder
    // flush then fails.
    const std::vector<ReplaceRow> rows = {
        {"replaced", {}, noFault, {}, ReplaceResult::Replaced, fresh, false, {}},
        {"write fails",
         {},
         [](auto &fs) { fs.fail(Operation::WriteFile, ".tmp"); },
         {},
         ReplaceResult::WriteFailed,
         old,
         false,
         {}},
        // As on a full disk: the temporary file holds some of the contents, or none.
        {"bytes' write does not land",
         {},
         [](auto &fs) { fs.setFileFaults({.flushFails = true}, ".tmp"); },
         {},
         ReplaceResult::WriteFailed,
         old,
         false,
         {}},
        {"writer's buffered write does not land",
         {},
         [](auto &fs) { fs.setFileFaults({.flushFails = true}, ".tmp"); },
         writing(fresh),
         ReplaceResult::WriteFailed,
         old,
         false,
         {}},
        {"writer gives up, temporary removed",
         {.leftover = Leftover::Remove},
         noFault,
         [](File &) { return false; },
         ReplaceResult::WriteFailed,
         old,
         false,
         {}},
        {"flush fails",
         {},
         [](auto &fs) { fs.fail(Operation::Sync, ".tmp"); },
         {},
         ReplaceResult::FlushFailed,
         old,
         true,
         {}},
        {"flush not asked for",
         {.flushContents = false},
         [](auto &fs) { fs.fail(Operation::Sync, ".tmp"); },
         {},
         ReplaceResult::Replaced,
         fresh,
         false,
         {}},
        {"read-back differs",
         {.readBack = true},
         [](auto &fs) { fs.setFileFaults({.corruptRead = true}, ".tmp"); },
         {},
         ReplaceResult::ReadBackDiffers,
         old,
         true,
         {}},
        {"read-back differs, rejected file removed",
         {.readBack = true, .leftover = Leftover::RemoveRejected},
         [](auto &fs) { fs.setFileFaults({.corruptRead = true}, ".tmp"); },
         {},
         ReplaceResult::ReadBackDiffers,
         old,
         false,
         {}},
        {"format's reader refuses the written file",
         {.readBack = true,
          .readsBack = [](const QString &) { return false; },
          .leftover = Leftover::RemoveRejected},
         noFault,
         writing(fresh),
         ReplaceResult::ReadBackDiffers,
         old,
         false,
         {}},
        {"format's reader takes it",
         {.readBack = true,
          .readsBack = [fresh](const QString &path) { return qztest::readFile(path) == fresh; }},
         noFault,
         writing(fresh),
         ReplaceResult::Replaced,
         fresh,
         false,
         {}},
        {"rename fails",
         {},
         [](auto &fs) { fs.fail(Operation::Replace, ".tmp"); },
         {},
         ReplaceResult::RenameFailed,
         old,
         true,
         {}},
        {"rename fails, temporary removed",
         {.leftover = Leftover::Remove},
         [](auto &fs) { fs.fail(Operation::Replace, ".tmp"); },
         {},
         ReplaceResult::RenameFailed,
         old,
         false,
         {}},
        {"folder flush fails",
         {},
         [](auto &fs) { fs.fail(Operation::Sync, "target"); },
         {},
         ReplaceResult::FolderFlushFailed,
         fresh,
         false,
         {}},
        {"folder flush not asked for",
         {.flushFolder = false},
         [](auto &fs) { fs.fail(Operation::Sync, "target"); },
         {},
         ReplaceResult::Replaced,
         fresh,
         false,
         {}},
        {"backup dropped once the folder is flushed",
         backup,
         noFault,
         {},
         ReplaceResult::Replaced,
         fresh,
         false,
         {},
         "stale"},
        {"backup kept when the folder flush fails",
         backup,
         [](auto &fs) { fs.fail(Operation::Sync, "target"); },
         {},
         ReplaceResult::FolderFlushFailed,
         fresh,
         false,
         old},
        {"old file can't be moved aside",
         backup,
         [](auto &fs) { fs.fail(Operation::Rename, "target"); },
         {},
         ReplaceResult::RenameFailed,
         old,
         true,
         {}},
        {"new file can't take the name, old one put back",
         backup,
         [](auto &fs) { fs.fail(Operation::Rename, ".tmp"); },
         {},
         ReplaceResult::RenameFailed,
         old,
         true,
         {}},
        // The temporary file stays even when asked to go: it is the newest whole copy and
        // the backup the other one.
        {"neither file can take the name",
         {.keepBackup = true, .leftover = Leftover::Remove},
         [](auto &fs) {
             // The old file has already moved to ".backup" when the first fault stops the new one
             // from taking the name; the second stops the old one from going back. No file is left
             // under the target's name, so both others must stay. In the row before, only the
             // first fault is set and the old file returns.
             fs.fail(Operation::Rename, ".tmp");
             fs.fail(Operation::Rename, ".backup");
         },
         {},
         ReplaceResult::RenameFailed,
         {},
         true,
         old},
    };
    for (const ReplaceRow &row : rows) {
        SCOPED_TRACE(row.name);
        FailingFileSystem fs;
        qztest::TempDir dir;
        const QString path = dir.writeFile("target", old);
        // The earlier backup must not block the new one: the row that sets it expects Replaced,
        // with no backup left at the end.
        if (!row.staleBackup.isNull())
            dir.writeFile("target.backup", row.staleBackup);
        row.inject(fs);
        // The two overloads differ in who writes the temporary file: the row's writer, or the
        // service itself from the bytes.
        const ReplaceResult result = row.writer ? fs.durableReplace(path, *row.writer, row.options)
                                                : fs.durableReplace(path, fresh, row.options);
        EXPECT_STREQ(resultName(result), resultName(row.result));
        // Existence is checked apart from the contents, so that a missing file is not mistaken for
        // an empty one.
        EXPECT_EQ(QFileInfo::exists(path), !row.targetAfter.isNull());
        if (!row.targetAfter.isNull()) {
            EXPECT_EQ(qztest::readFile(path), row.targetAfter);
        }
        EXPECT_EQ(QFileInfo::exists(path + ".tmp"), row.temporaryLeft);
        EXPECT_EQ(QFileInfo::exists(path + ".backup"), !row.backupAfter.isNull());
        if (!row.backupAfter.isNull()) {
            EXPECT_EQ(qztest::readFile(path + ".backup"), row.backupAfter);
        }
    }
}

// The previous version goes only after the folder entry of the new one is on disk.
TEST(DurableReplace, BackupGoesAfterTheFolderFlush)
{
    fstest::StepRecorder fs;
    qztest::TempDir dir;
    const QString path = dir.writeFile("target", "old");
    // The contents are synced before the file takes the target's name; otherwise a crash could
    // leave that name on data that never reached the disk. Between the two renames no file has the
    // name, and the old version is found only as the backup.
    ASSERT_EQ(fs.durableReplace(path, "new", {.keepBackup = true}), ReplaceResult::Replaced);
    EXPECT_EQ(fs.steps,
              (QStringList {"sync contents of target.tmp", "rename target to target.backup",
                            "rename target.tmp to target", "sync folder entry of target",
                            "remove target.backup"}));
}

// A file that another writer made under the temporary name gets the same steps.
TEST(DurableReplace, MovesInAFileWrittenElsewhere)
{
    const auto noFault = [](FailingFileSystem &) {};
    // With written false there is no file to move in, and that must be reported as a failed write
    // with the target untouched.
    struct Row
    {
        const char *name;
        bool written;
        std::function<void(FailingFileSystem &)> inject;
        ReplaceResult result;
        QByteArray targetAfter;
    };
    const std::vector<Row> rows = {
        {"moved in", true, noFault, ReplaceResult::Replaced, "printed"},
        {"nothing written", false, noFault, ReplaceResult::WriteFailed, "old"},
        {"flush fails", true, [](auto &fs) { fs.fail(Operation::Sync, ".temp"); },
         ReplaceResult::FlushFailed, "old"},
        {"rename fails", true, [](auto &fs) { fs.fail(Operation::Replace, ".temp"); },
         ReplaceResult::RenameFailed, "old"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        FailingFileSystem fs;
        qztest::TempDir dir;
        const QString path = dir.writeFile("target", "old");
        if (row.written)
            dir.writeFile("target.temp", "printed");
        row.inject(fs);
        // The caller chooses the temporary name here, so the faults match ".temp", not ".tmp". The
        // default options keep no backup, which is why the failing rename is injected as Replace.
        EXPECT_STREQ(resultName(fs.durableMoveIn(path + ".temp", path, {})),
                     resultName(row.result));
        // In the three failing rows the target must still hold "old": none of them gets as far as
        // a finished rename.
        EXPECT_EQ(qztest::readFile(path), row.targetAfter);
    }
}

} // namespace
