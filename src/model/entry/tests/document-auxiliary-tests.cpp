/*
 * Tests what loading and storing a document do to the files around its content: page templates,
 * the format version on record, page files and their companions, and copies of content that could
 * not be read. The tests lay out files under a test root, load a document and then look at its
 * state and the disk. Loading is not read-only: it creates missing content, renames page files,
 * restores pages and records failures for the next load. The file system can be told to fail
 * chosen operations, which shows that a failed store leaves the old file whole and the change
 * pending.
 */
#include "entry/contentmetadata.h"
#include "entry/document.h"
#include "entry/legacylines.h"
#include "entry/library-cache.h"

#include "document-test-support.h"

#include "testsupport/category-log.h"

#include <QDir>
#include <QJsonArray>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;
using Operation = fstest::FailingFileSystem::Operation;
using qztest::CategoryLogCapture;

class DocumentAuxiliary : public DocumentTest
{
protected:
    // Both helpers give names relative to the test root; path() makes a full one for QFile and
    // QDir.
    QString content(const entry::Id &id) const
    {
        return id.toString() + QStringLiteral(".content");
    }
    QString pagedata(const entry::Id &id) const
    {
        return id.toString() + QStringLiteral(".pagedata");
    }
};

TEST_F(DocumentAuxiliary, PageDataReading)
{
    // Each line of the file names one page's template. The B after the empty line is never
    // reached, and the two pages still missing get A. Surplus names are cut, except that a
    // document of 0 pages keeps the first.
    const struct
    {
        const char *name;
        QByteArray file;
        int pages;
        QStringList expected;
    } rows[] = {
        {"stops at an empty line", "A\nA\n\nB\n", 4, {"A", "A", "A", "A"}},
        {"carriage returns", "A\r\nB\r\n", 2, {"A", "B"}},
        {"no file", QByteArray(), 3, {"Blank", "Blank", "Blank"}},
        {"more names than pages", "A\nB\nC\n", 2, {"A", "B"}},
        {"no pages takes the first", "A\nB\n", 0, {"A"}},
    };
    for (const auto &row : rows) {
        const entry::Id id = writeDocument(
            QJsonObject {{"formatVersion", 1}, {"fileType", "pdf"}, {"pageCount", row.pages}});
        // A null array means no file at all, which differs from an empty file.
        if (!row.file.isNull())
            writeFile(pagedata(id), row.file);
        const auto document = makeDocument(id);
        // The content has to be set first, since its page count decides how long the template list
        // gets.
        document->setContentMetadata(readJson(content(id)));
        document->loadPagedata();
        EXPECT_EQ(document->templates(), row.expected) << row.name;
    }
}

TEST_F(DocumentAuxiliary, PageDataIsStoredForVersion1Only)
{
    const entry::Id id = writeDocument(
        QJsonObject {{"formatVersion", 1}, {"fileType", "notebook"}, {"pageCount", 3}});
    const auto document = loadDocument(id);
    ASSERT_TRUE(document->store());
    EXPECT_EQ(readFile(pagedata(id)), QByteArray("Blank\nBlank\nBlank\n"));

    const entry::Id empty
        = writeDocument(QJsonObject {{"formatVersion", 1}, {"fileType", "notebook"}});
    writeFile(pagedata(empty), "Old\n");
    const auto noPages = makeDocument(empty);
    noPages->setContentMetadata(readJson(content(empty)));
    noPages->storePagedata();
    // With no pages there is nothing to list, and the old file is removed rather than left or
    // emptied.
    EXPECT_FALSE(exists(pagedata(empty)));

    const entry::Id current
        = writeDocument(QJsonObject {{"formatVersion", 2}, {"fileType", "notebook"}});
    writeFile(pagedata(current), "Kept\n");
    const auto version2 = loadDocument(current);
    EXPECT_TRUE(version2->templates().isEmpty());
    ASSERT_TRUE(version2->store());
    // Version 2 neither reads nor touches the file, so the old text is still there after a store.
    EXPECT_EQ(readFile(pagedata(current)), QByteArray("Kept\n"));
}

