/*
 * Answers the document renderer calls without reading a document file. One renderer gives null
 * pictures and empty results; the other fills a page with the colour listed for it and takes its
 * search results, chapters and page sizes from what was set on it. open() asks the host for a
 * renderer first and falls back to the empty one.
 */
#include "worker/notebookbackgroundrenderer.h"

#include <QColor>
#include <QImage>
#include <QPainter>

RenderResult NotebookBackgroundRenderer::renderToImage(int, QSize, const QPointF &, const QSizeF &)
{
    return RenderResult(QImage());
}

void NotebookBackgroundRenderer::setHost(DocumentRendererHost *) { }

bool NotebookBackgroundRenderer::initialize()
{
    return true;
}

DocumentRenderer::SearchResult NotebookBackgroundRenderer::search(int, const QString &)
{
    return {};
}

QList<DocumentChapter> NotebookBackgroundRenderer::chapters()
{
    return {};
}

void NotebookBackgroundRenderer::print(QPainter *, int) { }

RenderResult DummyDocumentRenderer::renderToImage(int page, QSize imageSize, const QPointF &,
                                                  const QSizeF &)
{
    QString name;
    if (page >= 0 && page < m_pageColors.size())
        name = m_pageColors.at(page);
    // A page outside the list, or an entry that names no colour, ends as an invalid colour and so
    // as a null image, which callers must test for.
    const QColor color = QColor::fromString(name);
    if (!color.isValid())
        return RenderResult(QImage());
    QImage image(imageSize, QImage::Format_RGB32);
    image.fill(color);
    return RenderResult(std::move(image));
}

void DummyDocumentRenderer::setHost(DocumentRendererHost *) { }

bool DummyDocumentRenderer::initialize()
{
    return true;
}

DocumentRenderer::SearchResult DummyDocumentRenderer::search(int page, const QString &text)
{
    return searchCallback ? searchCallback(page, text) : SearchResult {};
}

QList<DocumentChapter> DummyDocumentRenderer::chapters()
{
    return chapterList;
}

void DummyDocumentRenderer::print(QPainter *painter, int)
{
    if (painter && painter->device())
        painter->fillRect(QRect(0, 0, painter->device()->width(), painter->device()->height()),
                          Qt::white);
}

QSizeF DummyDocumentRenderer::pageSize(int page)
{
    return pageSizes.value(page, DefaultPageSize);
}

void DummyDocumentRenderer::abort()
{
    // The base class handles the abort before the callback hears of it.
    DocumentRenderer::abort();
    if (abortCallback)
        abortCallback();
}

std::unique_ptr<DocumentRenderer> NotebookDocumentKind::open(Host &host, LoadType)
{
    std::unique_ptr<DocumentRenderer> renderer = host.createRenderer(QString());
    if (!renderer) {
        // Only this fallback is given the host's files here; a renderer from the host is passed on
        // as it came.
        renderer = std::make_unique<NotebookBackgroundRenderer>();
        renderer->setFiles(host.files());
    }
    return renderer;
}
