/*
 * Gives import tests a running importer whose outcome can be read as plain lists. Tests write a
 * file into the sources folder, enqueue its URL and wait for the queue to drain; meanwhile the
 * importer's signals fill the lists of events, messages and documents. Nothing arrives unless the
 * event loop runs, so results are to be read only after waiting.
 */
#pragma once

// A loaded library with an importer, real document workers and the PDF renderer, a folder
// of files to import beside the library folder, and a record of the importer's signals in
// the order they came.

#include "librarycontroller-test-support.h"

#include "library/documentimporter.h"

#include "worker/pdfrenderer.h"
#include "worker/registries.h"
#include "worker/workerregistration.h"

#include "entry/documentworker.h"

#include "pdf-test-files.h"

#include <QStringList>
#include <QUrl>

#include <memory>

namespace librarytest {

class DocumentImporterTest : public LibraryControllerTest
{
protected:
    void SetUp() override
    {
        LibraryControllerTest::SetUp();
        registerDocumentWorker();
        // The worker and the renderer are registered before the library starts and before an
        // importer exists to ask for them.
        rendererRegistry.add(QStringLiteral("pdf"), [] { return std::make_unique<PdfRenderer>(); });
        start();
        importer = std::make_unique<pefm::libs::library::DocumentImporter>(library.get());
        using Importer = pefm::libs::library::DocumentImporter;
        // The importer is also the context object, so the connections end with it and no lambda
        // touches the fixture afterwards.
        QObject::connect(importer.get(), &Importer::started, importer.get(),
                         [this](const QString &, const QUrl &url) { note("started", url); });
        QObject::connect(importer.get(), &Importer::finished, importer.get(),
                         [this](const QUrl &url) { note("finished", url); });
        QObject::connect(importer.get(), &Importer::failed, importer.get(),
                         [this](const QUrl &url) { note("failed", url); });
        QObject::connect(
            importer.get(), &Importer::problemReported, importer.get(),
            [this](const QString &message, const QUrl &) { reported.append(message); });
        QObject::connect(importer.get(), &Importer::imported, importer.get(),
                         [this](const std::shared_ptr<Document> &document,
                                const std::shared_ptr<Collection> &, const QUrl &url) {
                             note("imported", url);
                             importedDocuments.push_back(document);
                         });
    }
    void TearDown() override
    {
        // The importer was given a bare pointer to the library, so it must go first. The
        // registries are cleared last because they outlive the fixture and would carry over into
        // the next test.
        importer.reset();
        controller.reset();
        library.reset();
        rendererRegistry.clear();
        setDocumentWorkerFactory({});
    }

    QUrl source(const QString &name, const QByteArray &contents)
    {
        return QUrl::fromLocalFile(sources.writeFile(name, contents));
    }
    // Until the importer has nothing running or waiting, its last signals delivered.
    bool drained(int milliseconds = 20000)
    {
        // Both conditions are needed: a request may still wait while none runs. The result is
        // false when the time runs out, so callers assert it.
        return waitUntil([&] { return !importer->isImporting() && !importer->hasQueuedImports(); },
                         milliseconds);
    }
    void enqueue(const QUrl &url, const QString &visualName = {}, bool deleteSource = false,
                 const pefm::libs::library::DocumentImporter::Source &from = std::nullopt)
    {
        importer->enqueue(url, visualName, nullptr, from, deleteSource);
    }
    std::shared_ptr<Document> onlyImported()
    {
        // A wrong count fails the test but does not stop it; with no document at all the caller
        // gets null and must check for it.
        EXPECT_EQ(importedDocuments.size(), 1u);
        return importedDocuments.empty() ? nullptr : importedDocuments.front();
    }

    void note(const char *what, const QUrl &url)
    {
        // Gives entries such as "failed broken.pdf", without the folder, which differs from run to
        // run.
        events.append(QString::fromLatin1(what) + u' ' + url.fileName());
    }

    qztest::TempDir sources;
    std::unique_ptr<pefm::libs::library::DocumentImporter> importer;
    QStringList events;
    // What the window would tell the person, in order.
    QStringList reported;
    std::vector<std::shared_ptr<Document>> importedDocuments;
};

} // namespace librarytest
