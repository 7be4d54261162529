/*
 * Hands out the renderer the host makes for "pdf", and puts a load error down to a missing PDF
 * only when that document does not exist.
 */
#include "worker/pdfrenderer.h"

#include "filesystem/file-system.h"

std::unique_ptr<DocumentRenderer> PdfDocumentKind::open(Host &host, LoadType)
{
    return host.createRenderer(QStringLiteral("pdf"));
}

DocumentIO::LoadErrorType PdfDocumentKind::loadError(const Host &host) const
{
    return FileSystem::instance().exists(host.files().externalDocumentPath(QStringLiteral("pdf")))
        ? DocumentIO::LoadErrorType::Unspecified
        : DocumentIO::LoadErrorType::MissingPdf;
}
