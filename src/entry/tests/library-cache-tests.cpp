#include "entry/library-cache.h"

#include "entry-test-support.h"

#include "testsupport/category-log.h"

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
