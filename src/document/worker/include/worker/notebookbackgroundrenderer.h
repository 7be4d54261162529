#pragma once

// The document renderers of documents without a backing file. A notebook's pages are drawn
// by their scenes alone (the template included), so NotebookBackgroundRenderer answers every
// question as a document with nothing of its own. DummyDocumentRenderer draws each page in
// the colour its template name gives; nothing of the program chooses it.

#include "worker/documentkind.h"
#include "worker/documentrenderer.h"

#include <QHash>
#include <QStringList>

#include <functional>

class NotebookBackgroundRenderer : public DocumentRenderer
{
    Q_OBJECT

public:
    using DocumentRenderer::DocumentRenderer;

    RenderResult renderToImage(int page, QSize imageSize, const QPointF &offset,
                               const QSizeF &scaledPageSize) override;
    void setHost(DocumentRendererHost *host) override;
    bool initialize() override;
    SearchResult search(int page, const QString &text) override;
    QList<DocumentChapter> chapters() override;
    void print(QPainter *painter, int page) override;
};

class DummyDocumentRenderer : public DocumentRenderer
{
    Q_OBJECT

public:
    using DocumentRenderer::DocumentRenderer;

    RenderResult renderToImage(int page, QSize imageSize, const QPointF &offset,
                               const QSizeF &scaledPageSize) override;
    void setHost(DocumentRendererHost *host) override;
    bool initialize() override;
    SearchResult search(int page, const QString &text) override;
    QList<DocumentChapter> chapters() override;
    void print(QPainter *painter, int page) override;
    QSizeF pageSize(int page) override;
    void abort() override;

    QHash<int, QSizeF> pageSizes;
    QList<DocumentChapter> chapterList;
    std::function<void()> abortCallback;
    std::function<SearchResult(int, const QString &)> searchCallback;
    // The template name of each page, in whose colour the page is drawn.
    void setPageColors(const QStringList &templateNames) { m_pageColors = templateNames; }

private:
    QStringList m_pageColors;
};

// A notebook, or a document of any type without a kind of its own: shown through the renderer
// registered without a type when there is one, else with nothing behind its pages.
class NotebookDocumentKind : public DocumentKind
{
public:
    std::unique_ptr<DocumentRenderer> open(Host &host, LoadType type) override;
};
