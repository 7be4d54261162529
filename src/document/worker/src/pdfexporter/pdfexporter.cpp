#include "pdfexporter/pdfexporter.h"

#include "worker-log.h"

#include "pdfiumwrapper/pdfiumdocument.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "shared/log.h"

#include <QTemporaryDir>

#include <algorithm>

namespace {

// The size of a page that exportPage replaces; it never reaches a finished file.
const QSizeF PlaceholderSize(100, 100);

} // namespace

PdfExporter::PdfExporter(bool annotatePdfs, const QStringList &basedOnFileTypes)
    : annotatePdfs(annotatePdfs)
{
    setBasedOnFileTypes(basedOnFileTypes);
}

PdfExporter::~PdfExporter()
{
    if (targetDocument || m_output)
        cancelExport();
}

void PdfExporter::setBasedOnFileTypes(const QStringList &types)
{
    basedOnFileTypes = types;
    if (!basedOnFileTypes.contains(QStringLiteral("pdf")))
        basedOnFileTypes.append(QStringLiteral("pdf"));
}

bool PdfExporter::beginExport()
{
    LOG_DEBUG(lcExportPdf, "exporting: {}, {} pages, type='{}'", documentName, pages.size(),
              fileType);
    if (pages.isEmpty()) {
        LOG_WARNING(lcExportPdf, "no pages specified..");
        return false;
    }
    m_failed = false;
    m_placeholders.clear();
    const QString sourcePath = files.externalDocumentPath(QStringLiteral("pdf"));
    targetDocument.reset();
    basedOnSource = false;
    // A book shown straight from its laid-out pages has no printed PDF: its pages are drawn
    // anew through its renderer, as note pages are.
    const bool fromSource = basedOnFileTypes.contains(fileType)
        && (fileType == QLatin1String("pdf") || FileSystem::instance().exists(sourcePath));
    // Drawn anew, the book's pages are note pages over the renderer's page of the same place.
    m_drawnSourcePages.clear();
    if (!fromSource)
        std::swap(m_drawnSourcePages, pdfPageMap);
    const bool assembled = fromSource ? assembleFromSource(sourcePath) : assembleNotebook();
    if (!assembled) {
        targetDocument.reset();
        return false;
    }
    if (!openOutput()) {
        targetDocument.reset();
        return false;
    }
    return true;
}

bool PdfExporter::assembleFromSource(const QString &sourcePath)
{
    LOG_DEBUG(lcExportPdf, " -> based on existing file: {}", sourcePath);
    if (!FileSystem::instance().exists(sourcePath)) {
        LOG_WARNING(lcExportPdf, "Failed to find {}", sourcePath);
        return false;
    }
    const QByteArray utf8 = password.toUtf8();
    std::unique_ptr<PdfiumFileDocument> source = PdfiumFileDocument::open(sourcePath);
    std::unique_ptr<PdfiumFileDocument> target = PdfiumFileDocument::open(sourcePath);
    if (!source || !target || !source->load(utf8.constData()) || !target->load(utf8.constData())) {
        LOG_WARNING(lcExportPdf, "Loading the original document failed!");
        return false;
    }
    // Entries that lead nowhere read as null when the file is shown; the copy keeps them as
    // the null they show, where the engine's writer would stop at them.
    if (!PdfInternal::freeMissingObjects(target->document)) {
        LOG_WARNING(lcExportPdf, "Mending the original document failed!");
        return false;
    }
    targetDocument = std::move(target);
    PdfInternal::DocumentHandle document = targetDocument->document;
    const int sourcePages = PdfInternal::pageCount(source->document);

    // Pages whose source pages rise strictly along the export list stay where they are in
    // the copy; every other source page goes, and the remaining positions are filled in
    // ascending order, each insertion landing exactly at its position:
    //
    //   pages     0 1 2 3        (document pages, positions left to right)
    //   source    2 0 2 -1       (-1: a note page)
    //   kept      2              (position 0)
    //   inserted  0 at 1, 2 at 2, a placeholder at 3
    QList<int> sourceOf;
    sourceOf.reserve(pages.size());
    for (const int documentPage : std::as_const(pages)) {
        const bool mapped = documentPage >= 0 && documentPage < pdfPageMap.size();
        sourceOf.append(mapped ? pdfPageMap.at(documentPage) : -1);
    }
    QList<bool> kept(pages.size(), false);
    QSet<int> keptSources;
    int highest = -1;
    for (qsizetype position = 0; position < pages.size(); ++position) {
        const int source = sourceOf.at(position);
        if (source > highest && source < sourcePages) {
            kept[position] = true;
            keptSources.insert(source);
            highest = source;
        }
    }
    for (int source = sourcePages - 1; source >= 0; --source) {
        if (keptSources.contains(source))
            continue;
        LOG_DEBUG(lcExportPdf, "deleting unnecessary source page {}", source);
        if (!PdfInternal::deletePage(document, source)) {
            LOG_WARNING(lcExportPdf, "Failed to delete source page {}", source);
            return false;
        }
    }
    PdfInternal::PageGrafter grafter(document, source->document);
    for (qsizetype position = 0; position < pages.size(); ++position) {
        if (kept.at(position))
            continue;
        const int at = static_cast<int>(position);
        const int source = sourceOf.at(position);
        bool placed = false;
        if (source < 0) {
            LOG_DEBUG(lcExportPdf, "adding blank page for later notepage at {}", at);
            placed = PdfInternal::insertBlankPage(document, at, PlaceholderSize);
            m_placeholders.insert(at);
        } else {
            LOG_DEBUG(lcExportPdf, "importing page at {}", at);
            placed = grafter.graft(source, at);
        }
        if (!placed) {
            LOG_WARNING(lcExportPdf, "Failed to place page {} of the source at {}", source, at);
            return false;
        }
    }
    // The pages are drawn over one by one next; the tree stays as it is until then.
    PdfInternal::indexPageTree(document);
    basedOnSource = true;
    return true;
}

