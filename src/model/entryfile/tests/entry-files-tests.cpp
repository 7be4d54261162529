/*
 * Checks the Files class, which maps one entry id under a root folder to the paths of the entry's
 * files, and lists, measures and deletes them. Each test lays out real files in a temporary
 * folder, calls Files and then looks at what is left on disk. Deletion is the delicate part: a
 * marker is written before anything is removed, so that an interrupted deletion can be found
 * again. The tests provoke failing writes and removals to prove that order, and compare the log
 * messages that result.
 */
#include "entryfile/entry-files.h"

#include "entryfile/helper-functions.h"

#include "entryfile-test-support.h"
#include "failing-file-system.h"

#include "testsupport/fixtures.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using eftest::uuid;
using entry::Files;
using entry::Id;
using Op = fstest::FailingFileSystem::Operation;

// Every test gets a fresh folder and a Files object for entry uuid(1). m_dir has to be declared
// before m_files, because members are built in declaration order and m_files takes its root from
// m_dir. m_fs is not handed to m_files; the tests rely on its failures and call counts applying to
// m_files all the same.
class EntryFilesTest : public ::testing::Test
{
protected:
    EntryFilesTest() : m_files(m_dir.path(), Id(uuid(1))) { }

    QString file(const QString &relative) const { return m_dir.filePath(relative); }
    bool exists(const QString &relative) const { return QFileInfo::exists(file(relative)); }
    // "<id>" + tail, relative to the root.
    QString doc(const QString &tail = {}) const { return uuid(1) + tail; }
    // The offset of 100 keeps resource names apart from the small numbers used for entries and
    // pages: resource(1) is uuid(101) + ".png", while uuid(1) is the entry itself.
    QString resource(int n, const char *extension = ".png") const
    {
        return uuid(100 + n) + QString::fromLatin1(extension);
    }

    qztest::TempDir m_dir;
    fstest::FailingFileSystem m_fs;
    Files m_files;
    const QString m_page = uuid(2);
};

TEST_F(EntryFilesTest, PathsWithAndWithoutTrailingSlash)
{
    const Files withSlash(m_dir.path() + u'/', Id(uuid(1)));
    const QString root = m_dir.path() + u'/';
    // The root is given without a slash in m_files and with one in withSlash; both must end up
    // with exactly one.
    EXPECT_EQ(m_files.rootPath(), root);
    EXPECT_EQ(withSlash.metadataPath(), m_files.metadataPath());
    EXPECT_EQ(m_files.metadataPath(), root + doc(".metadata"));
    EXPECT_EQ(m_files.externalDocumentPath(u"pdf"), root + doc(".pdf"));
    EXPECT_EQ(m_files.documentPath(), root + doc());
    EXPECT_EQ(m_files.documentFilePrefix(), m_files.documentPath());
    EXPECT_EQ(m_files.pageLinesPath(m_page), root + doc("/" + m_page + ".qz"));
    EXPECT_EQ(m_files.pageThumbnailPath(m_page), root + doc(".thumbnails/" + m_page + ".png"));
    EXPECT_EQ(m_files.coverThumbnailPath(), root + doc(".thumbnails/cover.png"));
    EXPECT_EQ(m_files.resourcePath(m_page, resource(1)),
              root + doc("/" + m_page + "/" + resource(1)));
    EXPECT_EQ(m_files.tombstoneResourcePath(m_page, resource(1)),
              m_files.resourcePath(m_page, resource(1)) + ".tombstone");
    EXPECT_EQ(m_files.staleResourcePath(m_page), root + doc("/" + m_page + ".staleresources"));
    // Older documents name their page files by number.
    EXPECT_EQ(m_files.pageLinesPath(u"3"), root + doc("/3.qz"));
    EXPECT_EQ(Files::buildResourcePath(Id("d"), u"p", u"n"), QByteArray("d/p/n"));
    EXPECT_EQ(m_files.lockFilePath(), entry::file::lockFileLocation() + "/" + doc(".lock"));
    // An empty root still gains the slash, so the path starts at "/".
    EXPECT_EQ(Files(u"", Id(uuid(1))).metadataPath(), "/" + doc(".metadata"));
    EXPECT_EQ(m_files.documentFilePaths().size(), 9);
    EXPECT_EQ(m_files.documentFilePaths().last(), root + doc(".template"));
}

