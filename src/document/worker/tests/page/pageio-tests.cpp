/*
 * Runs page loads and stores against real files in a temporary folder and checks both the result
 * and which files remain. The load tests put a page file, a ".tmp" and a ".backup" side by side
 * and check which copy is taken. The store tests record the file steps or make one fail, then load
 * the page again through a separate Page object. Stroke counts tell the copies apart: each version
 * of the page is given a different number, so the loaded count names its source.
 */
#include "worker/page/pageio.h"

#include "page-test-support.h"

#include "scene/pagefile/pagefile-header.h"

#include "filesystem/file-system.h"

#include "testsupport/category-log.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

using pagetest::HeldPage;
using pagetest::LibraryFixture;
using Fs = fstest::FailingFileSystem::Operation;

// A version-6 page file with count strokes at path.
void writePageFile(const LibraryFixture &library, const QString &path, int count)
{
    HeldPage held(library.files, library.pageId);
    pagetest::appendStrokes(held.page.scene(), count);
    // A failed ASSERT leaves only this helper, not the test that called it, so a caller goes on to
    // its own checks.
    ASSERT_EQ(PageIO::storeLines(held.page, path, 6), LinesWriteResult::Written)
        << path.toStdString();
}

// Gives just the header, so that a test can put a body of its own behind a version number of its
// choice.
QByteArray headerOf(int version)
{
    return scenefile::versionHeader(static_cast<unsigned>(version));
}

enum class Copy { None, Valid, Broken, TooNew, Empty };

// The stroke count matters for a Valid copy only; the other kinds are written without looking at
// it.
struct Candidate
{
    Copy copy;
    int strokes;
};

// Puts one copy at exactly the path given, so the same code makes the page file, the temporary and
// the backup. It returns void because the ASSERT macros need that.
void place(const LibraryFixture &library, const QString &path, Candidate candidate)
{
    switch (candidate.copy) {
    case Copy::None:
        return;
    case Copy::Valid:
        // Written at a scratch name and moved, so that the store leaves nothing else behind.
        writePageFile(library, path + ".scratch", candidate.strokes);
        // QFile::rename does not replace an existing file, so the path must still be free; each
        // test places every copy once in a fresh folder.
        ASSERT_TRUE(QFile::rename(path + ".scratch", path));
        return;
    case Copy::Broken:
        // The header names a version the loader takes, so it is the body that makes this copy fail
        // and lets the load go on to the next one.
        ASSERT_TRUE(qztest::writeFile(path, headerOf(6) + QByteArray(40, '\xee')));
        return;
    case Copy::TooNew:
        // Here the header alone settles the matter: the load reports version 7 and does not turn
        // to another copy.
        ASSERT_TRUE(qztest::writeFile(path, headerOf(7) + QByteArray(40, '\0')));
        return;
    case Copy::Empty:
        ASSERT_TRUE(qztest::writeFile(path, {}));
        return;
    }
}

// One starting state of the three files and what a load must make of it. The strokes are compared
// only when the status is Success.
struct LoadRow
{
    const char *name;
    Candidate page;
    Candidate temporary;
    Candidate backup;
    PageIO::LoadPageStatus status;
    int version;
    int strokes;
    // Which copies exist afterwards.
    bool pageAfter;
    bool temporaryAfter;
    bool backupAfter;
    // Whether the backup was modified after the page file; a store leaves it older.
    bool backupNewer = false;
};

// GoogleTest finds this by the argument's type and prints the row's name in place of its raw
// bytes.
void PrintTo(const LoadRow &row, std::ostream *out)
{
    *out << row.name;
}

class PageLoadRecovery : public ::testing::TestWithParam<LoadRow>
{ };

