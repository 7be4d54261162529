/*
 * Exercises Document::clone against real files in a temporary library. Each test builds a source
 * document on disk, clones it with a name, a parent, a clean flag and an optional id, then checks
 * both the returned copy and the files left behind. Success is judged by page contents that
 * identify their page; refusal and failure are judged by a null result, a logged warning and an
 * unchanged count of documents in the library. Injected file system errors stand in for a copy
 * that breaks off.
 */
#include "entry/document.h"

#include "document-test-support.h"

#include "testsupport/category-log.h"

#include <QDir>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

using entrytest::DocumentTest;
using Operation = fstest::FailingFileSystem::Operation;
using qztest::CategoryLogCapture;

class DocumentClone : public DocumentTest
{
protected:
    // A notebook of three pages on disk, with templates, page files and a page tag.
    std::shared_ptr<Document> notebook()
    {
        const entry::Id id
            = writeDocument(QJsonObject {{"formatVersion", 2}, {"fileType", "notebook"}});
        auto document = loadDocument(id);
        document->setParentId(entry::Id(entry::createUuidString()));
        // Ids and templates run in parallel, so page 1 is "Lined". The page files and the tag
        // below are tied to these positions: page 1 gets "work", and page i gets the digit i as
        // its content.
        document->setPageAndTemplateLists(
            {entry::createUuidString(), entry::createUuidString(), entry::createUuidString()},
            {"Blank", "Lined", "Grid"}, {});
        document->setLastOpenedPage(2);
        document->setPageTags(QList<int> {1}, {QStringLiteral("work")}, {});
        for (int i = 0; i < 3; ++i)
            writeFile(pageFile(id, document->pageIdAt(i)), QByteArray::number(i));
        // An EXPECT, because a fatal ASSERT returns without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_TRUE(document->store());
        return document;
    }
    int documentsInLibrary() const
    {
        // Counts one .metadata file per document and lists the directory afresh on each call, so a
        // before and after comparison shows a half-made clone.
        return QDir(m_dir.path()).entryList({QStringLiteral("*.metadata")}, QDir::Files).size();
    }
};

TEST_F(DocumentClone, AFullCopyHasNewPageIds)
{
    const auto source = notebook();
    const auto copy = source->clone({QStringLiteral("Copy"), {}, false, {}});
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->id().isUuid());
    EXPECT_NE(copy->id(), source->id());
    EXPECT_EQ(copy->visibleName(), QStringLiteral("Copy"));
    EXPECT_EQ(copy->parentId(), source->parentId());
    ASSERT_EQ(copy->pageCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(copy->pageIdAt(i), source->pageIdAt(i));
        // The file names differ between the two documents, so the digit inside is what proves that
        // page i still landed at position i.
        EXPECT_EQ(readFile(pageFile(copy->id(), copy->pageIdAt(i))), QByteArray::number(i));
    }
    EXPECT_EQ(copy->templates(), source->templates());
    EXPECT_EQ(copy->lastOpenedPage(), 2);
    EXPECT_EQ(copy->tagsForPage(1), QStringList {"work"});
    // The tag stores a page id rather than a position, so it has to follow the page to its new id;
    // keeping the source's id would leave it pointing at no page of the copy.
    EXPECT_EQ(copy->allPageTags().front().pageId(), copy->pageIdAt(1));
    EXPECT_GT(copy->createdTime(), 0);
    EXPECT_EQ(copy->lockLevel(), 0);
    EXPECT_EQ(source->lockLevel(), 0);
    EXPECT_FALSE(exists(QStringLiteral(".workarea/") + copy->id().toString()));
}