TEST_F(DocumentAuxiliary, AnArrayReadsAsAnEmptyObject)
{
    const entry::Id id = writeDocument({});
    // Valid JSON that is not an object counts as empty and is no failure, unlike the unreadable
    // files tested further down.
    writeFile(content(id), "[]");
    const auto document = loadDocument(id);
    EXPECT_EQ(document->fileType(), Document::FileType::Notebook);
    EXPECT_EQ(document->state(), Entry::State(Entry::Status::Ok));
}

TEST_F(DocumentAuxiliary, AMissingContentFileIsCreated)
{
    // An empty object makes writeDocument leave the content file out, and other tests here rely on
    // that.
    const entry::Id id = writeDocument({});
    CategoryLogCapture log("qz.document.entry");
    const auto document = loadDocument(id);
    const QStringList warnings = log.messages(QtWarningMsg);
    EXPECT_TRUE(warnings.contains("Required content file missing for " + id.toString()));
    EXPECT_TRUE(warnings.contains("failed to load content metadata - create it"));
    EXPECT_EQ(readJson(content(id)).value("fileType"), QStringLiteral("notebook"));
    EXPECT_FALSE(exists(QStringLiteral(".unreadable")));
}

// The loader's listing answers which of a document's files exist, but a content file it
// missed (written since) is read, not made anew over the one on disk.
TEST_F(DocumentAuxiliary, AContentFileTheListingMissedIsRead)
{
    const entry::Id id = writeDocument({});
    const QString contentPath = path(content(id));
    // The listing is taken before the content file is written, so the cache answers that it does
    // not exist. The assertion below makes sure the test starts from that outdated answer.
    auto listing = FileSystem::instance().listWithKinds(root());
    ASSERT_TRUE(listing);
    const LibraryCache cache(root(), listing.unwrap_as());
    ASSERT_EQ(cache.exists(contentPath), false);
    // Compact, unlike what a store writes.
    const QByteArray written = R"({"fileType":"notebook","formatVersion":2})";
    writeFile(content(id), written);
    CategoryLogCapture log("qz.document.entry");
    const auto document = makeDocument(id);
    EXPECT_TRUE(document->load(document->loadMetadataFileFromDisk(), cache));
    EXPECT_FALSE(
        log.messages(QtWarningMsg).contains("Required content file missing for " + id.toString()));
    // The same bytes: reading the file did not lead to a rewrite in the store's own layout.
    EXPECT_EQ(readFile(content(id)), written);
}

// An unreadable content file is moved aside before the repair writes a new one, so that its
// page order, tags and settings are not lost, and the user is told why. The document had
// recorded format version 2: the repaired content's version 1 is no downgrade to report.
TEST_F(DocumentAuxiliary, AnUnreadableContentFileIsKept)
{
    // The last row passes the limit by 9 bytes: 7 before the filler and 2 after it. The 2000
    // nested arrays are well-formed, so it is their depth that fails.
    const struct
    {
        const char *name;
        QByteArray file;
        QString failure;
    } rows[] = {
        {"not JSON", R"({"pages": ["a", )",
         QStringLiteral("Content file is not valid JSON: unterminated array")},
        {"empty", "", QStringLiteral("Content file cannot be read")},
        {"too deep", QByteArray(2000, '[') + QByteArray(2000, ']'),
         QStringLiteral("Content file nested too deeply")},
        {"too large", "{\"x\": \"" + QByteArray(FileSystem::MaxReadSize, 'x') + "\"}",
         QStringLiteral("Content file larger than %1 bytes").arg(FileSystem::MaxReadSize)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const entry::Id id = writeDocument({});
        writeFile(content(id), row.file);
        writeJson(id.toString() + QStringLiteral(".local"),
                  QJsonObject {{"contentFormatVersion", 2}});
        const auto document = makeDocument(id);
        document->load(document->loadMetadataFileFromDisk(), LibraryCache());
        const QStringList aside = QDir(path(QStringLiteral(".unreadable")))
                                      .entryList({id.toString() + QStringLiteral(".content-*")});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readFile(QStringLiteral(".unreadable/") + aside.first()), row.file);
        EXPECT_TRUE(readJson(content(id)).contains("fileType"));
        EXPECT_TRUE(document->hasSyncError());
        EXPECT_EQ(document->statusAdditionalText(), row.failure);
        // The removal succeeds only if the load wrote a failure file, so this line is also a
        // check.
        ASSERT_TRUE(QFile::remove(path(id.toString() + QStringLiteral(".failure"))));
        EXPECT_FALSE(LibraryCache(root()).contains(id)) << "the copy is no file of the entry";
    }
}

