#include "entry/library-cache.h"

#include "entry-test-support.h"

#include "testsupport/category-log.h"

#include "filesystem/file-system.h"

#include <QFile>

#include <optional>

#include <gtest/gtest.h>

namespace {

using entrytest::LibraryTest;
using qztest::CategoryLogCapture;

class LibraryCacheTest : public LibraryTest
{ };

TEST_F(LibraryCacheTest, NoFolder)
{
    EXPECT_EQ(LibraryCache(QString()).size(), 0);
    CategoryLogCapture log("debug");
    EXPECT_EQ(LibraryCache(path(QStringLiteral("missing"))).size(), 0);
    ASSERT_EQ(log.messages(QtWarningMsg).size(), 1);
    EXPECT_TRUE(log.messages(QtWarningMsg).at(0).startsWith("Oh no! Failed to extract files from"));
}

TEST_F(LibraryCacheTest, RecordsPerEntry)
{
    const QString doc = entry::createUuidString();
    const QString page = entry::createUuidString();
    const QString other = entry::createUuidString();
    const QString resource = entry::createUuidString();
    writeFile(doc + "/" + page + ".qz", "x");
    writeFile(doc + "/0.qz", "x");
    writeFile(doc + "/" + page + ".staleresources", {});
    writeFile(doc + "/" + page + "/" + resource + ".png.deleted", {});
    writeFile(other + ".metadata.remote", "{}");
    writeFile(other + ".failure", "f");
    writeFile(".workarea/" + doc + "/" + doc + "/x.qz", "x");
    const LibraryCache cache(root());
    EXPECT_EQ(cache.size(), 2);
    const entry::Id docId(doc);
    QList<QString> files = cache.pageFiles(docId);
    std::sort(files.begin(), files.end());
    QList<QString> expected {QStringLiteral("0.qz"), page + ".qz"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);
    EXPECT_FALSE(cache.hasConflict(docId));
    EXPECT_FALSE(cache.hasFailure(docId));
    EXPECT_EQ(cache.deletedPages(docId), QList<QString> {page});
    EXPECT_EQ(cache.staleEntries(), std::unordered_set<entry::Id> {docId});
    EXPECT_TRUE(cache.hasConflict(entry::Id(other)));
    EXPECT_TRUE(cache.hasFailure(entry::Id(other)));
    EXPECT_EQ(fmt::format("{}", *cache.record(docId)),
              "Entry(conflict?=false, fail?=false, stale?=true (2 qz file(s), 1 .deleted))");
    const entry::Id unknown(entry::createUuidString());
    EXPECT_FALSE(cache.contains(unknown));
    EXPECT_TRUE(cache.pageFiles(unknown).isEmpty());
    EXPECT_TRUE(cache.deletedPages(unknown).isEmpty());
}

TEST_F(LibraryCacheTest, MalformedMarkersAreSkipped)
{
    const QString doc = entry::createUuidString();
    const QString page = entry::createUuidString();
    writeFile(doc + "/notapage.staleresources", {});
    writeFile("folder/" + page + ".staleresources", {});
    writeFile(doc + "/" + page + "/deeper/" + page + ".png.deleted", {});
    writeFile(doc + "/short/" + page + ".png.deleted", {});
    const LibraryCache cache(root());
    EXPECT_TRUE(cache.staleEntries().empty());
    EXPECT_EQ(cache.size(), 0);
}

// What one read of the library folder answers, as it was then, and what it leaves to the file
// system: paths below the top, hidden names, other folders, and a cache without a listing.
TEST_F(LibraryCacheTest, ListingAnswers)
{
    const QString doc = entry::createUuidString();
    const QString linked = entry::createUuidString();
    const QString dangling = entry::createUuidString();
    const QString page = entry::createUuidString();
    writeFile(doc + ".content", "{}");
    writeFile(doc + "/" + page + ".qz", "x");
    writeFile(".hidden", "x");
    ASSERT_TRUE(QFile::link(path(doc + ".content"), path(linked + ".content")));
    ASSERT_TRUE(QFile::link(path("missing"), path(dangling + ".local")));
    auto listing = FileSystem::instance().listWithKinds(root());
    ASSERT_TRUE(listing);
    const LibraryCache cache(root(), listing.unwrap_as());
    // Written after the listing: the cache is a snapshot.
    writeFile(doc + ".local", "{}");
    using Answer = std::optional<bool>;
    const struct
    {
        QString path;
        Answer exists;
        Answer link;
    } rows[] = {
        {root() + doc + ".content", true, false},
        {root() + doc, true, false},
        {root() + doc + ".local", false, false},
        {root() + linked + ".content", true, true},
        {root() + dangling + ".local", false, true},
        {root() + doc + "/" + page + ".qz", std::nullopt, std::nullopt},
        {root() + ".hidden", std::nullopt, std::nullopt},
        {root(), std::nullopt, std::nullopt},
        {QStringLiteral("/elsewhere/") + doc + ".content", std::nullopt, std::nullopt},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(cache.exists(row.path), row.exists) << row.path.toStdString();
        EXPECT_EQ(cache.isLink(row.path), row.link) << row.path.toStdString();
    }
    const LibraryCache unlisted(root());
    EXPECT_EQ(unlisted.exists(root() + doc + ".content"), std::nullopt);
    EXPECT_EQ(unlisted.isLink(root() + linked + ".content"), std::nullopt);
}

// A cache built from a listing answers for the conflict copies and failure marker of an id
// it noted nothing of, unless a folder of that name may hold a copy it filed under another
// id; one read without a listing leaves such ids to the file system.
TEST_F(LibraryCacheTest, AnswersForIdsWithoutRecords)
{
    const entry::Id plain(entry::createUuidString());
    const entry::Id withFolder(entry::createUuidString());
    const entry::Id failed(entry::createUuidString());
    writeFile(plain.toString() + ".metadata", "{}");
    writeFile(withFolder.toString() + "/notes.txt", "x");
    writeFile(failed.toString() + ".failure", "f");
    auto listing = FileSystem::instance().listWithKinds(root());
    ASSERT_TRUE(listing);
    const LibraryCache listed(root(), listing.unwrap_as());
    const LibraryCache unlisted(root());
    const struct
    {
        const char *name;
        const LibraryCache &cache;
        entry::Id id;
        bool conflict;
        bool failure;
    } rows[] = {
        {"listed, no files", listed, plain, true, true},
        {"listed, a folder", listed, withFolder, false, true},
        {"listed, a marker", listed, failed, true, true},
        {"unlisted, no files", unlisted, plain, false, false},
        {"unlisted, a marker", unlisted, failed, true, true},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.cache.answersConflict(row.id), row.conflict) << row.name;
        EXPECT_EQ(row.cache.answersFailure(row.id), row.failure) << row.name;
    }
    EXPECT_FALSE(listed.hasConflict(plain));
    EXPECT_FALSE(listed.hasFailure(plain));
    EXPECT_TRUE(listed.hasFailure(failed));
}

TEST_F(LibraryCacheTest, ConflictIds)
{
    const struct
    {
        const char *path;
        const char *id;
    } rows[] = {
        {"abc.metadata.remote", "abc"},
        {"abc/p.qz.remote", "abc"},
        {"abc/p-metadata.json.remote", "abc"},
        {"abc/p.json.remote", "p"},
        {"abc.content.REMOTE", ""},
        {"name.remote", ""},
        {"abc.pdf.remote", "abc"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(LibraryCache::conflictId(QString::fromLatin1(row.path)),
                  QString::fromLatin1(row.id))
            << row.path;
    }
}

} // namespace
