// The import of a document bundle: a zip archive of one document's files laid out as in a
// library folder. The archive is outside input: it is checked and unpacked with the
// archive layer's limits into a private temporary folder, and the document loaded from
// there is cloned into the library under a new id.

#include "library/documentimporter.h"

#include "documentimporter-job.h"
#include "librarycontrollers-log.h"

#include "archive/zip.h"
#include "archive/zipcheck.h"

#include "entryfile/id-validation.h"

#include "worker/registries.h"

#include "filesystem/file-system.h"

#include "scene/render/interrupter.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

namespace pefm::libs::library {

namespace {

const QString MetadataSuffix = QStringLiteral(".metadata");

// The id named by the first top-level file whose name ends in ".metadata"; compared
// case-sensitively, as the library folder does.
std::optional<entry::Id> bundledDocumentId(const archive::Directory &root)
{
    for (const QString &name : root.entries()) {
        if (name.endsWith(MetadataSuffix) && name.size() > MetadataSuffix.size())
            return entry::Id(name.chopped(MetadataSuffix.size()));
    }
    return std::nullopt;
}

// Opens the bundle and finds the id of the document it holds, which must be a document's
// UUID; none, with the problem, for an archive that cannot be read or holds no document.
std::optional<entry::Id> openBundle(archive::ZipArchive &zip, const QUrl &url,
                                    const QString &localPath, DocumentImporter::Problem &problem)
{
    using Problem = DocumentImporter::Problem;
    if (!zip.open(QIODevice::ReadOnly)) {
        LOG_WARNING(lcDocumentImporter, "Could not open bundle {}", url.url());
        if (FileSystem::instance().size(localPath) == 0)
            problem = Problem::Empty;
        else
            problem = zip.overMemberCount() ? Problem::TooManyFiles
                : zip.overLimits()          ? Problem::TooLarge
                                            : Problem::NotBundle;
        return std::nullopt;
    }
    if (const auto valid = archive::validateZipArchive(zip); !valid) {
        LOG_WARNING(lcDocumentImporter, "Incorrect archive file {:?}: {}", url.toString(),
                    valid.unwrap_error_as());
        problem = Problem::OutsidePaths;
        return std::nullopt;
    }
    const archive::Directory &root = *zip.directory();
    if (root.entries().isEmpty()) {
        LOG_WARNING(lcDocumentImporter, "bundle is empty");
        problem = Problem::NotBundle;
        return std::nullopt;
    }
    std::optional<entry::Id> id = bundledDocumentId(root);
    if (!id) {
        LOG_WARNING(lcDocumentImporter, "bundle doesn't contain an qZ Document..");
        problem = Problem::NotBundle;
        return std::nullopt;
    }
    // The id becomes the stem of every unpacked file; the entry model takes only UUIDs
    // for documents and ends the process on some other forms.
    if (!entry::acceptEntryId(*id, "bundle") || !id->isUuid()) {
        LOG_WARNING(lcDocumentImporter, "bundle doesn't contain an qZ Document..");
        problem = Problem::NotBundle;
        return std::nullopt;
    }
    return id;
}

} // namespace

DocumentImporter::ImportedDocument
DocumentImporter::importBundle(const LibrarySnapshot &library, const QUrl &url,
                               const QString &localPath, const Source &source,
                               Interrupter &interrupter, Problem &problem)
{
    archive::ZipArchive zip(localPath);
    const std::optional<entry::Id> id = openBundle(zip, url, localPath, problem);
    if (!id)
        return {};
    const archive::Directory &root = *zip.directory();

    // A folder of this import's own: nothing else can write into it or read from it.
    QTemporaryDir unpackFolder;
    if (!unpackFolder.isValid()) {
        LOG_WARNING(lcDocumentImporter, "Failed to unpack {}", url.url());
        return {};
    }
    // The archive's limits bound what it may inflate to; this disk may hold less, and an
    // unpack that fills it leaves the library and every other program without room.
    const qint64 needed = zip.inflatedSize() + FileSystem::CopyHeadroom;
    const std::optional<qint64> available
        = FileSystem::instance().availableSpace(unpackFolder.path());
    if (!available || *available < needed) {
        LOG_WARNING(lcDocumentImporter,
                    "Not enough space to unpack {}: {} bytes needed, {} available", url.url(),
                    needed, available.value_or(0));
        problem = Problem::NoSpace;
        return {};
    }
    if (const auto unpacked = root.copyTo(unpackFolder.path()); !unpacked) {
        LOG_WARNING(lcDocumentImporter, "Failed to unpack {}: {}", url.url(),
                    unpacked.unwrap_error_as());
        return {};
    }

    auto unpackedDocument
        = std::make_shared<Document>(*id, unpackFolder.path() + QLatin1Char('/'), library.authorId);
    auto unpackedLock = std::make_unique<Locker<Document>>(unpackedDocument);
    if (!unpackedDocument->load()) {
        LOG_WARNING(lcDocumentImporter, "Failed to load import {}", url.url());
        return {};
    }
    // A PDF or a book comes through the check its own import makes: what the library may
    // not take as a file it does not take inside a bundle either.
    if (const QString sourcePath = unpackedDocument->externalDocumentPath();
        !sourcePath.isEmpty()) {
        const QString suffix = QFileInfo(sourcePath).suffix();
        const std::unique_ptr<DocumentRenderer> renderer = rendererRegistry.create(suffix);
        if (!renderer) {
            LOG_WARNING(lcDocumentImporter, "No renderer available to import document of type: {}",
                        suffix);
            problem = Problem::Unsupported;
            return {};
        }
        Problem readProblem = Problem::Unreadable;
        const bool read
            = readSource(*renderer, suffix, sourcePath, interrupter, readProblem).has_value();
        if (interrupter.isInterrupted()) {
            LOG_INFO(lcDocumentImporter, "Import of {} interrupted", url.fileName());
            return {};
        }
        if (!read) {
            problem = readProblem;
            return {};
        }
    }
    Document::CloneConfig config;
    config.visibleName = unpackedDocument->visibleName();
    config.rootDirectory = library.basePath;
    config.clean = false;
    const std::shared_ptr<Document> clone = unpackedDocument->clone(config);
    ImportedDocument imported;
    if (clone)
        imported = std::make_unique<Locker<Document>>(clone);
    unpackedLock.reset();
    unpackedDocument.reset();
    if (!clone) {
        LOG_DEBUG(lcDocumentImporter, "Failed to import document {}", url.url());
        return {};
    }

    if (source && isIntegrationSource(*source)) {
        clone->setSource(*source);
        clone->setPinned(true);
    }
    if (!importer::moveToMainThread(*clone))
        return {};
    problem = Problem::None;
    return imported;
}

} // namespace pefm::libs::library