// The entry-level files that conflicts copy and the size counts, in the entry's file order,
// and which of them each device keeps for itself, so that sync leaves them out.
TEST_F(EntryFilesTest, EntryLevelFilesInTheirOrderAndThoseEachDeviceKeeps)
{
    QStringList expected;
    for (const char *suffix : {".content", ".pagedata", ".metadata", ".pdf", ".epub", ".epubindex",
                               ".crdt", ".local", ".template"})
        expected.append(m_dir.path() + u'/' + doc(QString::fromLatin1(suffix)));
    // The comparison covers the order as well as the content, so a new suffix has to be put in the
    // right place here too.
    EXPECT_EQ(m_files.documentFilePaths(), expected);

    const std::pair<const char16_t *, bool> rows[] = {
        {u".epubindex", true}, {u".local", true},       {u".thumbnails", true},
        {u".pdf", false},      {u".epub", false},       {u".content", false},
        {u".metadata", false}, {u".crdt", false},       {u".template", false},
        {u"", false},          {u".highlights", false}, {u".epubindex.remote", false},
    };
    // The suffix has to match as a whole: ".epubindex" is local, but its conflict copy
    // ".epubindex.remote" is not, and neither is the empty suffix.
    for (const auto &[suffix, local] : rows)
        EXPECT_EQ(Files::isDeviceLocalSuffix(QStringView(suffix)), local)
            << QString::fromUtf16(suffix).toStdString();
}

TEST_F(EntryFilesTest, DeletingPageFilesOfAPageWithoutFiles)
{
    // The document folder has to exist, since the stale marker is placed in it before the deletion
    // starts.
    m_dir.makeDir(doc());
    EXPECT_TRUE(m_files.deletePageFiles(m_page));
    // Nothing was there to remove, which counts as success, so the marker is gone again.
    EXPECT_FALSE(m_files.pageHasStaleMarker(m_page));

    // Entry uuid(9) has no folder, so its marker cannot be written and the deletion reports
    // failure at that first step.
    const Files missing(m_dir.path(), Id(uuid(9)));
    eftest::Log log("qz.entryfile");
    EXPECT_FALSE(missing.deletePageFiles(m_page));
    EXPECT_EQ(log.criticals(), QStringList {"Failed to set stale marker for page " + m_page});
}

TEST_F(EntryFilesTest, DeletingPageFilesRemovesEverything)
{
    m_dir.writeFile(doc("/" + m_page + ".qz"), "lines");
    m_dir.writeFile(doc("/" + m_page + ".qz.tmp"), "t");
    m_dir.writeFile(doc("/" + m_page + ".qz.backup"), "b");
    m_dir.writeFile(doc("/" + m_page + "-metadata.json"), "{}");
    m_dir.writeFile(doc(".thumbnails/" + m_page + ".png"), "png");
    m_dir.writeFile(doc("/" + m_page + "/" + resource(1)), "r");
    // A second page in the same document shows that the deletion is limited to the files of the
    // page it was given.
    const QString other = uuid(3);
    m_dir.writeFile(doc("/" + other + ".qz"), "other");

    EXPECT_TRUE(m_files.deletePageFiles(m_page));
    // The list includes the stale marker, which must not outlive a complete deletion, and the
    // page's resource folder itself, not just the files in it.
    for (const QString &gone :
         {doc("/" + m_page + ".qz"), doc("/" + m_page + ".qz.tmp"),
          doc("/" + m_page + ".qz.backup"), doc("/" + m_page), doc("/" + m_page + "-metadata.json"),
          doc(".thumbnails/" + m_page + ".png"), doc("/" + m_page + ".staleresources")})
        EXPECT_FALSE(exists(gone)) << gone.toStdString();
    EXPECT_TRUE(exists(doc("/" + other + ".qz")));
}

