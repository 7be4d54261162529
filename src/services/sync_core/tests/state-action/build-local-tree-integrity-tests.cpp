// The file checks of the local tree step on documents that changed in the library since the
// last sync: a source file removed or changed locally, and page files that fail to read back,
// with what each setting makes of them.

#include "fake-sync-context.h"
#include "state-action/build-local-tree-action.h"
#include "sync-test-support.h"

#include "entryfile/qzfile.h"
#include "filesystem/file-system.h"

#include "testsupport/fixtures.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

namespace integritytest {

using namespace qzsync;
using synctest::digest;
using Error = SyncReport::ErrorType;
using Info = SyncReport::InfoType;

// Names the one document of these tests. File names on disk and child paths in the tree are both
// built from its text, so the two sides match.
const entry::Id kDoc(QString("00000000-0000-4000-8000-000000000901"));

// A page file of the current version without blocks: it reads back whole.
QByteArray validPage()
{
    // The header has 33 characters, so leftJustified adds ten spaces to reach 43 bytes.
    QByteArray page("Corvantine .lines file, version=6");
    return page.leftJustified(43, ' ');
}

// A page decoder that refuses every page and names it by its absolute path, as a decoder's
// message may.
pestd::expected<void, std::string> refusingDecoder(File &file)
{
    // The path is put in on purpose: the test below searches each report's detail for the
    // temporary directory, and this message would carry it there if it were passed on as it is.
    return pestd::make_unexpected("cannot decode " + file.fileName().toStdString());
}

// The suffix is appended to the document's id, for the child node and for the file on disk alike:
// ".pdf" gives a file beside the metadata, "/a.qz" one inside the document's own directory.
struct FileRow
{
    QString suffix;
    // Empty: removed from the library since the last sync.
    QByteArray contents;
};

// One case: the files and settings that go in, and what must come out. The defaults describe a run
// with nothing to report, so a case names just what differs. Designated initializers have to
// follow the order of these fields.
struct Row
{
    const char *name;
    std::vector<FileRow> files = {};
    DeletedImmutableAction action = DeletedImmutableAction::None;
    bool integrity = false;
    // Compared as a sequence, so an extra report, a missing one or a changed order fails the case.
    std::vector<SyncReport::Type> reports = {};
    bool failed = false;
    bool rolledBack = false;
    // Suffixes again, not full paths; a child marked for download that is not listed here fails
    // the case.
    std::set<QString> forceDownload = {};
    bool decoder = false;
};

class LocalIntegrityTest : public ::testing::Test
{
protected:
    // The decoder is set through a free function and not held by the fixture, so the last one set
    // would otherwise stay in place for tests that run later.
    void TearDown() override { entry::file::setPageDecoder(nullptr); }

