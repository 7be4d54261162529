#include "library/pagepickermodel.h"

#include "entry/document.h"
#include "filesystem/file-system.h"
#include "library/library.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using pefm::libs::library::Library;
using pefm::libs::library::LibraryConfig;

class PagePickerModelTest : public ::testing::Test
{
protected:
    entry::Id writeEntry(const char *type)
    {
        const entry::Id id(entry::createUuidString());
        QFile file(m_dir.filePath(id.toString() + QStringLiteral(".metadata")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(QJsonObject {{"type", type}, {"visibleName", "Notes"}})
                       .toJson(QJsonDocument::Compact));
        return id;
    }

    std::unique_ptr<Library> loadLibrary()
    {
        auto library = std::make_unique<Library>(LibraryConfig {m_dir.path() + u'/', 2000});
        EXPECT_TRUE(library->init());
        QDeadlineTimer deadline(10'000);
        while (!library->isReady() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        EXPECT_TRUE(library->isReady());
        return library;
    }

    // The library's document of that id with the number of pages, or null.
    static std::shared_ptr<Document> withPages(Library &library, const entry::Id &id, int pages)
    {
        auto document = std::dynamic_pointer_cast<Document>(library.entry(id));
        if (document)
            document->setPageCount(pages);
        return document;
    }

    FileSystem m_fileSystem;
    QTemporaryDir m_dir;
};

TEST_F(PagePickerModelTest, ListsThePagesOfTheBoundDocument)
{
    const entry::Id documentId = writeEntry("DocumentType");
    const entry::Id folderId = writeEntry("CollectionType");
    auto library = loadLibrary();
    auto document = withPages(*library, documentId, 5);
    ASSERT_TRUE(document);

    PagePickerModel model;
    EXPECT_EQ(model.rowCount(), 0);
    QSignalSpy libraryChanged(&model, &PagePickerModel::libraryChanged);
    model.setLibrary(library.get());
    model.setLibrary(library.get());
    EXPECT_EQ(libraryChanged.count(), 2) << "every call tells, also with the same library";

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy idChanged(&model, &PagePickerModel::documentIdChanged);
    model.setDocumentId(documentId);
    model.setDocumentId(documentId);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(idChanged.count(), 1);
    EXPECT_EQ(model.documentId(), documentId);
    EXPECT_EQ(model.roleNames(), (QHash<int, QByteArray> {{Qt::UserRole, "pageNumber"}}));

    ASSERT_EQ(model.rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(model.data(model.index(row), Qt::UserRole), QVariant(row));
    EXPECT_FALSE(model.data(model.index(5), Qt::UserRole).isValid());
    EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());

    // Every change of the page structure resets the model.
    QSignalSpy dataChanged(&model, &PagePickerModel::modelDataChanged);
    Q_EMIT document->pageAdded(5);
    Q_EMIT document->pagesAdded({5, 6});
    Q_EMIT document->pagesMoved({0}, {1});
    Q_EMIT document->pagesRemoved({2});
    Q_EMIT document->pageMapChanged();
    EXPECT_EQ(dataChanged.count(), 5);

    // A folder is no document: the model empties, and the id given is still announced.
    model.setDocumentId(folderId);
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_EQ(idChanged.count(), 2);
    EXPECT_EQ(idChanged.last().at(0).value<entry::Id>(), folderId);
    EXPECT_TRUE(model.documentId().isEmpty());

    // The document no longer shown resets nothing.
    Q_EMIT document->pageMapChanged();
    EXPECT_EQ(dataChanged.count(), 5);

    model.setDocumentId({});
    EXPECT_EQ(idChanged.count(), 2) << "no document before, none now";
}

TEST_F(PagePickerModelTest, OutlivesItsLibrary)
{
    const entry::Id documentId = writeEntry("DocumentType");
    auto library = loadLibrary();
    auto document = withPages(*library, documentId, 3);
    ASSERT_TRUE(document);
    PagePickerModel model;
    model.setLibrary(library.get());
    model.setDocumentId(documentId);
    library.reset();
    EXPECT_EQ(model.library(), nullptr);
    EXPECT_EQ(model.rowCount(), 3) << "the document it holds stays listed";
}

// QML promises no order for the first bindings of an object: the document id may come
// before the library.
TEST_F(PagePickerModelTest, ShowsAnIdGivenBeforeTheLibraryOnceTheLibraryComes)
{
    const entry::Id documentId = writeEntry("DocumentType");
    auto library = loadLibrary();
    auto document = withPages(*library, documentId, 4);
    ASSERT_TRUE(document);

    PagePickerModel model;
    QSignalSpy idChanged(&model, &PagePickerModel::documentIdChanged);
    model.setDocumentId(documentId);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.documentId().isEmpty());

    model.setLibrary(library.get());
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.documentId(), documentId);
    ASSERT_EQ(idChanged.count(), 1);
    EXPECT_EQ(idChanged.last().at(0).value<entry::Id>(), documentId);

    // The waiting id was taken: setting the library again looks nothing up.
    model.setDocumentId({});
    model.setLibrary(library.get());
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