TEST_F(EntryFilesTest, APageFileThatStaysLeavesTheStaleMarker)
{
    m_dir.writeFile(doc("/" + m_page + ".qz"), "lines");
    m_dir.writeFile(doc("/" + m_page + "/" + resource(1)), "r");
    // Just the removal of the lines file is made to fail; the resource could still be removed.
    m_fs.fail(Op::Remove, m_page + ".qz");
    eftest::Log log("qz.entryfile");
    EXPECT_FALSE(m_files.deletePageFiles(m_page));
    EXPECT_EQ(log.warnings(), QStringList {"Failed to remove lines file"});
    // The resource is still there because the lines file goes first and its failure ends the
    // deletion. Lines that remain therefore do not lose the resources stored for their page.
    EXPECT_TRUE(exists(doc("/" + m_page + "/" + resource(1))));
    // The marker is what lets a later clean-up find this page, so both the single check and the
    // listing must report it.
    EXPECT_TRUE(m_files.pageHasStaleMarker(m_page));
    const auto stale = m_files.pagesWithStaleResources();
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale.unwrap_as(), QSet<QString> {m_page});
    EXPECT_TRUE(m_files.hasPagesWithStaleResources());
}

TEST_F(EntryFilesTest, DeletingAResourceLeavesItsTombstone)
{
    const QString name = resource(1);
    m_dir.writeFile(doc("/" + m_page + "/" + name), "r");
    m_dir.writeFile(doc("/" + m_page + "/" + name + ".deleted"), {});
    // Deleting swaps one marker for the other: ".deleted" goes together with the resource, and
    // ".tombstone" stays as the record that the resource existed.
    EXPECT_TRUE(m_files.deleteResource(m_page, name));
    EXPECT_FALSE(exists(doc("/" + m_page + "/" + name)));
    EXPECT_FALSE(m_files.hasResourceDeletedMarker(m_page, name));
    EXPECT_TRUE(m_files.hasResourceTombstoneMarker(m_page, name));

    // An existing tombstone is not written again.
    m_dir.writeFile(doc("/" + m_page + "/" + name), "r");
    // The resource is back while its tombstone is still there. Comparing the write count before
    // and after shows that the second deletion only removes.
    const int writes = m_fs.calls(Op::WriteFile);
    EXPECT_TRUE(m_files.deleteResource(m_page, name));
    EXPECT_EQ(m_fs.calls(Op::WriteFile), writes);
    EXPECT_FALSE(exists(doc("/" + m_page + "/" + name)));
}

TEST_F(EntryFilesTest, AResourceStaysWithoutItsTombstone)
{
    const QString name = resource(1);
    m_dir.writeFile(doc("/" + m_page + "/" + name), "r");
    // The tombstone is written before the resource is removed. If that write fails, the resource
    // has to stay, or it would be gone without a record of its deletion.
    m_fs.fail(Op::WriteFile, QStringLiteral(".tombstone"));
    eftest::Log log("qz.entryfile");
    EXPECT_FALSE(m_files.deleteResource(m_page, name));
    EXPECT_TRUE(exists(doc("/" + m_page + "/" + name)));
    EXPECT_EQ(log.criticals(),
              QStringList {"Failed to write tombstone marker for path "
                           + m_files.resourcePath(m_page, name)});
}

