// A bundle written by the program's own bundle exporter comes back through the import.

#include "documentimporter-test-support.h"

#include "worker/exporterregistration.h"
#include "worker/registries.h"

#include "testsupport/qstring-print.h"

#include <QFile>
#include <QFileInfo>

using namespace pefm::libs::library;
using librarytest::DocumentImporterTest;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so no error is raised
// here; a missing part would show only in what the exporter or the import makes of it.
QByteArray bytesOfLibraryFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(DocumentImporterTest, AnExportedBundleImportsAsTheSameNotebookUnderANewId)
{
    const entry::Id id = controller->createDocument({}, QStringLiteral("Round trip"));
    const auto document = documentOf(id);
    {
        // A new notebook has one page, so two more ids make the three expected at the end. The
        // block releases the lock before the files are read below.
        const Locker<Document> lock(document);
        QStringList pages = document->pageIds();
        pages << entry::createUuidString() << entry::createUuidString();
        document->setPageAndTemplateLists(pages, {}, {});
        document->markChanged();
    }
    const entry::Files files(root(), id);

    // The registry outlives this test, so it is filled only long enough to create one exporter,
    // which the test then owns.
    registerDocumentExporters(false);
    std::unique_ptr<DocumentExporter> exporter = exporterRegistry.create(QStringLiteral("qzdoc"));
    exporterRegistry.clear();
    ASSERT_TRUE(exporter);
    exporter->files = files;
    exporter->baseName = QStringLiteral("Round trip");
    exporter->settings.type = DocumentWorkerExportSettings::Type::QzBundle;
    exporter->settings.path = sources.filePath(QStringLiteral("Round trip.qzdoc"));
    // Read only after the edit above: bytes taken earlier would lack the two added pages.
    exporter->settings.metadataBytes = bytesOfLibraryFile(files.metadataPath());
    exporter->settings.contentBytes = bytesOfLibraryFile(files.contentPath());
    exporter->settings.pageDataBytes = bytesOfLibraryFile(files.pageDataPath());
    ASSERT_TRUE(exporter->beginExport());
    ASSERT_EQ(exporter->exportedPaths, QList<QString> {exporter->settings.path});

    enqueue(QUrl::fromLocalFile(exporter->settings.path));
    ASSERT_TRUE(drained());
    ASSERT_EQ(importedDocuments.size(), 1u) << events.join(", ").toStdString();
    const auto imported = importedDocuments.front();
    // The exported notebook is still in the library, so an import that kept its id would collide
    // with it.
    EXPECT_NE(imported->id(), id);
    EXPECT_EQ(imported->visibleName(), QStringLiteral("Round trip"));
    EXPECT_EQ(imported->pageCount(), 3);
    EXPECT_EQ(library->entry(imported->id()), imported);
}

} // namespace