    // Runs the step over one document whose files the cloud has as they were at the last
    // sync; the library holds the row's versions of them.
    void run(const Row &row)
    {
        qztest::TempDir dir;
        const QString id = kDoc.toString();
        dir.writeFile(id + ".metadata", R"({"type":"DocumentType","visibleName":"x"})");
        dir.writeFile(id + ".content", "{}");
        // A new context drops the tree, marks and settings of the case before. It has to come
        // before the lines that fill it.
        context = synctest::FakeSyncContext();
        context.m_tree.metadata.version = 8;
        context.m_settings.deletedImmutableAction = row.action;
        context.m_settings.checkAndroidFileIntegrity = row.integrity;
        EntryNode &entry = context.m_tree.root.getOrCreateEntry(kDoc);
        entry.hash(Location::Previous) = NodeHash(digest('e'), 1, 1);
        // The same hash on both sides means that the cloud brings no change of its own; whatever
        // the step finds comes from the library.
        entry.hash(Location::Server) = entry.hash(Location::Previous);
        // Each file gets a digest of its own, 'a' for the first and 'b' for the second. They are
        // not taken from the contents written below, so a file that is present counts as changed
        // since the last sync.
        char seed = 'a';
        for (const FileRow &file : row.files) {
            Node &node = entry.getOrCreateChild((id + file.suffix).toUtf8());
            node.hash(Location::Previous) = NodeHash(digest(seed++), 1, 1);
            node.hash(Location::Server) = node.hash(Location::Previous);
            // Empty contents stand for a missing file, so a case cannot describe a file that
            // exists with zero bytes.
            if (!file.contents.isEmpty())
                dir.writeFile(id + file.suffix, file.contents);
        }
        entry::file::setPageDecoder(row.decoder ? &refusingDecoder : nullptr);
        EntryLocker locker({dir.path() + "/", 64, &context.m_tree, false, &context.m_request});
        // Held by the fixture, since the checks read it after run() has returned and the step is
        // gone.
        report = std::make_unique<SyncReport>(nullptr, SyncReport::engineConfig());
        BuildLocalTreeAction step({&context, dir.path() + "/", nullptr, locker, *report});
        // The spies are connected before execute(), so a signal sent during that call is counted
        // too.
        QSignalSpy succeeded(&step, &StateAction::actionSucceeded);
        QSignalSpy entryFailed(&step, &StateAction::entryFailed);
        step.execute();
        // Gives the step up to 1000 passes of the event loop, at most 5 ms each, so a step that
        // never ends fails the check below and does not hang the test.
        for (int i = 0; i < 1000 && succeeded.isEmpty(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Expected of the case with a failed document as well: that failure is told through
        // entryFailed, and the step itself still succeeds.
        EXPECT_EQ(succeeded.count(), 1) << row.name;
        failed = !entryFailed.isEmpty();
        basePath = dir.path();
    }

    // The reports of the checks, in their order.
    std::vector<SyncReport::Type> checkReports() const
    {
        // Reports of other types are left out of the comparison, so a case speaks only for these
        // four.
        static const std::set<SyncReport::Type> checks {
            Error::ImmutableFileDeleted, Error::ImmutableFileModified, Error::IntegrityCheckFailed,
            Info::RestoreAfterFailedVerification};
        std::vector<SyncReport::Type> types;
        for (const auto &msg : report->messages()) {
            if (checks.contains(msg.type))
                types.push_back(msg.type);
        }
        return types;
    }

    FileSystem fs;
    synctest::FakeSyncContext context;
    std::unique_ptr<SyncReport> report;
    bool failed = false;
    QString basePath;
};

TEST_F(LocalIntegrityTest, changedFilesAreCheckedAsTheSettingsSay)
{
    // Ten characters, padded with 'x' for the two large pages below. 0xA00000 is 10,485,760 bytes:
    // a page of just that size is expected to go unreported, and one of 10,485,759 bytes to be
    // reported, so size alone separates the two cases.
    const QByteArray corrupt = "not a page";
    using Action = DeletedImmutableAction;
    const std::vector<Row> rows {
        // A failed document is also released and rolled back.
        {.name = "removed source, fail the document",
         .files = {{".pdf", {}}},
         .action = Action::FailEntry,
         .reports = {Error::ImmutableFileDeleted},
         .failed = true,
         .rolledBack = true},
        {.name = "removed source, nothing",
         .files = {{".pdf", {}}},
         .reports = {Error::ImmutableFileDeleted}},
        {.name = "removed source, roll back",
         .files = {{".pdf", {}}},
         .action = Action::Rollback,
         .reports = {Error::ImmutableFileDeleted},
         .rolledBack = true},
        {.name = "removed source, download again",
         .files = {{".pdf", {}}},
         .action = Action::ReDownload,
         .reports = {Error::ImmutableFileDeleted},
         .forceDownload = {".pdf"}},
        {.name = "changed source",
         .files = {{".epub", "changed"}},
         .reports = {Error::ImmutableFileModified}},
        {.name = "changed source, restored",
         .files = {{".epub", "changed"}},
         .integrity = true,
         .reports = {Error::ImmutableFileModified, Info::RestoreAfterFailedVerification},
         .forceDownload = {".epub"}},
        // With an EPUB beside it, the PDF is no source and goes unchecked.
        {.name = "EPUB and PDF changed",
         .files = {{".epub", "changed"}, {".pdf", "changed too"}},
         .reports = {Error::ImmutableFileModified}},
        {.name = "EPUB changed, its PDF removed",
         .files = {{".epub", "changed"}, {".pdf", {}}},
         .reports = {Error::ImmutableFileModified}},
        {.name = "EPUB removed, its PDF changed",
         .files = {{".epub", {}}, {".pdf", "changed"}},
         .reports = {Error::ImmutableFileDeleted}},
        {.name = "page that does not read back",
         .files = {{"/a.qz", corrupt}},
         .reports = {Error::IntegrityCheckFailed}},
        {.name = "page that does not read back, restored",
         .files = {{"/a.qz", corrupt}},
         .integrity = true,
         .reports = {Error::IntegrityCheckFailed, Info::RestoreAfterFailedVerification},
         .forceDownload = {"/a.qz"}},
        {.name = "page that reads back", .files = {{"/a.qz", validPage()}}},
        {.name = "large page left unchecked",
         .files = {{"/a.qz", corrupt.leftJustified(0xA00000, 'x')}}},
        {.name = "page just under the limit",
         .files = {{"/a.qz", corrupt.leftJustified(0xA00000 - 1, 'x')}},
         .reports = {Error::IntegrityCheckFailed}},
        {.name = "page refused by its decoder",
         .files = {{"/a.qz", validPage()}},
         .reports = {Error::IntegrityCheckFailed},
         .decoder = true},
    };
    for (const Row &row : rows) {
        run(row);
        EXPECT_EQ(checkReports(), row.reports) << row.name;
        EXPECT_EQ(failed, row.failed) << row.name;
        const EntryNode &entry = context.m_tree.root.getEntry(kDoc, PESTD_HERE);
        EXPECT_EQ(entry.isMarked(Marker::Rollback), row.rolledBack) << row.name;
        std::set<QString> forced;
        // Cutting the id's length off the front of a child's path leaves the suffix, so the path
        // of the removed PDF becomes ".pdf" and can be compared with the case.
        for (const auto &child : entry.children()) {
            if (child->isMarked(Marker::ForceDownload))
                forced.insert(QString::fromUtf8(child->path()).mid(kDoc.toString().size()));
        }
        EXPECT_EQ(forced, row.forceDownload) << row.name;
        for (const auto &msg : report->messages()) {
            // Report details must not show where the library lies on disk. The case with the
            // refusing decoder puts this to the test, as its message holds the full path.
            EXPECT_FALSE(msg.detail.contains(basePath))
                << row.name << ": " << msg.detail.toStdString();
            // For a removed source the detail is the name of the setting that was applied,
            // formatted here in the same way from the case.
            if (msg.type == SyncReport::Type(Error::ImmutableFileDeleted)) {
                EXPECT_EQ(msg.detail.toStdString(), fmt::format("{}", row.action)) << row.name;
            }
        }
    }
}

} // namespace integritytest