TEST_F(EntryFilesTest, ResourceListings)
{
    // The page has no folder yet. That reads as an empty result and not as an error, unlike the
    // page listing of a missing document.
    EXPECT_TRUE(m_files.listResources(m_page).unwrap_as().empty());
    EXPECT_TRUE(m_files.resourceMarkers(m_page, u".deleted").unwrap_as().isEmpty());

    const QString folder = doc("/" + m_page + "/");
    m_dir.writeFile(folder + resource(1), "r");
    m_dir.writeFile(folder + resource(1) + ".deleted", {});
    m_dir.writeFile(folder + resource(2, ".jpg") + ".tombstone", {});
    m_dir.writeFile(folder + QStringLiteral("other.png"), "x");
    // 36 characters before the last ".", but not a UUID, or the nil one.
    m_dir.writeFile(folder + QStringLiteral("zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz.png"), "x");
    m_dir.writeFile(folder + QStringLiteral("00000000-0000-0000-0000-000000000000.png"), "x");

    // Marker files and names that are not a UUID plus an extension are left out, so one of the six
    // files remains.
    EXPECT_EQ(m_files.listResources(m_page).unwrap_as(), std::set<QString> {resource(1)});
    // This listing gives the resource names without the marker suffix, whereas the tombstone
    // listing below gives the marker file names with it.
    EXPECT_EQ(m_files.resourcesWithDeletedMarker(m_page).unwrap_as(),
              std::set<QString> {resource(1)});
    EXPECT_EQ(m_files.resourceTombstoneMarkers(m_page).unwrap_as(),
              QStringList {resource(2, ".jpg") + ".tombstone"});
}

TEST_F(EntryFilesTest, StalePagesNeedAPageId)
{
    m_dir.writeFile(doc("/" + m_page + ".staleresources"), {});
    m_dir.writeFile(doc("/notapage.staleresources"), {});
    m_dir.writeFile(doc("/" + uuid(3) + ".qz"), {});
    // "notapage" has the right ending but is no UUID, and uuid(3) has lines but no marker, so
    // m_page alone is reported.
    EXPECT_EQ(m_files.pagesWithStaleResources().unwrap_as(), QSet<QString> {m_page});
    // For a document without a folder the yes-or-no question answers false, while the listing
    // returns an error. Callers that must tell "none" from "could not look" need the listing.
    EXPECT_FALSE(Files(m_dir.path(), Id(uuid(9))).hasPagesWithStaleResources());
    EXPECT_TRUE(Files(m_dir.path(), Id(uuid(9))).pagesWithStaleResources().has_error());
}

TEST_F(EntryFilesTest, ConflictCopies)
{
    m_dir.writeFile(doc(".metadata.remote"), "m");
    m_dir.writeFile(doc("/" + m_page + ".qz.remote"), "p");
    m_dir.writeFile(doc(".dirty.remote"), "d");
    const QStringList conflicts = m_files.conflictFiles();
    // Paths are absolute, with page files before entry-level ones. ".dirty.remote" is left out,
    // since ".dirty" is not among the files that conflicts copy.
    EXPECT_EQ(
        conflicts,
        (QStringList {file(doc("/" + m_page + ".qz.remote")), file(doc(".metadata.remote"))}));
    EXPECT_TRUE(m_files.hasConflictFiles());
    // The question is asked page by page: the conflict of m_page does not show for uuid(3).
    EXPECT_TRUE(m_files.hasConflict(m_page));
    EXPECT_FALSE(m_files.hasConflict(uuid(3)));
}

