/*
 * Checks the free functions that keep state in small files next to the data: markers for deleted,
 * stale and tombstoned items, copy markers in the work area, and the location of lock files. A
 * marker's existence is its whole content, so setting, testing and clearing one come down to
 * creating, finding and removing an empty file. Setting and clearing may be repeated, and a
 * failure is reported by the return value and a critical log message. The functions take the root
 * folder with or without a trailing slash.
 */
#include "entryfile/helper-functions.h"

#include "entryfile-test-support.h"
#include "failing-file-system.h"

#include "testsupport/fixtures.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

using namespace entry::file;
using eftest::uuid;
using entry::Id;

// Gives each test its own root folder, in both spellings. m_fs lets a test count file operations
// or make them fail.
class MarkerTest : public ::testing::Test
{
protected:
    QString root() const { return m_dir.path(); }
    QString rootWithSlash() const { return m_dir.path() + u'/'; }

    qztest::TempDir m_dir;
    fstest::FailingFileSystem m_fs;
};

TEST_F(MarkerTest, SettingTwiceLeavesOneEmptyFile)
{
    // The marker is placed beside the resource, so the page folder has to exist; the resource
    // itself does not.
    m_dir.makeDir(QStringLiteral("ID/page"));
    const QByteArray resource = "ID/page/r.png";
    EXPECT_TRUE(setDeletedMarker(root(), resource));
    EXPECT_TRUE(setDeletedMarker(rootWithSlash(), resource));
    // Two calls but one write: the second finds the marker and leaves it alone, even though the
    // root is spelled differently.
    EXPECT_EQ(m_fs.calls(fstest::FailingFileSystem::Operation::WriteFile), 1);
    EXPECT_TRUE(hasDeletedMarker(root(), resource));
    EXPECT_EQ(QFileInfo(m_dir.filePath(QStringLiteral("ID/page/r.png.deleted"))).size(), 0);

    eftest::Log log("qz.entryfile.documentcontentfile");
    EXPECT_TRUE(clearDeletedMarker(root(), resource));
    EXPECT_FALSE(hasDeletedMarker(root(), resource));
    // Clearing a marker that is not there succeeds and logs nothing, so it is no error to clear
    // twice.
    EXPECT_TRUE(clearDeletedMarker(root(), resource));
    EXPECT_TRUE(log.records().empty());
}

TEST_F(MarkerTest, StaleMarkerOfPageFileAndPageIsOneFile)
{
    m_dir.makeDir(QStringLiteral("ID"));
    // The ending ".qz" is cut off before the marker's name is built, so "ID/p.qz" and "ID/p" both
    // lead to "ID/p.staleresources". Callers may pass either the page file or the page.
    EXPECT_TRUE(setStaleResourceMarker(root(), QByteArrayView("ID/p.qz")));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("ID/p.staleresources"))));
    EXPECT_TRUE(hasStaleResourceMarker(root(), QByteArrayView("ID/p")));
    EXPECT_TRUE(clearStaleResourceMarker(root(), QByteArrayView("ID/p")));
    EXPECT_FALSE(hasStaleResourceMarker(root(), QByteArrayView("ID/p.qz")));
    // Any other ending stays in the marker's name.
    EXPECT_TRUE(setStaleResourceMarker(root(), QByteArrayView("ID/p.qzx")));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("ID/p.qzx.staleresources"))));
}

TEST_F(MarkerTest, GenericAndTombstoneMarkers)
{
    m_dir.makeDir(QStringLiteral("ID"));
    // The generic functions take the suffix as an argument and work on the same files as the named
    // ones: a tombstone set here is seen and cleared by the tombstone functions.
    EXPECT_TRUE(setMarker(root(), QByteArrayView("ID"), u".tombstone"));
    EXPECT_TRUE(hasTombstoneMarker(root(), QByteArrayView("ID")));
    EXPECT_TRUE(hasMarker(rootWithSlash(), QByteArrayView("ID"), u".tombstone"));
    EXPECT_TRUE(clearTombstoneMarker(root(), QByteArrayView("ID")));
    EXPECT_FALSE(hasMarker(root(), QByteArrayView("ID"), u".tombstone"));
    EXPECT_TRUE(clearMarker(root(), QByteArrayView("ID"), u".tombstone"));
}

