// The import of a PDF or an EPUB file: the file is copied into the library as the new
// document's source, read by the renderer of its type, stored, loaded by the document's
// worker with a first thumbnail drawn, and handed to the application's thread.

#include "library/documentimporter.h"

#include "documentimporter-job.h"

#include "librarycontrollers-log.h"

#include "worker/registries.h"

#include "entryfile/entry-files.h"

#include "filesystem/file-system.h"

#include "scene/render/interrupter.h"

#include <QThread>
#include <QThreadPool>

#include <optional>

namespace pefm::libs::library {

namespace {

// While the job waits for the document's worker, the pool may run another job in its place:
// the worker's drawing fills and scales pictures through the threads of that same pool, as
// does the application's thread that makes the worker, and where the job held the last of
// them (one core has one), each waited for the other.
class PoolThreadLent
{
public:
    PoolThreadLent() { QThreadPool::globalInstance()->releaseThread(); }
    ~PoolThreadLent() { QThreadPool::globalInstance()->reserveThread(); }
    PoolThreadLent(const PoolThreadLent &) = delete;
    PoolThreadLent &operator=(const PoolThreadLent &) = delete;
};

Document::FileType importedFileType(const QString &suffix)
{
    const entry::kinds::FileKind *kind
        = entry::kinds::fileKindForImportSuffix(entry::kinds::sv(suffix));
    return kind ? kind->type.value : Document::FileType::Undefined;
}

DocumentImporter::Problem importProblem(const QString &suffix, DocumentRenderer::ReadProblem read)
{
    using Problem = DocumentImporter::Problem;
    switch (read) {
    case DocumentRenderer::ReadProblem::Empty:
        return Problem::Empty;
    case DocumentRenderer::ReadProblem::WrongType:
        return suffix == QLatin1String("epub") ? Problem::NotEpub : Problem::NotPdf;
    case DocumentRenderer::ReadProblem::Damaged:
        return Problem::Damaged;
    case DocumentRenderer::ReadProblem::TooLarge:
        return Problem::TooLarge;
    case DocumentRenderer::ReadProblem::TooManyFiles:
        return Problem::TooManyFiles;
    case DocumentRenderer::ReadProblem::TooComplex:
        return Problem::TooComplex;
    case DocumentRenderer::ReadProblem::UnsupportedPacking:
        return Problem::UnsupportedPacking;
    case DocumentRenderer::ReadProblem::None:
        break;
    }
    return Problem::Unreadable;
}

DocumentImporter::Problem leftOutProblem(DocumentRenderer::LeftOut leftOut)
{
    using Problem = DocumentImporter::Problem;
    switch (leftOut) {
    case DocumentRenderer::LeftOut::OutsideParts:
        return Problem::LeftOutParts;
    case DocumentRenderer::LeftOut::MissingChapters:
        return Problem::MissingChapters;
    case DocumentRenderer::LeftOut::EncryptedChapters:
        return Problem::EncryptedChapters;
    case DocumentRenderer::LeftOut::FixedLayout:
        return Problem::FixedLayout;
    case DocumentRenderer::LeftOut::VerticalWriting:
        return Problem::VerticalWriting;
    case DocumentRenderer::LeftOut::None:
        break;
    }
    return Problem::None;
}

// The document's worker counts its pages and stores the cover's thumbnail; false without a
// worker.
bool readPagesAndCover(Document &document, importer::JobInterrupter &interrupter)
{
    std::optional<PoolThreadLent> lent(std::in_place);
    DocumentWorkerPointer worker
        = document.acquireDocumentWorker(Document::WorkerAcquireBehavior::CreateIfNeeded);
    if (!worker) {
        LOG_DEBUG(lcDocumentImporter, "Failed to acquire document worker");
        return false;
    }
    interrupter.setWorker(worker.get());
    LOG_DEBUG(lcDocumentImporter, "extracting page count and thumbnails");
    worker->completeJobs();
    if (!document.lockedByPassword() && !interrupter.isInterrupted()) {
        worker->requestStoreThumbnail(0);
        worker->completeJobs();
    }
    interrupter.setWorker(nullptr);
    worker.reset();
    lent.reset();
    return true;
}

} // namespace

DocumentImporter::ImportedDocument
DocumentImporter::importDocument(const QString &suffix, const QUrl &url, const QString &localPath,
                                 const QString &visualName, const QString &basePath,
                                 const crdt::Uuid &authorId, const Source &source,
                                 importer::JobInterrupter &interrupter, Problem &problem)
{
    std::unique_ptr<DocumentRenderer> renderer = rendererRegistry.create(suffix);
    if (!renderer) {
        LOG_WARNING(lcDocumentImporter, "No renderer available to import document of type: {}",
                    suffix);
        problem = Problem::Unsupported;
        return {};
    }
    QString name = visualName;
    if (name.isEmpty())
        name = FileSystem::completeBaseName(url.path(QUrl::FullyDecoded));

    auto document
        = std::make_shared<Document>(entry::Id(entry::createUuidString()), basePath, authorId);
    auto imported = std::make_unique<Locker<Document>>(document);
    document->setVisibleName(name);
    document->setFileType(importedFileType(suffix));

    // Between the steps: an interrupted import leaves nothing of itself in the library.
    const auto interrupted = [&] {
        if (!interrupter.isInterrupted())
            return false;
        LOG_INFO(lcDocumentImporter, "Import of {} interrupted", url.fileName());
        document->deleteFiles();
        interrupter.removeMadeFiles();
        return true;
    };
    const QString externalPath = document->externalDocumentPath();
    const entry::Files files(basePath, document->id());
    // With the mark that the document's worker leaves while it lays a book out.
    interrupter.setMadeFiles({externalPath, files.epubIndexPath(), files.pdfPath(),
                              files.pdfPath() + QStringLiteral(".temp"), files.contentPath(),
                              files.pageDataPath(), files.metadataPath()});
    if (!FileSystem::instance().copy(localPath, externalPath)) {
        LOG_WARNING(lcDocumentImporter, "Unable to copy in new file");
        document->deleteFiles();
        return {};
    }
    if (interrupted())
        return {};
    Problem readProblem = Problem::Unreadable;
    const std::optional<bool> passwordProtected
        = readSource(*renderer, suffix, externalPath, interrupter.flag(), readProblem);
    if (interrupted())
        return {};
    if (!passwordProtected) {
        problem = readProblem;
        document->deleteFiles();
        return {};
    }
    const DocumentRenderer::LeftOut leftOut = renderer->leftOut();

    document->setOrientation(
        renderer->orientation() == DocumentOrientation::Landscape ? Qt::Horizontal : Qt::Vertical);
    if (!renderer->metadata().isEmpty())
        document->setDocumentMetadata(renderer->metadata());
    const QString title = document->documentMetadata().value(QStringLiteral("title")).toString();
    // A PDF's title is often a leftover of the program that wrote it; a book's is its name.
    if (!title.isEmpty() && document->fileType() == Document::FileType::Ebook) {
        LOG_DEBUG(lcDocumentImporter, "Replacing document name {} with title {}",
                  document->visibleName(), title);
        document->setVisibleName(title);
    }
    document->setLockedByPassword(*passwordProtected);
    document->setCoverPageNumber(0);
    if (source) {
        document->setSource(*source);
        if (isIntegrationSource(*source))
            document->setPinned(true);
    }
    if (interrupted())
        return {};
    // The metadata file makes the files a document of the library, so it is written last: a
    // kill before then leaves files of no entry, which the next start removes, rather than a
    // document whose first page the next start draws again for as long as this one did.
    document->storeAuxiliaryData();
    renderer.reset();

    if (!readPagesAndCover(*document, interrupter)) {
        document->deleteFiles();
        return {};
    }
    if (interrupted())
        return {};
    if (!document->store()) {
        LOG_WARNING(lcDocumentImporter, "Unable to store imported document {}", url.fileName());
        document->deleteFiles();
        return {};
    }

    if (!importer::moveToMainThread(*document))
        return {};
    LOG_DEBUG(lcDocumentImporter, "returning document");
    problem = leftOutProblem(leftOut);
    return imported;
}

std::optional<bool> DocumentImporter::readSource(DocumentRenderer &renderer, const QString &suffix,
                                                 const QString &path, Interrupter &interrupter,
                                                 Problem &problem)
{
    renderer.setSourcePath(path);
    renderer.activeInterrupter = &interrupter;
    bool passwordProtected = false;
    // Direct: the renderer reports the password while initialize() runs on this thread.
    QObject::connect(
        &renderer, &DocumentRenderer::invalidPassword, &renderer,
        [&passwordProtected] { passwordProtected = true; }, Qt::DirectConnection);
    const bool ok = renderer.initialize();
    // A file that asks for a password has been read as far as an import needs. One read
    // without a page (a PDF cut short, whose repair finds no page tree) would sit in the
    // library as an empty document that opens to nothing.
    if (!passwordProtected && (!ok || renderer.pageCount() <= 0)) {
        LOG_WARNING(lcDocumentImporter, "Failed to read imported document {}{}", path,
                    ok ? QStringLiteral(": no pages") : QString());
        problem = importProblem(suffix, renderer.readProblem());
        return std::nullopt;
    }
    return passwordProtected;
}

} // namespace pefm::libs::library