// The size travels with the content file: what only this device has (resources are counted
// apart, thumbnails, local state, markers, leftovers) would give each device its own.
TEST_F(EntryFilesTest, SizeCountsOnlyTheFilesSyncTakes)
{
    const struct
    {
        QString file;
        qint64 counted;
    } rows[] = {
        {doc(".metadata"), 5},
        {doc(".content"), 3},
        {doc("/" + m_page + ".qz"), 7},
        {doc(".highlights/" + m_page + ".json"), 1},
        {doc("/" + m_page + "/" + resource(1)), 0},
        {doc(".dirty"), 0},
        {doc(".local"), 0},
        {doc(".epubindex"), 0},
        {doc(".thumbnails/" + m_page + ".png"), 0},
        {doc("/" + m_page + ".qz.tmp"), 0},
        {doc("/" + m_page + ".staleresources"), 0},
    };
    qint64 expected = 0;
    for (const auto &row : rows) {
        // Files that must not count get 4 bytes instead of none; an empty file would leave the sum
        // unchanged even if it were counted by mistake.
        m_dir.writeFile(row.file, QByteArray(row.counted > 0 ? row.counted : 4, 'x'));
        expected += row.counted;
        // Checked after every file, so a failure names the file that caused it. The sum goes 5, 8,
        // 15, 16 and then stays at 16.
        EXPECT_EQ(m_files.sizeInBytes(), expected) << row.file.toStdString();
    }
}

TEST_F(EntryFilesTest, DuplicatedPageLosesCopiedMarkers)
{
    const QString folder = doc("/" + m_page + "/");
    m_dir.writeFile(folder + resource(1), "r");
    m_dir.writeFile(folder + resource(1) + ".deleted", {});
    m_dir.writeFile(folder + resource(2) + ".tombstone", {});
    // A page with stale resources keeps its deleted resources for that clean-up.
    m_dir.writeFile(doc("/" + m_page + ".staleresources"), {});
    // With the stale marker present only the copied tombstone goes; the resource marked as deleted
    // stays, together with its marker.
    EXPECT_TRUE(m_files.cleanupResourcesForDuplicatedPage(m_page));
    EXPECT_FALSE(exists(folder + resource(2) + ".tombstone"));
    EXPECT_TRUE(exists(folder + resource(1)));
    EXPECT_TRUE(exists(folder + resource(1) + ".deleted"));

    // Once the stale marker is cleared, the same call also removes the deleted resource and its
    // marker.
    ASSERT_TRUE(m_files.clearPageStaleMarker(m_page));
    EXPECT_TRUE(m_files.cleanupResourcesForDuplicatedPage(m_page));
    EXPECT_FALSE(exists(folder + resource(1)));
    EXPECT_FALSE(exists(folder + resource(1) + ".deleted"));
    // A page without any files has nothing to clean up, which is a success.
    EXPECT_TRUE(m_files.cleanupResourcesForDuplicatedPage(uuid(5)));
}

TEST_F(EntryFilesTest, SideFilesAndLeftovers)
{
    m_dir.writeFile(doc(".metadata"), "m");
    m_dir.writeFile(doc(".cloudarchive"), {});
    m_dir.writeFile(doc(".failure"), {});
    m_dir.writeFile(doc("_x.downloading"), "d");
    m_dir.writeFile(doc("_y.zip"), "z");
    m_dir.writeFile(uuid(9) + "_x.zip", "z");
    EXPECT_TRUE(m_files.isCloudArchived());
    EXPECT_TRUE(m_files.hasFailureMarker());
    EXPECT_TRUE(m_files.isFileWithExtension(u".metadata"));
    EXPECT_TRUE(m_files.deleteMetadataFile());
    // Deleting a file that is already gone succeeds, as does deleting the content file below,
    // which was never written. Callers need no check beforehand.
    EXPECT_TRUE(m_files.deleteMetadataFile());
    EXPECT_TRUE(m_files.deleteContentFile());
    EXPECT_TRUE(m_files.deleteCloudArchiveFile());
    EXPECT_FALSE(m_files.isCloudArchived());
    // Leftovers are recognised by the entry id at the start of their names, so the ".zip" of entry
    // uuid(9) must survive.
    m_files.deleteIntermediateFiles();
    EXPECT_FALSE(exists(doc("_x.downloading")));
    EXPECT_FALSE(exists(doc("_y.zip")));
    EXPECT_TRUE(exists(uuid(9) + "_x.zip"));
}

} // namespace