TEST_F(DocumentAuxiliary, AnUnsupportedVersionLoadsWithAnError)
{
    const entry::Id id
        = writeDocument(QJsonObject {{"formatVersion", 3}, {"fileType", "notebook"}});
    writeFile(pageFile(id, QStringLiteral("0")), "x");
    const auto document = loadDocument(id);
    // Version 3 sets an error on the document and keeps the page repairs from running.
    EXPECT_EQ(document->loadError(), DocumentIO::LoadErrorType::UnsupportedFormatVersion);
    EXPECT_TRUE(exists(pageFile(id, QStringLiteral("0")))) << "nothing renamed";
}

TEST_F(DocumentAuxiliary, StoreWithNothingToWrite)
{
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "notebook"}});
    const auto document = loadDocument(id);
    ASSERT_TRUE(document->store());
    // With the file gone, any write would show, because it would bring the file back. A changed
    // size alone does not cause one: the store succeeds, writes no content and leaves it marked.
    QFile::remove(path(content(id)));
    writeFile(id.toString() + QStringLiteral("/x.qz"), "123");
    document->markSizeInBytesDirty();
    EXPECT_TRUE(document->storeAuxiliaryData());
    EXPECT_FALSE(exists(content(id)));
    EXPECT_TRUE(document->storesContent()) << "the new size is for the next store";
}

// A write that fails keeps the content marked, and the page data is written whole or not at
// all.
TEST_F(DocumentAuxiliary, FailedWritesStayMarked)
{
    const entry::Id id = writeDocument(
        QJsonObject {{"formatVersion", 1}, {"fileType", "notebook"}, {"pageCount", 2}});
    writeFile(pagedata(id), "Lined\nGrid\n");
    const auto document = loadDocument(id);
    document->markStoreContent();
    // Files are written under a .tmp name and then put in place of the old one. Failing that last
    // step must leave the old page data whole.
    fileSystem.fail(Operation::Replace, QStringLiteral(".pagedata.tmp"));
    EXPECT_FALSE(document->storeAuxiliaryData());
    EXPECT_TRUE(document->storesContent());
    EXPECT_EQ(readFile(pagedata(id)), QByteArray("Lined\nGrid\n"));
    fileSystem.heal(Operation::Replace);
    fileSystem.fail(Operation::WriteFile, QStringLiteral(".content.tmp"));
    EXPECT_FALSE(document->storeAuxiliaryData());
    EXPECT_TRUE(document->storesContent());
    fileSystem.heal(Operation::WriteFile);
    EXPECT_TRUE(document->storeAuxiliaryData());
    EXPECT_FALSE(document->storesContent());
}

TEST_F(DocumentAuxiliary, LegacyLinesAreConvertedOnce)
{
    const entry::Id id = writeDocument(QJsonObject {{"fileType", "notebook"}});
    writeFile(id.toString() + QStringLiteral(".lines"), "old");
    int conversions = 0;
    // Returning false reports a failed conversion. The load records that in the metadata, so the
    // next one gives the same error without calling the converter again.
    setLegacyLinesConverter([&](const entry::Files &) {
        ++conversions;
        return false;
    });
    const auto document = loadDocument(id);
    EXPECT_EQ(document->loadError(), DocumentIO::LoadErrorType::LegacyLinesConversionFailed);
    EXPECT_EQ(readJson(id.toString() + QStringLiteral(".metadata")).value("convertLegacyFailed"),
              true);
    const auto again = loadDocument(id);
    EXPECT_EQ(again->loadError(), DocumentIO::LoadErrorType::LegacyLinesConversionFailed);
    EXPECT_EQ(conversions, 1);
    // The converter is shared by the whole process and holds a reference to the local counter, so
    // it must be cleared before the test returns.
    setLegacyLinesConverter({});
}

