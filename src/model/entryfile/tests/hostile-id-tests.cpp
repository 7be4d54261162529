// Ids and names from outside become file names, and some of those files are removed with
// everything below them. Every reader refuses the hostile ones of this table.

#include "entryfile/entry-files.h"
#include "entryfile/helper-functions.h"
#include "entryfile/id-validation.h"
#include "entryfile/metadatafile.h"
#include "entryfile/pageidlist.h"
#include "entryfile/pagemap.h"
#include "entryfile/path.h"

#include "entryfile-test-support.h"

#include "filesystem/file-system.h"
#include "testsupport/fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using eftest::uuid;
using entry::Files;
using entry::Id;

// The name labels a failing row in the test output, because the text itself may be empty, 10000
// characters long or hold a NUL.
struct Hostile
{
    const char *name;
    QString text;
};

// The rows differ in what a loose check would miss. The braced id is a form that QUuid parses, so
// parsing alone would let it in. Two rows carry a whole valid id with "/.." behind it or "x/"
// before it, which a search for an id inside the text would accept. The last row keeps the full
// length, 35 characters and a NUL, and a C string API would see a shorter name.
std::vector<Hostile> hostileIds()
{
    return {
        {"dot-dot", QStringLiteral("..")},
        {"parent then name", QStringLiteral("../x")},
        {"climbing", QStringLiteral("a/../../b")},
        {"braces", u'{' + uuid(7) + u'}'},
        {"absolute", QStringLiteral("/etc")},
        {"root folder", QStringLiteral("/")},
        {"empty", QString()},
        {"very long", QString(10000, u'a')},
        {"backslashes", QStringLiteral("..\\..\\x")},
        {"uuid then parent", uuid(7) + QStringLiteral("/..")},
        {"uuid in a path", QStringLiteral("x/") + uuid(7)},
        {"nul", uuid(7).left(35) + QChar(u'\0')},
    };
}

// Holds a small storage folder: a canary at the top, entry uuid(1) with a canary of its own, and
// the page folder uuid(2) inside that entry. Tests call the deleting functions and then ask
// whether both canaries are still there.
class HostileIdTest : public ::testing::Test
{
protected:
    HostileIdTest()
    {
        // What a recursive removal that got out of hand would take with it.
        m_dir.writeFile(QStringLiteral("canary"), "alive");
        // This one shows a removal that stays below the storage folder but takes a whole entry
        // instead of one page.
        m_dir.writeFile(uuid(1) + QStringLiteral("/canary"), "alive");
        m_dir.makeDir(uuid(1) + u'/' + uuid(2));
    }
    // Both files count: the upper one goes when the storage folder is removed, the lower one when
    // a page or resource name climbs to the entry folder.
    bool canariesAlive() const
    {
        return QFileInfo::exists(m_dir.filePath(QStringLiteral("canary")))
            && QFileInfo::exists(m_dir.filePath(uuid(1) + QStringLiteral("/canary")));
    }

    qztest::TempDir m_dir;
    FileSystem m_fs;
};

TEST_F(HostileIdTest, ValidationFunctions)
{
    for (const Hostile &row : hostileIds()) {
        EXPECT_FALSE(entry::isValidEntryId(Id(row.text))) << row.name;
        EXPECT_FALSE(entry::isValidPageId(row.text)) << row.name;
        EXPECT_FALSE(entry::isValidResourceName(row.text)) << row.name;
        // With a suffix the rows turn into other texts: the empty one becomes ".png" and ".."
        // becomes "...png". An extension must not make up for a missing id.
        EXPECT_FALSE(entry::isValidResourceName(row.text + QStringLiteral(".png"))) << row.name;
    }
    EXPECT_TRUE(entry::isValidEntryId(Id(uuid(1))));
    EXPECT_TRUE(entry::isValidEntryId(Id(uuid(1).toUpper())));
    // These words are entry ids without being uuids, but no page may use them. Code that takes a
    // page id therefore cannot rely on the check for entry ids.
    for (const char *word : {"trash", "templates", "."}) {
        EXPECT_TRUE(entry::isValidEntryId(Id(word))) << word;
        EXPECT_FALSE(entry::isValidPageId(QString::fromLatin1(word))) << word;
    }
    EXPECT_TRUE(entry::isValidPageId(uuid(1)));
    EXPECT_TRUE(entry::isValidResourceName(uuid(1) + QStringLiteral(".png")));
    // After the id comes a single extension: a second dot is refused, and so is a separator of
    // either kind.
    for (const char *tail : {".png/x", ".png\\x", ".tar.gz"})
        EXPECT_FALSE(entry::isValidResourceName(uuid(1) + QString::fromLatin1(tail))) << tail;
}

