// Thumbnails drawn by the real document worker change none of a document's synced files,
// neither on the device that made the document nor on one that received it: that device
// holds the very files the cloud has, without the other's thumbnails and local state, and
// drawing its grid gives no document a new "lastModified".

#include "documentimporter-test-support.h"

#include "entryfile/metadatafile.h"
#include "testsupport/library-files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using librarytest::DocumentImporterTest;

void expectSameSyncedFiles(const std::map<QString, QByteArray> &now,
                           const std::map<QString, QByteArray> &before)
{
    for (const auto &[path, bytes] : before) {
        const auto found = now.find(path);
        if (found == now.end())
            ADD_FAILURE() << "gone: " << path.toStdString();
        else
            EXPECT_EQ(found->second.toStdString(), bytes.toStdString()) << path.toStdString();
    }
    for (const auto &[path, bytes] : now) {
        if (before.count(path) == 0)
            ADD_FAILURE() << "new: " << path.toStdString();
    }
}

class ThumbnailSyncedFilesTest : public DocumentImporterTest
{
protected:
    // Until the document has no worker left and holds no lock: every store it asked for ran.
    static void settle(Document &document)
    {
        document.finishDocumentWorker();
        EXPECT_TRUE(librarytest::waitUntil([&] {
            return document.lockLevel() == 0
                && !document.acquireDocumentWorker(Document::WorkerAcquireBehavior::ExistingOnly);
        }));
        QCoreApplication::processEvents();
    }

    // Draws the thumbnail of every page the way the grid asks for them.
    static void drawThumbnails(pefm::libs::library::Library &library, Document &document,
                               const QString &root)
    {
        const int pages = document.pageCount();
        for (int page = 0; page < pages; ++page)
            Q_EMIT document.missingThumbnailRequested(page);
        const QString folder = root + document.id().toString() + QStringLiteral(".thumbnails");
        EXPECT_TRUE(librarytest::waitUntil([&] {
            return !library.thumbnailQueue().isRunningTasks()
                && QDir(folder).entryList({"*.png"}, QDir::Files).size() == pages;
        })) << "thumbnails drawn: "
            << QDir(folder).entryList({"*.png"}, QDir::Files).size();
        settle(document);
    }

    // A library loaded from a folder holding these files.
    static std::unique_ptr<pefm::libs::library::Library>
    libraryWith(qztest::TempDir &folder, const std::map<QString, QByteArray> &files)
    {
        for (const auto &[path, bytes] : files)
            folder.writeFile(path, bytes);
        auto loaded = std::make_unique<pefm::libs::library::Library>(
            pefm::libs::library::LibraryConfig {folder.path() + u'/', 2000});
        EXPECT_TRUE(loaded->init());
        EXPECT_TRUE(librarytest::waitUntil([&] { return loaded->isReady(); }));
        return loaded;
    }
    // A second device's library that received these synced files.
    std::unique_ptr<pefm::libs::library::Library>
    receivingLibrary(const std::map<QString, QByteArray> &files)
    {
        return libraryWith(other, files);
    }

    // A device that received these synced files draws the document: its synced files stay.
    void expectDrawnWhereReceivedToKeep(const entry::Id &id,
                                        const std::map<QString, QByteArray> &uploaded)
    {
        SCOPED_TRACE("drawn where it was received");
        auto received = receivingLibrary(uploaded);
        auto arrived = std::dynamic_pointer_cast<Document>(received->entry(id));
        ASSERT_TRUE(arrived);
        drawThumbnails(*received, *arrived, other.path() + u'/');
        expectSameSyncedFiles(qztest::syncedLibraryFiles(other.path()), uploaded);
        received.reset();
        QDir(other.path()).removeRecursively();
        QDir().mkpath(other.path());
    }

    // Thumbnails drawn where the document was made and where it was received.
    void expectThumbnailsLeaveTheSyncedFiles(const entry::Id &id)
    {
        std::shared_ptr<Document> made = documentOf(id);
        ASSERT_TRUE(made);
        settle(*made);
        const std::map<QString, QByteArray> uploaded = qztest::syncedLibraryFiles(root());
        drawThumbnails(*library, *made, root());
        {
            SCOPED_TRACE("drawn where it was made");
            expectSameSyncedFiles(qztest::syncedLibraryFiles(root()), uploaded);
        }
        expectDrawnWhereReceivedToKeep(id, uploaded);
    }

    qztest::TempDir other;
};

// Made in this program: a PDF imported and a notebook made with the library's button.
TEST_F(ThumbnailSyncedFilesTest, ADocumentMadeHereKeepsItsSyncedFiles)
{
    struct Row
    {
        const char *name;
        std::function<entry::Id()> make;
    };
    const Row rows[] = {
        {"an imported PDF",
         [this] {
             enqueue(source("Report.pdf", pdftest::simpleDocument(3)));
             EXPECT_TRUE(drained());
             return importedDocuments.empty() ? entry::Id() : importedDocuments.back()->id();
         }},
        {"a new notebook",
         [this] { return controller->createDocument({}, QStringLiteral("Ideas")); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const entry::Id id = row.make();
        ASSERT_FALSE(id.isEmpty());
        expectThumbnailsLeaveTheSyncedFiles(id);
    }
}

// Documents of the older format with a page list, their files short of what this program
// writes, as an older library holds them: the device that has that library fills them in at
// its first look (and sends that up), after which neither it nor a device that received them
// writes anything synced.
TEST_F(ThumbnailSyncedFilesTest, DocumentsOfTheOlderFormatKeepTheirSyncedFiles)
{
    struct Row
    {
        const char *name;
        const char *fileType;
        int pages;
    };
    for (const Row &row : {Row {"a PDF", "pdf", 3}, Row {"a notebook", "notebook", 2}}) {
        SCOPED_TRACE(row.name);
        const entry::Id id(entry::createUuidString());
        QJsonArray pages;
        for (int i = 0; i < row.pages; ++i)
            pages.append(entry::createUuidString());
        std::map<QString, QByteArray> older {
            {id.toString() + ".metadata",
             R"({"type":"DocumentType","visibleName":"Older","lastModified":"1700000000000"})"},
            {id.toString() + ".content",
             QJsonDocument(QJsonObject {{"fileType", row.fileType},
                                        {"formatVersion", 1},
                                        {"pageCount", row.pages},
                                        {"pages", pages}})
                 .toJson()},
        };
        if (QByteArray(row.fileType) == "pdf")
            older[id.toString() + ".pdf"] = pdftest::simpleDocument(row.pages);
        else
            older[id.toString() + ".pagedata"] = "Blank\nBlank\n";
        qztest::TempDir first;
        auto holding = libraryWith(first, older);
        auto held = std::dynamic_pointer_cast<Document>(holding->entry(id));
        ASSERT_TRUE(held);
        drawThumbnails(*holding, *held, first.path() + u'/');
        const std::map<QString, QByteArray> uploaded = qztest::syncedLibraryFiles(first.path());
        EXPECT_EQ(
            MetadataFile(QJsonDocument::fromJson(uploaded.at(id.toString() + ".metadata")).object())
                .lastModified(),
            1700000000000);
        drawThumbnails(*holding, *held, first.path() + u'/');
        {
            SCOPED_TRACE("drawn again where it was held");
            expectSameSyncedFiles(qztest::syncedLibraryFiles(first.path()), uploaded);
        }
        expectDrawnWhereReceivedToKeep(id, uploaded);
    }
}

} // namespace