class DocumentMigration : public DocumentTest
{ };

TEST_F(DocumentMigration, IndexNamedPagesGetTheirIds)
{
    const QString a = entry::createUuidString();
    const QString b = entry::createUuidString();
    const entry::Id id = writeDocument(version1({a, b}));
    const QString doc = id.toString();
    // A number in a file name is an index into the page list: 0 becomes the first id and 1 the
    // second. Metadata, thumbnails and highlights follow their page.
    writeFile(pageFile(id, "0"), "zero");
    writeFile(pageFile(id, "1"), "one");
    writeFile(doc + "/0-metadata.json", "{}");
    writeFile(doc + ".thumbnails/0.png", "png");
    writeFile(doc + ".highlights/1.json", "[]");
    const auto document = loadDocument(id);
    EXPECT_EQ(readFile(pageFile(id, a)), QByteArray("zero"));
    EXPECT_EQ(readFile(pageFile(id, b)), QByteArray("one"));
    EXPECT_TRUE(exists(doc + "/" + a + "-metadata.json"));
    EXPECT_TRUE(exists(doc + ".thumbnails/" + a + ".png"));
    EXPECT_TRUE(exists(doc + ".highlights/" + b + ".json"));
    EXPECT_FALSE(exists(pageFile(id, "0")));
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_EQ(readJson(doc + ".content").value("pages").toArray().size(), 2);
}

TEST_F(DocumentMigration, AnIndexBeyondTheListGetsANewId)
{
    const QString a = entry::createUuidString();
    const QString b = entry::createUuidString();
    const entry::Id id = writeDocument(version1({a, b}));
    writeFile(pageFile(id, "5"), "five");
    const auto document = loadDocument(id);
    // Index 5 needs six pages, so the list of two grows to six and the new last page takes the
    // file.
    ASSERT_EQ(document->pageCount(), 6);
    const QString fresh = document->pageIdAt(5);
    EXPECT_EQ(readFile(pageFile(id, fresh)), QByteArray("five"));
    EXPECT_EQ(document->pageIdAt(0), a);
}

TEST_F(DocumentMigration, ATakenIdGivesANewOne)
{
    const QString a = entry::createUuidString();
    const entry::Id id = writeDocument(version1({a}));
    writeFile(pageFile(id, a), "a");
    // Index 0 maps to an id whose file already exists. Renaming would overwrite that page, so the
    // file gets a new id and becomes a second page.
    writeFile(pageFile(id, "0"), "zero");
    const auto document = loadDocument(id);
    EXPECT_EQ(readFile(pageFile(id, a)), QByteArray("a"));
    ASSERT_EQ(document->pageIds().size(), 2);
    EXPECT_EQ(readFile(pageFile(id, document->pageIdAt(1))), QByteArray("zero"));
}

TEST_F(DocumentMigration, PageFileNumbers)
{
    // Only plain ASCII digits with the .qz ending count, and leading zeros are allowed: 007 gives
    // 7. The long row of nines does not fit an int. The result keeps the order of the names, 7
    // before 4.
    const std::vector<QString> names {"12ab.qz", "-1.qz",  "99999999999.qz", "007.qz",
                                      ".qz",     "3.json", "\u0663.qz",      "4.qz"};
    EXPECT_EQ(pageFileNumbers(QString(), names), (std::vector<int> {7, 4}));
}

TEST_F(DocumentMigration, NothingIsRenamedWithAPageMap)
{
    PageMap pages(entrytest::testAuthor());
    pages.addPage(entry::createUuidString(), QStringLiteral("Blank"), -1, InsertMode::Normal);
    const entry::Id id = writeDocument(
        QJsonObject {{"formatVersion", 2}, {"fileType", "notebook"}, {"cPages", pages.toJson()}});
    // In a version 2 document the page map already holds the order, so a file named by index stays
    // as it is.
    writeFile(pageFile(id, "0"), "zero");
    loadDocument(id);
    EXPECT_TRUE(exists(pageFile(id, "0")));
}