bool PdfExporter::assembleNotebook()
{
    std::unique_ptr<PdfiumNewDocument> created = PdfiumNewDocument::create();
    if (!created)
        return false;
    targetDocument = std::move(created);
    for (qsizetype position = 0; position < pages.size(); ++position) {
        if (!PdfInternal::insertBlankPage(targetDocument->document, static_cast<int>(position),
                                          PlaceholderSize))
            return false;
        m_placeholders.insert(static_cast<int>(position));
    }
    return true;
}

bool PdfExporter::openOutput()
{
    // Written beside the output and moved over it when complete, so that a cancelled or
    // failed export leaves whatever was there before.
    // Beside the output, named after it as far as the file system allows.
    m_partialPath = FileSystem::directoryPath(settings.path) + QLatin1Char('/')
        + FileSystem::fitFileName(FileSystem::fileName(settings.path), QStringLiteral(".tmp"));
    m_output = FileSystem::instance().openFile(m_partialPath);
    if (!m_output->open(File::Write)) {
        LOG_WARNING(lcExportPdf, "failed to open output file {} for writing", settings.path);
        m_output.reset();
        return false;
    }
    LOG_DEBUG(lcExportPdf, " -> writing to {}", settings.path);
    return true;
}

void PdfExporter::removePlaceholders()
{
    // A position the worker skipped (an index outside the document) keeps its placeholder,
    // which is no page of the document.
    QList<int> left = m_placeholders.values();
    std::sort(left.begin(), left.end(), std::greater<>());
    for (const int position : std::as_const(left)) {
        LOG_WARNING(lcExportPdf, "page at {} was not exported, leaving it out", position);
        PdfInternal::deletePage(targetDocument->document, position);
    }
    m_placeholders.clear();
}

void PdfExporter::endExport()
{
    if (!targetDocument)
        return;
    if (m_failed) {
        LOG_WARNING(lcExportPdf, "export failed: {}", documentName);
        dropTarget();
        return;
    }
    LOG_DEBUG(lcExportPdf, "export completed: {}", documentName);
    removePlaceholders();
    File *output = m_output.get();
    const bool saved = PdfInternal::pageCount(targetDocument->document) > 0
        && PdfInternal::saveDocument(targetDocument->document, settings.keepPassword,
                                     [output](std::span<const char> data) {
                                         return output->write(data)
                                             == static_cast<qint64>(data.size());
                                     })
        && m_output->flush();
    targetDocument.reset();
    m_output->close();
    m_output.reset();
    FileSystem &fileSystem = FileSystem::instance();
    // Flushed before and after the move, so that an export reported done is on the disk; a
    // folder flush that fails still leaves the new file in place.
    const pefs::ReplaceResult placed = saved
        ? fileSystem.durableMoveIn(m_partialPath, settings.path, {})
        : pefs::ReplaceResult::WriteFailed;
    if (placed != pefs::ReplaceResult::Replaced
        && placed != pefs::ReplaceResult::FolderFlushFailed) {
        LOG_WARNING(lcExportPdf, "failed to write {}", settings.path);
        (void)fileSystem.remove(m_partialPath);
        return;
    }
    exportedPaths.append(settings.path);
}

void PdfExporter::cancelExport()
{
    LOG_DEBUG(lcExportPdf, "export cancelled: {}", documentName);
    dropTarget();
}

void PdfExporter::dropTarget()
{
    targetDocument.reset();
    if (m_output) {
        m_output->close();
        m_output.reset();
        (void)FileSystem::instance().remove(m_partialPath);
    }
    m_placeholders.clear();
    m_notePages.reset();
}

void PdfExporter::fail(const char *why, int page)
{
    LOG_WARNING(lcExportPdf, "{}, page={}", why, page);
    m_failed = true;
}