// An id of 10000 characters must not fill the log. The warning shows its beginning, then "...",
// and ends with the reader's name that the caller passed in.
TEST_F(HostileIdTest, WarningNamesTheReaderAndShortensTheId)
{
    eftest::Log log("qz.entryfile");
    EXPECT_FALSE(entry::acceptPageId(QString(10000, u'a'), "page map"));
    ASSERT_EQ(log.warnings().size(), 1);
    const QString warning = log.warnings().first();
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Refusing page id \"aaaa")))
        << warning.toStdString();
    EXPECT_TRUE(warning.endsWith(QStringLiteral("...\" from page map: not a valid id")));
    EXPECT_LT(warning.size(), 120);
}

// The page id is valid here, so every refusal comes from the entry id. An invalid file set can
// still be built and called: its paths are empty, its deletions return false and listing gives an
// error.
TEST_F(HostileIdTest, FileSetOfAHostileEntryIdTouchesNothing)
{
    const QString page = uuid(2);
    for (const Hostile &row : hostileIds()) {
        const Files files(m_dir.path(), Id(row.text));
        EXPECT_FALSE(files.isValid()) << row.name;
        EXPECT_TRUE(files.documentPath().isEmpty()) << row.name;
        EXPECT_TRUE(files.metadataPath().isEmpty()) << row.name;
        EXPECT_TRUE(files.pageLinesPath(page).isEmpty()) << row.name;
        EXPECT_TRUE(files.lockFilePath().isEmpty()) << row.name;
        EXPECT_TRUE(Files::lockFilePath(Id(row.text)).isEmpty()) << row.name;
        EXPECT_FALSE(files.deletePageFiles(page)) << row.name;
        EXPECT_FALSE(files.deleteMetadataFile()) << row.name;
        EXPECT_FALSE(files.cleanupResourcesForDuplicatedPage(page)) << row.name;
        EXPECT_TRUE(files.listResources(page).has_error()) << row.name;
        // There is no result to check for this call, so the canaries below are what tells whether
        // it removed anything.
        files.deleteIntermediateFiles();
        EXPECT_TRUE(canariesAlive()) << row.name;
    }
}

// The reverse of the test above: the entry is valid and exists on disk, while the page or the
// resource is hostile.
TEST_F(HostileIdTest, HostilePagesAndResourcesTouchNothing)
{
    const Files files(m_dir.path(), Id(uuid(1)));
    const QString resource = uuid(3) + QStringLiteral(".png");
    std::vector<Hostile> rows = hostileIds();
    // "." is missing from the shared table because it is a valid entry id. As a page id it would
    // name the entry folder itself, where one canary lies.
    rows.push_back({"dot", QStringLiteral(".")});
    for (const Hostile &row : rows) {
        EXPECT_TRUE(files.pageLinesPath(row.text).isEmpty()) << row.name;
        EXPECT_TRUE(files.resourceDirectoryPath(row.text).isEmpty()) << row.name;
        EXPECT_TRUE(files.resourcePath(uuid(2), row.text).isEmpty()) << row.name;
        EXPECT_FALSE(files.deletePageFiles(row.text)) << row.name;
        // The hostile text stands once as the page and once as the resource, next to a valid
        // partner, so both arguments have to be checked.
        EXPECT_FALSE(files.deleteResource(row.text, resource)) << row.name;
        EXPECT_FALSE(files.deleteResource(uuid(2), row.text)) << row.name;
        EXPECT_FALSE(files.setPageStaleMarker(row.text)) << row.name;
        EXPECT_FALSE(files.cleanupResourcesForDuplicatedPage(row.text)) << row.name;
        EXPECT_TRUE(files.listResources(row.text).has_error()) << row.name;
        EXPECT_TRUE(canariesAlive()) << row.name;
    }
}

TEST_F(HostileIdTest, MarkersThatNameNoResourceAreLeftAlone)
{
    // "...deleted" would name the resource "..", the page folder's parent.
    const Files files(m_dir.path(), Id(uuid(1)));
    const QString folder = uuid(1) + u'/' + uuid(2);
    // Without its ".deleted" ending the name leaves "..", and without ".tombstone" the next one
    // leaves ".", the page folder itself.
    m_dir.writeFile(folder + QStringLiteral("/...deleted"), {});
    m_dir.writeFile(folder + QStringLiteral("/..tombstone"), {});
    // Such markers are skipped rather than treated as a failure, so the cleanup still reports
    // success.
    EXPECT_TRUE(files.cleanupResourcesForDuplicatedPage(uuid(2)));
    EXPECT_TRUE(files.resourcesWithDeletedMarker(uuid(2)).unwrap_as().empty());
    EXPECT_TRUE(files.resourceTombstoneMarkers(uuid(2)).unwrap_as().isEmpty());
    EXPECT_TRUE(canariesAlive());
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(folder)));
}