TEST_F(DocumentMigration, UnmappedPagesComeBack)
{
    const QString known = entry::createUuidString();
    const QString stray = entry::createUuidString();
    for (const char *type : {"notebook", "pdf"}) {
        const entry::Id id = writeDocument(QJsonObject {{"formatVersion", 1},
                                                        {"fileType", type},
                                                        {"pages", QJsonArray {known}},
                                                        {"pageCount", 1}});
        writeFile(pageFile(id, known), "k");
        // The stray file is in no list. A notebook appends it at position 1; a PDF document
        // ignores it.
        writeFile(pageFile(id, stray), "s");
        const auto document = loadDocument(id);
        // The view compares characters; == on two char pointers would compare addresses.
        if (QByteArrayView(type) == "notebook") {
            EXPECT_EQ(document->pageCount(), 2);
            EXPECT_EQ(document->pageIdAt(1), stray);
        } else {
            EXPECT_EQ(document->pageCount(), 1) << "an imported document leaves it alone";
        }
    }
}

TEST_F(DocumentMigration, DeletedPagesAreRestored)
{
    PageMap pages(entrytest::testAuthor());
    const QString kept = entry::createUuidString();
    const QString deleted = entry::createUuidString();
    pages.addPage(kept, QStringLiteral("Blank"), -1, InsertMode::Normal);
    pages.addPage(deleted, QStringLiteral("Blank"), 1, InsertMode::Normal);
    pages.deletePage(1);
    for (const char *type : {"notebook", "pdf"}) {
        const entry::Id id = writeDocument(
            QJsonObject {{"formatVersion", 2}, {"fileType", type}, {"cPages", pages.toJson()}});
        // The map says the page is deleted, but its file exists, and the file wins: the page is
        // back at position 1 for both types, unlike the unlisted file above.
        writeFile(pageFile(id, deleted), "d");
        const auto document = loadDocument(id);
        EXPECT_EQ(document->pageNumberFromId(deleted), 1) << type;
    }
}

// A page file named in braces or capitals is renamed to its page id with its companions, or
// the page would be listed under the id and open empty.
TEST_F(DocumentMigration, BracedAndUpperCaseNamesAreRenamed)
{
    const QString braced = entry::createUuidString();
    const QString upper = entry::createUuidString();
    // The list is empty, so both pages are found by their files alone. Their order is left open,
    // and the checks at the end only ask that each is listed.
    const entry::Id id = writeDocument(version1({}));
    const QString doc = id.toString();
    const QString bracedStem = "{" + braced + "}";
    const QString upperStem = upper.toUpper();
    writeFile(pageFile(id, bracedStem), "braced");
    writeFile(pageFile(id, upperStem), "upper");
    writeFile(doc + ".thumbnails/" + bracedStem + ".png", "png");
    writeFile(doc + "/" + upperStem + "/" + entry::createUuidString() + ".png", "image");
    const auto document = loadDocument(id);
    EXPECT_EQ(readFile(pageFile(id, braced)), QByteArray("braced"));
    EXPECT_EQ(readFile(pageFile(id, upper)), QByteArray("upper"));
    EXPECT_FALSE(exists(pageFile(id, bracedStem)));
    EXPECT_TRUE(exists(doc + ".thumbnails/" + braced + ".png"));
    EXPECT_EQ(QDir(path(doc + "/" + upper)).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(document->pageCount(), 2);
    EXPECT_GE(document->pageNumberFromId(braced), 0);
    EXPECT_GE(document->pageNumberFromId(upper), 0);
}

// The loader's load takes no lock, but its repairs write: they wait for the entry lock, and
// without it they are left for a later load.
TEST_F(DocumentMigration, RepairsTakeTheEntryLock)
{
    // Short timeouts let the first load give up on the lock quickly. They are set on the class,
    // not on one entry, so the end of the test sets them back.
    Entry::setLockTimeouts(std::chrono::milliseconds(10), std::chrono::milliseconds(10));
    const QString a = entry::createUuidString();
    const entry::Id id = writeDocument(version1({a}));
    writeFile(pageFile(id, "0"), "zero");
    const auto elsewhere = makeDocument(id);
    ASSERT_TRUE(elsewhere->lock());
    {
        const auto document = makeDocument(id);
        document->load(document->loadMetadataFileFromDisk(), LibraryCache(root()));
        EXPECT_TRUE(exists(pageFile(id, "0")));
        EXPECT_FALSE(exists(pageFile(id, a)));
    }
    EXPECT_TRUE(elsewhere->unlock());
    // Renames made while this process holds the entry's lock file.
    struct RenameWatch : fstest::FailingFileSystem
    {
        bool rename(const QString &from, const QString &to) override
        {
            // Recorded before the rename runs, and only while a document is watched.
            if (watched)
                renamesUnderLock.push_back(watched->ownsLock());
            return FailingFileSystem::rename(from, to);
        }
        Entry *watched = nullptr;
        std::vector<bool> renamesUnderLock;
    } watch;
    // The lock is free now, so the second load does the rename left undone by the first.
    const auto document = makeDocument(id);
    watch.watched = document.get();
    document->load(document->loadMetadataFileFromDisk(), LibraryCache(root()));
    watch.watched = nullptr;
    EXPECT_TRUE(exists(pageFile(id, a)));
    // all_of is true for an empty list, so without this check a load that renames nothing would
    // pass.
    EXPECT_FALSE(watch.renamesUnderLock.empty());
    EXPECT_TRUE(std::all_of(watch.renamesUnderLock.cbegin(), watch.renamesUnderLock.cend(),
                            [](bool held) { return held; }));
    EXPECT_EQ(document->lockLevel(), 0);
    EXPECT_FALSE(document->ownsLock());
    Entry::setLockTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(30000));
}