TEST_F(DocumentClone, ACleanCopyOfAnExtendedPdf)
{
    // Ten pages of the PDF and two the user inserted.
    QList<QString> ids;
    QList<int> redirections;
    for (int i = 0; i < 10; ++i) {
        ids.append(entry::createUuidString());
        redirections.append(i);
    }
    PageMap pages(entrytest::testAuthor());
    // Redirections 0 to 9 map each page to the PDF page of the same number. The two pages added
    // with -1 have no PDF page behind them, which gives 12 pages in all, 10 of them original.
    pages.initializePages(ids, QList<QString>(10, QStringLiteral("Blank")), redirections, 10, true);
    pages.addPage(entry::createUuidString(), QStringLiteral("Blank"), -1, InsertMode::Normal);
    pages.addPage(entry::createUuidString(), QStringLiteral("Blank"), -1, InsertMode::Normal);
    const entry::Id id = writeDocument(
        QJsonObject {{"formatVersion", 2}, {"fileType", "pdf"}, {"cPages", pages.toJson()}});
    writeFile(id.toString() + QStringLiteral(".pdf"), "%PDF");
    const auto source = loadDocument(id);
    ASSERT_EQ(source->pageCount(), 12);
    ASSERT_EQ(source->originalPageCount(), 10);
    // Index 11 is the second inserted page. A clean copy keeps only indexes 0 to 9 and no page
    // files, so this ink must not turn up in it.
    writeFile(pageFile(id, source->pageIdAt(11)), "ink");
    source->setExtraMetadata(QStringLiteral("k"), QStringLiteral("v"));
    const auto copy = source->clone({QStringLiteral("Clean"), {}, true, {}});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->fileType(), Document::FileType::Pdf);
    EXPECT_EQ(copy->pageCount(), 10);
    EXPECT_TRUE(copy->extraMetadataValue(QStringLiteral("k")).isEmpty());
    EXPECT_EQ(readFile(copy->id().toString() + QStringLiteral(".pdf")), QByteArray("%PDF"));
    EXPECT_TRUE(QDir(path(copy->id().toString())).entryList(QDir::Files).isEmpty());
}

TEST_F(DocumentClone, PagesNamedByNumberAreCopiedByNumber)
{
    const entry::Id id = writeDocument({});
    auto source = makeDocument(id);
    // An older document whose page has no id yet.
    source->setContentMetadata(QJsonObject {{"formatVersion", 1}, {"pageCount", 1}});
    writeFile(pageFile(id, "0"), "zero");
    // Guards the precondition: with a valid id list the page file would be looked up by id, and
    // the copy by number would go untested.
    ASSERT_FALSE(source->hasValidPageIdList());
    const auto copy = source->clone({QStringLiteral("Copy"), {}, false, {}});
    ASSERT_TRUE(copy);
    // Copied as 0.qz, the copy's own load then gives the page its id.
    ASSERT_EQ(copy->pageCount(), 1);
    EXPECT_EQ(readFile(pageFile(copy->id(), copy->pageIdAt(0))), QByteArray("zero"));
}

TEST_F(DocumentClone, TheGivenId)
{
    const auto source = notebook();
    const entry::Id wanted(entry::createUuidString());
    const auto copy = source->clone({QStringLiteral("Copy"), {}, false, wanted});
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->id(), wanted);
}

// A clone into an id that is in use would write into that document, and its failure guard
// would then delete it.
TEST_F(DocumentClone, AnIdInUseIsRefused)
{
    const auto source = notebook();
    const auto other = notebook();
    const int before = documentsInLibrary();
    CategoryLogCapture log("qz.document.entry");
    EXPECT_FALSE(source->clone({QStringLiteral("Copy"), {}, false, other->id()}));
    EXPECT_EQ(log.messages(QtWarningMsg).filter("the id is in use").size(), 1);
    EXPECT_EQ(documentsInLibrary(), before);
    EXPECT_EQ(readFile(pageFile(other->id(), other->pageIdAt(0))), QByteArray("0"));
    EXPECT_TRUE(exists(other->id().toString() + QStringLiteral(".content")));
}

TEST_F(DocumentClone, AFailedCopyLeavesNothing)
{
    const auto source = notebook();
    const int before = documentsInLibrary();
    // Set only once the notebook is stored, so the error strikes the clone's page files and not
    // the setup.
    fileSystem.fail(Operation::FileOrDirectoryCopy, QStringLiteral(".qz"));
    // Chosen up front because a failed clone returns nothing to ask for an id, and the leftover
    // paths and the log text both need it.
    const entry::Id wanted(entry::createUuidString());
    CategoryLogCapture log("qz.document.entry");
    EXPECT_FALSE(source->clone({QStringLiteral("Copy"), {}, false, wanted}));
    EXPECT_TRUE(log.messages(QtWarningMsg)
                    .contains(QStringLiteral("Failed to copy document %1 to %2")
                                  .arg(source->id().toString(), wanted.toString())));
    EXPECT_EQ(documentsInLibrary(), before);
    EXPECT_FALSE(exists(wanted.toString()));
    EXPECT_FALSE(exists(wanted.toString() + QStringLiteral(".content")));
    EXPECT_EQ(source->lockLevel(), 0);
}

} // namespace