TEST_F(MarkerTest, FailuresAreLoggedCritical)
{
    using Op = fstest::FailingFileSystem::Operation;
    // "r" has its markers, so that clearing has something to remove, and "s" has none, so that
    // setting has to write. Otherwise the calls would succeed without reaching the failing
    // operation.
    m_dir.makeDir(QStringLiteral("ID"));
    m_dir.writeFile(QStringLiteral("ID/r.deleted"), {});
    m_dir.writeFile(QStringLiteral("ID/r.staleresources"), {});
    m_dir.writeFile(QStringLiteral("ID/r.tombstone"), {});
    m_dir.writeFile(QStringLiteral("ID/r.x"), {});
    m_fs.fail(Op::WriteFile);
    m_fs.fail(Op::Remove);
    const QString base = m_dir.filePath(QStringLiteral("ID/"));

    eftest::Log log("qz.entryfile.documentcontentfile");
    EXPECT_FALSE(setDeletedMarker(root(), QByteArrayView("ID/s")));
    EXPECT_FALSE(setStaleResourceMarker(root(), QByteArrayView("ID/s.qz")));
    EXPECT_FALSE(setMarker(root(), QByteArrayView("ID/s"), u".y"));
    EXPECT_FALSE(clearDeletedMarker(root(), QByteArrayView("ID/r")));
    EXPECT_FALSE(clearStaleResourceMarker(root(), QByteArrayView("ID/r")));
    EXPECT_FALSE(clearTombstoneMarker(root(), QByteArrayView("ID/r")));
    EXPECT_FALSE(clearMarker(root(), QByteArrayView("ID/r"), u".x"));
    // The messages differ in the path they show: the named functions log the absolute marker path,
    // the generic ones the suffix and the relative path as given.
    EXPECT_EQ(
        log.criticals(),
        (QStringList {"Failed to set deleted marker for " + base + "s.deleted",
                      "Failed to set stale resource marker for " + base + "s.staleresources",
                      "Failed to set .y marker for ID/s",
                      "Failed to clear deleted marker for " + base + "r.deleted",
                      "Failed to clear stale resource marker for path " + base + "r.staleresources",
                      "Failed to clear tombstone marker for " + base + "r.tombstone",
                      "Failed to clear .x marker for ID/r"}));
}

TEST_F(MarkerTest, WorkAreaPaths)
{
    const PageCopyMarker marker {Id(uuid(1)), uuid(2)};
    EXPECT_EQ(workAreaPath(root()), workAreaPath(rootWithSlash()));
    EXPECT_EQ(workAreaPath(root()), root() + QStringLiteral("/.workarea"));
    EXPECT_EQ(documentCopyMarkerAbsolutePath(root(), marker.document),
              root() + "/.workarea/" + uuid(1) + ".copydoc");
    // The document and page ids are joined by a dot, which is why the listing can split the name
    // into its two parts again.
    EXPECT_EQ(pageCopyMarkerAbsolutePath(rootWithSlash(), marker),
              root() + "/.workarea/" + uuid(1) + "." + uuid(2) + ".copypage");
}

TEST_F(MarkerTest, CopyMarkersAreListed)
{
    // The work area does not exist yet, which reads as no markers.
    EXPECT_TRUE(listDocumentCopyMarkers(root()).empty());
    EXPECT_TRUE(listPageCopyMarkers(root()).empty());

    m_dir.makeDir(QStringLiteral(".workarea"));
    const PageCopyMarker page {Id(uuid(1)), uuid(2)};
    ASSERT_TRUE(setDocumentCopyMarker(root(), Id(uuid(3))));
    ASSERT_TRUE(setPageCopyMarker(root(), page));
    // Not markers: a folder, a hidden name, and names without exactly two parts.
    m_dir.makeDir(".workarea/" + uuid(4) + ".copydoc");
    m_dir.writeFile(QStringLiteral(".workarea/.hidden.copydoc"), {});
    m_dir.writeFile(".workarea/" + uuid(1) + ".copypage", {});
    m_dir.writeFile(".workarea/" + uuid(1) + "." + uuid(2) + ".x.copypage", {});
    // Two dots in a row give an empty middle part, so this name has three parts and is refused
    // like the one above.
    m_dir.writeFile(".workarea/" + uuid(1) + ".." + uuid(2) + ".copypage", {});

    EXPECT_EQ(listDocumentCopyMarkers(root()), std::vector<Id> {Id(uuid(3))});
    EXPECT_EQ(listPageCopyMarkers(rootWithSlash()), std::vector<PageCopyMarker> {page});

    EXPECT_TRUE(clearDocumentCopyMarker(root(), Id(uuid(3))));
    EXPECT_TRUE(clearPageCopyMarker(root(), page));
    // The stray entries made above are still there, so an empty list also shows that they are
    // passed over.
    EXPECT_TRUE(listDocumentCopyMarkers(root()).empty());
    EXPECT_TRUE(listPageCopyMarkers(root()).empty());
}

TEST(LockFiles, LiveInTheApplicationDataFolder)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    EXPECT_EQ(lockFileLocation(), data);
    EXPECT_EQ(libraryEnumerationLockPath(), data + QStringLiteral("/library-enumeration.lock"));

    eftest::Log log("qz.entryfile.documentcontentfile", true);
    // The switch affects later calls everywhere in the process. The path is read while it is on,
    // and it is turned off again before the checks, so that other tests see the usual location.
    storeLockFilesInTemp(true);
    const QString moved = libraryEnumerationLockPath();
    storeLockFilesInTemp(false);
    // Exactly one message: turning the switch on is logged, turning it off is not.
    EXPECT_EQ(log.messages(QtDebugMsg), QStringList {"Lock in temp location"});
    // This user's runtime folder, which no other user may enter, never the temporary folder
    // that every user shares.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    EXPECT_EQ(moved, runtime + QStringLiteral("/library-enumeration.lock"));
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // No permission bit for group or others may be set; a single one makes the result non-zero and
    // fails the check.
    EXPECT_FALSE(QFileInfo(runtime).permissions() & others);
    EXPECT_EQ(lockFileLocation(), data);
}

} // namespace