TEST_F(DocumentMigration, SetFormatVersion)
{
    const auto document = makeDocument();
    EXPECT_FALSE(document->setFormatVersion(3));
    EXPECT_TRUE(document->setFormatVersion(2));
    EXPECT_EQ(document->formatVersion(), 2);
    // The version does not go back from 2 to 1, and the refused call leaves the 2 in place.
    EXPECT_FALSE(document->setFormatVersion(1));
    EXPECT_EQ(document->formatVersion(), 2);
}

// Translates the downgrade text into one that Latin-1 cannot hold.
class DowngradeTranslator : public QTranslator
{
public:
    // For any other text the null string tells Qt that there is no translation here, and the
    // source text is used.
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QByteArrayView(context) == "Document"
            && QByteArrayView(sourceText) == "Downgrade of content detected")
            return QStringLiteral("\u5185\u5bb9\u964d\u7ea7");
        return {};
    }
    // A QTranslator with no catalogue loaded counts as empty, and this one loads none.
    bool isEmpty() const override { return false; }
};

TEST_F(DocumentMigration, ADowngradeIsReportedOnce)
{
    const entry::Id id
        = writeDocument(QJsonObject {{"formatVersion", 1}, {"fileType", "notebook"}});
    // The record says version 2 and the content says 1, and that drop is what the load reports.
    writeJson(id.toString() + QStringLiteral(".local"),
              QJsonObject {{"contentFormatVersion", 2}, {"other", "kept"}});
    DowngradeTranslator translator;
    QCoreApplication::installTranslator(&translator);
    {
        const auto document = makeDocument(id);
        document->load(document->loadMetadataFileFromDisk(), LibraryCache());
        EXPECT_TRUE(document->hasSyncError());
        EXPECT_EQ(document->statusAdditionalText(), QStringLiteral("\u5185\u5bb9\u964d\u7ea7"));
    }
    QCoreApplication::removeTranslator(&translator);
    const QJsonObject local = readJson(id.toString() + QStringLiteral(".local"));
    // The record now follows the content, 1 against 1, so the next load finds no drop. Other keys
    // in the file are kept.
    EXPECT_EQ(local.value("contentFormatVersion").toInt(), 1);
    EXPECT_EQ(local.value("other"), QStringLiteral("kept"));
    // With the first report removed, an error on the second load could only be a new one.
    QFile::remove(path(id.toString() + QStringLiteral(".failure")));
    const auto again = makeDocument(id);
    again->load(again->loadMetadataFileFromDisk(), LibraryCache());
    EXPECT_FALSE(again->hasSyncError());
}

} // namespace