TEST_P(PageLoadRecovery, TakesTheNewestCompleteCopy)
{
    const LoadRow &row = GetParam();
    LibraryFixture library;
    ASSERT_TRUE(FileSystem::instance().mkpath(library.files.documentPath()));
    const QString path = library.pagePath();
    place(library, path, row.page);
    place(library, path + ".tmp", row.temporary);
    place(library, path + ".backup", row.backup);
    FileSystem &fs = FileSystem::instance();
    if (fs.exists(path) && fs.exists(path + ".backup")) {
        // Files written moments apart could carry nearly the same time, so the order is set by
        // hand: the backup becomes 60 seconds older than the page, or 60 seconds newer where the
        // row asks for it. Both files must exist for the comparison to mean anything.
        const QDateTime backupTime = fs.lastModified(path).addSecs(row.backupNewer ? 60 : -60);
        ASSERT_TRUE(
            fs.setFileTime(path + ".backup", backupTime, QFileDevice::FileModificationTime));
    }

    Page page;
    page.lock();
    // The last option is the lowest version accepted; with 3 the version-6 copies pass, and
    // version 7 fails for being too new, not too old.
    const PageIO::LoadPageResult result
        = PageIO::loadPage(page, {library.files, library.pageId}, {true, true, true, false, 3});
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.version, row.version);
    if (row.status == PageIO::LoadPageStatus::Success) {
        EXPECT_EQ(pagetest::strokeCount(page.scene()), row.strokes);
    }
    // The files are checked as well as the result, since a load may rename or remove copies. A
    // copy that was read but is still under its own name was used in place.
    EXPECT_EQ(QFile::exists(path), row.pageAfter);
    EXPECT_EQ(QFile::exists(path + ".tmp"), row.temporaryAfter);
    EXPECT_EQ(QFile::exists(path + ".backup"), row.backupAfter);
    page.unlock();
}

constexpr Candidate none {Copy::None, 0};
using Status = PageIO::LoadPageStatus;

