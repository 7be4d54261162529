#include "worker/notebookbackgroundrenderer.h"

#include "worker/documentworker.h"

#include <QColor>
#include <QImage>
#include <QPainter>

RenderResult NotebookBackgroundRenderer::renderToImage(int, QSize, const QPointF &, const QSizeF &)
{
    return RenderResult(QImage());
}

void NotebookBackgroundRenderer::setDocumentWorker(DocumentWorker *) { }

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
    if (m_worker) {
        if (page < 0 || page >= m_worker->pageCount())
            return RenderResult(QImage());
        name = m_worker->templateNameAt(page);
    } else if (page >= 0 && page < m_pageColors.size()) {
        name = m_pageColors.at(page);
    }
    const QColor color = QColor::fromString(name);
    if (!color.isValid())
        return RenderResult(QImage());
    QImage image(imageSize, QImage::Format_RGB32);
    image.fill(color);
    return RenderResult(std::move(image));
}

void DummyDocumentRenderer::setDocumentWorker(DocumentWorker *worker)
{
    m_worker = worker;
    if (worker)
        m_pageColors = worker->templateNames();
}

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
    DocumentRenderer::abort();
    if (abortCallback)
        abortCallback();
}
