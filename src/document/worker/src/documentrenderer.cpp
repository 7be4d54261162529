/*
 * Base behaviour for renderers: it keeps the files and paths it is given and answers queries with
 * neutral defaults, so a subclass overrides those its format can serve.
 */
#include "worker/documentrenderer.h"

DocumentRenderer::DocumentRenderer(QObject *parent) : QObject(parent)
{
    // Done before any renderer exists, so that signals carrying these types can be queued between
    // threads.
    registerDocumentRendererTypes();
}

DocumentRenderer::~DocumentRenderer() = default;

void DocumentRenderer::setFiles(const entry::Files &files)
{
    m_files = files;
}

void DocumentRenderer::setSourcePath(const QString &path)
{
    m_explicitSourcePath = path;
}

DocumentOrientation DocumentRenderer::orientation()
{
    return DocumentOrientation::Portrait;
}

void DocumentRenderer::setPdfPath(const QString &path)
{
    m_pdfPath = path;
}

DocumentRenderer::SearchResult DocumentRenderer::search(int, const QString &)
{
    return {};
}

QList<Glyph> DocumentRenderer::extractTextGlyphs(int)
{
    return {};
}

QList<QRectF> DocumentRenderer::extractPictureBoxes(int)
{
    return {};
}

std::vector<SceneLink> DocumentRenderer::extractLinks(int, ExtractPdfUrls)
{
    return {};
}

QSizeF DocumentRenderer::pageSize(int)
{
    return DefaultPageSize;
}

QString DocumentRenderer::sourcePath(const QString &fileType) const
{
    // An explicit path wins whatever the file type asked for.
    if (!m_explicitSourcePath.isEmpty())
        return m_explicitSourcePath;
    return m_files.externalDocumentPath(fileType);
}

void DocumentRenderer::setPageCount(int pageCount)
{
    if (pageCount == m_pageCount)
        return;
    // Stored before the signal, so a directly connected slot already reads the new count.
    m_pageCount = pageCount;
    Q_EMIT pageCountChanged(pageCount);
}

void DocumentRenderer::abort()
{
    // Raises the interrupter and returns; nothing here waits for running work to end.
    m_interrupter.interrupt();
}