// Each row gives the page, the temporary and the backup, then the status, version and strokes,
// then which of the three files remain. In "backup newer than the page taken" the page has 2
// strokes and the backup 1; the load finds 1 and the backup's name is gone while the page's
// exists, so the backup has replaced the page. With a broken page and a temporary of 3 strokes the
// load finds 3, yet both files stay, so nothing was moved over the broken page.
INSTANTIATE_TEST_SUITE_P(
    Candidates, PageLoadRecovery,
    ::testing::Values(
        LoadRow {"nothing", none, none, none, Status::NoFile, 5, 0, false, false, false},
        LoadRow {
            "page only", {Copy::Valid, 2}, none, none, Status::Success, 6, 2, true, false, false},
        LoadRow {"missing page, temporary moved back",
                 none,
                 {Copy::Valid, 3},
                 none,
                 Status::Success,
                 6,
                 3,
                 true,
                 false,
                 false},
        LoadRow {"missing page, broken temporary, backup moved back",
                 none,
                 {Copy::Broken, 0},
                 {Copy::Valid, 4},
                 Status::Success,
                 6,
                 4,
                 true,
                 false,
                 false},
        LoadRow {"stale temporary removed",
                 {Copy::Valid, 2},
                 {Copy::Valid, 5},
                 none,
                 Status::Success,
                 6,
                 2,
                 true,
                 false,
                 false},
        LoadRow {"backup left by a store removed",
                 {Copy::Valid, 2},
                 none,
                 {Copy::Valid, 1},
                 Status::Success,
                 6,
                 2,
                 true,
                 false,
                 false},
        LoadRow {"backup newer than the page taken",
                 {Copy::Valid, 2},
                 {Copy::Broken, 0},
                 {Copy::Valid, 1},
                 Status::Success,
                 6,
                 1,
                 true,
                 false,
                 false,
                 true},
        LoadRow {"broken page, temporary read in place",
                 {Copy::Broken, 0},
                 {Copy::Valid, 3},
                 none,
                 Status::Success,
                 6,
                 3,
                 true,
                 true,
                 false},
        LoadRow {"broken page and temporary, backup read, no rename",
                 {Copy::Broken, 0},
                 {Copy::Broken, 0},
                 {Copy::Valid, 1},
                 Status::Success,
                 6,
                 1,
                 true,
                 true,
                 true},
        LoadRow {"too new page does not fall back to older copies",
                 {Copy::TooNew, 0},
                 {Copy::Valid, 3},
                 {Copy::Valid, 1},
                 Status::LinesFileVersionError,
                 7,
                 0,
                 true,
                 true,
                 true},
        LoadRow {"too new temporary does not fall back to the backup",
                 none,
                 {Copy::TooNew, 0},
                 {Copy::Valid, 1},
                 Status::LinesFileVersionError,
                 7,
                 0,
                 false,
                 true,
                 true}),
    [](const auto &info) {
        // GoogleTest takes only letters, digits and underscores in these names, and they must
        // differ from row to row. "page only" becomes "page_only". The cast is needed because
        // isalnum is undefined for negative values.
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

TEST(PageIO, EmptyPageFileFailsWithItsSignature)
{
    LibraryFixture library;
    ASSERT_TRUE(FileSystem::instance().mkpath(library.files.documentPath()));
    ASSERT_TRUE(qztest::writeFile(library.pagePath(), {}));
    Page page;
    page.lock();
    const auto result = PageIO::loadPage(page, {library.files, library.pageId}, {});
    // An empty file is not a missing one: the load gives OtherError and version 0, where a page
    // without any copy gives NoFile and version 5.
    EXPECT_EQ(result.status, PageIO::LoadPageStatus::OtherError);
    EXPECT_EQ(result.version, 0);
    EXPECT_EQ(result.message, "qz:0:e3b0c442");
    page.unlock();
}

TEST(PageIO, VersionBelowTheMinimumIsAVersionError)
{
    LibraryFixture library;
    HeldPage held(library.files, library.pageId);
    pagetest::appendStrokes(held.page.scene(), 2);
    ASSERT_EQ(PageIO::storeLines(held.page, library.pagePath(), 5), LinesWriteResult::Written);
    Page page;
    page.lock();
    // The minimum is 6 here and the file was stored as version 5. The result carries the version
    // found in the file, not the minimum it missed.
    const auto result
        = PageIO::loadPage(page, {library.files, library.pageId}, {true, false, false, false, 6});
    EXPECT_EQ(result.status, PageIO::LoadPageStatus::LinesFileVersionError);
    EXPECT_EQ(result.version, 5);
    page.unlock();
}

// Every step of a store as the file system sees it.
class RecordingFileSystem : public fstest::FailingFileSystem
{
public:
    bool rename(const QString &from, const QString &to) override
    {
        // The step is noted before the call is passed on, so the list shows what was tried, in
        // order, whether or not it succeeded.
        steps << QStringLiteral("rename %1 %2").arg(tail(from), tail(to));
        return FailingFileSystem::rename(from, to);
    }
    bool sync(const QString &path, SyncScope scope) override
    {
        steps << QStringLiteral("sync %1").arg(tail(path));
        return FailingFileSystem::sync(path, scope);
    }
    bool remove(const QString &path) override
    {
        // Only removals of existing files are noted, so an attempt to clear away a file that is
        // not there does not disturb the expected list.
        if (exists(path))
            steps << QStringLiteral("remove %1").arg(tail(path));
        return FailingFileSystem::remove(path);
    }
    // Cuts the folder and the page id off, which change with every run: "folder/id.qz.tmp" becomes
    // ".qz.tmp".
    static QString tail(const QString &path) { return path.mid(path.indexOf(".qz")); }

    QStringList steps;
};

TEST(PageIO, StoreFlushesTheNewFileBeforeTheRenamesAndTheFolderAfterThem)
{
    qztest::TempDir dir;
    RecordingFileSystem fileSystem;
    const entry::Files files(dir.path(), entry::Id(QUuid::createUuid()));
    const QString pageId = pagetest::newId();
    HeldPage held(files, pageId);
    pagetest::appendStrokes(held.page.scene(), 1);
    ASSERT_EQ(PageIO::storePage(nullptr, {&held.page, {files, pageId}, false}),
              PageIO::StorePageResult::AllStored);
    // The first store had no old page file to move aside. Clearing the list here leaves just the
    // steps of a store that replaces a page, which is the case compared below.
    fileSystem.steps.clear();
    pagetest::appendStrokes(held.page.scene(), 1);
    ASSERT_EQ(PageIO::storePage(nullptr, {&held.page, {files, pageId}, false}),
              PageIO::StorePageResult::AllStored);
    // FileSystem::sync flushes the file and then its folder.
    EXPECT_EQ(fileSystem.steps,
              QStringList({"sync .qz.tmp", "rename .qz .qz.backup", "rename .qz.tmp .qz",
                           "sync .qz", "remove .qz.backup"}));
    // One stroke from each store, so 2 shows that the second store is the one in place.
    EXPECT_EQ(pagetest::loadedStrokeCount(files, pageId), 2);
}

// One fault during a store that replaces a 1-stroke page with a 2-stroke page.
struct StoreFaultRow
{
    const char *name;
    // The failing operation; none where the new file reads back changed instead.
    std::optional<Fs> operation;
    // Selects the file that fails by the end of its path. For a rename this is the source: ".qz"
    // stops the old page from becoming the backup, ".qz.tmp" stops the new file from taking its
    // place.
    QString suffix;
    // What an ordinary load finds afterwards: the old content (1 stroke) or the new (2).
    int strokesAfterLoad;
};

void PrintTo(const StoreFaultRow &row, std::ostream *out)
{
    *out << row.name;
}

class PageStoreFaults : public ::testing::TestWithParam<StoreFaultRow>
{ };

// A store whose file steps fail reports the failure, and the files still load as one whole
// version of the page.
TEST_P(PageStoreFaults, FailureIsReportedAndAWholeCopyStays)
{
    const StoreFaultRow &row = GetParam();
    LibraryFixture library;
    HeldPage held(library.files, library.pageId);
    pagetest::appendStrokes(held.page.scene(), 1);
    // The handle points at the held page, so the same handle stores whatever the scene contains at
    // the time of each call.
    const PageHandle handle {&held.page, {library.files, library.pageId}, false};
    ASSERT_EQ(PageIO::storePage(nullptr, handle), PageIO::StorePageResult::AllStored);

    pagetest::appendStrokes(held.page.scene(), 1);
    fstest::FileFaults changedOnReading;
    // The write itself goes through and only reading the file gives changed bytes, so the store
    // can notice this fault only by reading the new file back.
    changedOnReading.corruptRead = true;
    if (row.operation)
        library.fileSystem.fail(*row.operation, row.suffix);
    else
        library.fileSystem.setFileFaults(changedOnReading, row.suffix);
    // The old and the new content differ by one stroke. The fault is lifted after this call and
    // before the load, so that the load sees the files as the store left them and does not run
    // into the same fault.
    EXPECT_EQ(PageIO::storePage(nullptr, handle), PageIO::StorePageResult::LinesError);
    if (row.operation)
        library.fileSystem.heal(*row.operation);
    else
        library.fileSystem.setFileFaults({}, row.suffix);

    // Nothing is left that a later load would take for a newer copy.
    if (!row.operation) {
        // Checked for this fault only; for the failing operations the test leaves open whether the
        // temporary remains.
        EXPECT_FALSE(QFile::exists(library.pagePath() + QStringLiteral(".tmp")));
    }
    EXPECT_EQ(pagetest::loadedStrokeCount(library.files, library.pageId), row.strokesAfterLoad);
}

// All four rows expect the old content. For "new file into place" the old page has already become
// the backup when the rename fails. A load would prefer a whole temporary over a backup when the
// page is missing, so finding 1 stroke means the store moved the backup back first.
INSTANTIATE_TEST_SUITE_P(
    Steps, PageStoreFaults,
    ::testing::Values(StoreFaultRow {"flush of the new file", Fs::Sync, ".qz.tmp", 1},
                      StoreFaultRow {"old file to backup", Fs::Rename, ".qz", 1},
                      StoreFaultRow {"new file into place", Fs::Rename, ".qz.tmp", 1},
                      StoreFaultRow {"new file does not read back", std::nullopt, ".qz.tmp", 1}),
    [](const auto &info) { return std::to_string(info.index); });

TEST(PageIO, RenameFailureWithoutAWayBackLeavesTheNewFileToTheNextLoad)
{
    LibraryFixture library;
    HeldPage held(library.files, library.pageId);
    pagetest::appendStrokes(held.page.scene(), 1);
    const PageHandle handle {&held.page, {library.files, library.pageId}, false};
    ASSERT_EQ(PageIO::storePage(nullptr, handle), PageIO::StorePageResult::AllStored);
    pagetest::appendStrokes(held.page.scene(), 1);
    // Neither the new file nor the backup can be moved to the page file's name.
    library.fileSystem.fail(Fs::Rename, ".qz.tmp");
    // Moving the old page to the backup name starts from ".qz" and so still works. After it, both
    // ways to fill the page's name are blocked, which leaves a 2-stroke temporary and a 1-stroke
    // backup.
    library.fileSystem.fail(Fs::Rename, ".qz.backup");
    // The store reports a failure even though the new content is whole on disk.
    EXPECT_EQ(PageIO::storePage(nullptr, handle), PageIO::StorePageResult::LinesError);
    // Renames must work again before the load, because the load repairs the folder by a rename of
    // its own.
    library.fileSystem.heal(Fs::Rename);
    EXPECT_FALSE(QFile::exists(library.pagePath()));

    EXPECT_EQ(pagetest::loadedStrokeCount(library.files, library.pageId), 2);
    // The load did more than read the temporary: it gave the page file its name back.
    EXPECT_TRUE(QFile::exists(library.pagePath()));
}

TEST(PageIO, StoreWithoutADocumentFolderWritesNothing)
{
    LibraryFixture library;
    // A file where the document folder should be.
    ASSERT_TRUE(qztest::writeFile(library.files.documentPath(), "x"));
    HeldPage held(library.files, library.pageId);
    // The capture has to exist before the store, or the warnings would pass unseen.
    qztest::CategoryLogCapture log("qz.page.io");
    EXPECT_EQ(PageIO::storePage(nullptr, {&held.page, {library.files, library.pageId}, false}),
              PageIO::StorePageResult::LinesError);
    // A single store gives this warning twice.
    EXPECT_EQ(log.messages(QtWarningMsg).count("Unable to create lines directory"), 2);
    EXPECT_FALSE(QFile::exists(library.pagePath() + ".tmp"));
}

TEST(PageIO, SideFilesApplyOnlyBelowVersionSix)
{
    // Both rounds use the same stroke and the same highlights file, so the page's version is the
    // only difference between them.
    for (const int version : {5, 6}) {
        LibraryFixture library;
        {
            // The inner block ends the writing page and its lock before another Page object reads
            // the file.
            HeldPage held(library.files, library.pageId);
            pagetest::appendStrokes(held.page.scene(), 1);
            ASSERT_EQ(PageIO::storeLines(held.page, library.pagePath(), version),
                      LinesWriteResult::Written);
        }
        // writeFile takes a path relative to the temporary folder, so the folder and the slash
        // after it are cut off: for a folder path of 6 characters, mid starts at 7.
        library.dir.writeFile(
            library.files.pageHighlightsPath(library.pageId).mid(library.dir.path().size() + 1),
            R"({"highlights": [[{"start": 1, "length": 2, "text": "ab", "color": 3,
                                 "rects": [{"x": 0, "y": 0, "width": 5, "height": 5}]}]]})");
        Page page;
        page.lock();
        ASSERT_EQ(PageIO::loadPage(page, {library.files, library.pageId}, {}).status,
                  PageIO::LoadPageStatus::Success);
        const auto node = page.scene().tree().findNode(page.scene().layerIdAt(0));
        ASSERT_TRUE(node);
        const auto ranges = node->items(SceneItem::GlyphRange);
        // The side file holds one highlight with one rectangle. It becomes one item in a version-5
        // page and is left out of a version-6 page.
        EXPECT_EQ(ranges.size(), version == 5 ? 1 : 0) << version;
        // The highlights come first in their layer, ahead of the strokes.
        if (version == 5) {
            EXPECT_EQ(node->items(0).value(0)->type(), SceneItem::GlyphRange);
        }
        page.unlock();
    }
}

} // namespace