// Each row stands once in the entry part and once in the page part, with a valid uuid in the
// other, so neither part can go unchecked.
TEST_F(HostileIdTest, ResourcePathsFromTheNetwork)
{
    for (const Hostile &row : hostileIds()) {
        EXPECT_FALSE(
            entry::file::splitThreePartPath(row.text + u'/' + uuid(2) + QStringLiteral("/r")))
            << row.name;
        EXPECT_FALSE(
            entry::file::splitThreePartPath(uuid(1) + u'/' + row.text + QStringLiteral("/r")))
            << row.name;
    }
}

// Both kinds of marker carry ids in their file names. Two documents are marked with a braced id
// and with "x". Two pages have "x" in the second or the first half, beside a valid uuid.
TEST_F(HostileIdTest, CopyMarkersOfHostileIds)
{
    m_dir.makeDir(QStringLiteral(".workarea"));
    m_dir.writeFile(QStringLiteral(".workarea/{") + uuid(1) + QStringLiteral("}.copydoc"), {});
    m_dir.writeFile(QStringLiteral(".workarea/x.copydoc"), {});
    m_dir.writeFile(QStringLiteral(".workarea/") + uuid(1) + QStringLiteral(".x.copypage"), {});
    m_dir.writeFile(QStringLiteral(".workarea/x.") + uuid(2) + QStringLiteral(".copypage"), {});
    eftest::Log log("qz.entryfile");
    EXPECT_TRUE(entry::file::listDocumentCopyMarkers(m_dir.path()).empty());
    EXPECT_TRUE(entry::file::listPageCopyMarkers(m_dir.path()).empty());
    // One warning for each of the four files: a skipped marker does not go unnoticed.
    EXPECT_EQ(log.warnings().size(), 4);
}

TEST_F(HostileIdTest, PageMapsRefuseHostilePageIds)
{
    std::vector<Hostile> rows = hostileIds();
    // "trash" passes as an entry id, so it shows that the page map asks for a page id.
    rows.push_back({"entry word", QStringLiteral("trash")});
    for (const Hostile &row : rows) {
        if (row.text.isEmpty())
            continue; // a page without an id, refused with a warning of its own
        PageMap map;
        eftest::Log log("qz.entryfile");
        // The position is well formed, which leaves the id as the reason for the refusal.
        const QJsonObject page {{"id", row.text},
                                {"idx", QJsonObject {{"timestamp", "1:1"}, {"value", "ba"}}}};
        const auto result = map.loadJson(QJsonObject {{"pages", QJsonArray {page}}});
        EXPECT_TRUE(result.empty()) << row.name;
        EXPECT_FALSE(map.hasPages()) << row.name;
        // Counted before addPage() runs, so this is the warning from loading alone.
        EXPECT_EQ(log.warnings().size(), 1) << row.name;
        // Nor can one be added by hand.
        map.addPage(row.text, QString(), -1, InsertMode::Normal);
        EXPECT_FALSE(map.hasPages()) << row.name;
    }
}

// A refused parent reads as empty, which means the top level: the entry stays reachable there
// instead of hanging below a hostile name. The refusal is logged once.
TEST_F(HostileIdTest, MetadataRefusesAHostileParent)
{
    for (const Hostile &row : hostileIds()) {
        if (row.text.isEmpty())
            continue; // the top level
        eftest::Log log("qz.entryfile");
        const MetadataFile file(QJsonObject {{"parent", row.text}});
        EXPECT_TRUE(file.parent().isEmpty()) << row.name;
        EXPECT_EQ(log.warnings().size(), 1) << row.name;
    }
    // The check is the one for entry ids, so a folder word passes here as well as a uuid.
    EXPECT_EQ(MetadataFile(QJsonObject {{"parent", "trash"}}).parent(), QByteArray("trash"));
    EXPECT_EQ(MetadataFile(QJsonObject {{"parent", uuid(4)}}).parent(), uuid(4).toUtf8());
}

TEST_F(HostileIdTest, PageIdListsLeaveHostilePagesWithoutAnId)
{
    for (const Hostile &row : hostileIds()) {
        if (row.text.isEmpty())
            continue; // a page without an id yet
        eftest::Log log("qz.entryfile");
        // The hostile id comes in by both ways, the constructor and append(), which makes two
        // warnings.
        PageIdList list({uuid(1), row.text});
        list.append(row.text);
        // A refused id leaves an empty string in its place. Dropping it would shift the index of
        // the pages behind it.
        EXPECT_EQ(list.toList(), (QStringList {uuid(1), QString(), QString()})) << row.name;
        EXPECT_FALSE(list.contains(row.text)) << row.name;
        EXPECT_EQ(log.warnings().size(), 2) << row.name;
        // The list already has three entries, so nothing is appended: the call gives the two empty
        // places new ids.
        list.ensureSize(3);
        for (const QString &id : list.toList())
            EXPECT_TRUE(entry::isValidPageId(id)) << row.name;
    }
}

} // namespace
