#pragma once

// The renderer of EPUB documents. With a PDF path it prints the whole book once into that PDF
// (which the worker then shows through the PDF renderer) and writes the fragment index;
// without one it shows the book's pages straight from its laid-out fragments, reusing the
// fragment index when it was made with exactly this layout.

#include "epub/epubcontext.h"

#include "worker/documentrenderer.h"

#include "entry/epublayout.h"

#include <memory>

class EPubRenderer : public DocumentRenderer
{
    Q_OBJECT

public:
    explicit EPubRenderer(const entry::file::EpubLayout &initialLayout = {},
                          const EPubContext::Options &options = {}, QObject *parent = nullptr);
    ~EPubRenderer() override;

    void setHost(DocumentRendererHost *host) override;
    bool initialize() override;
    RenderResult renderToImage(int page, QSize imageSize, const QPointF &offset,
                               const QSizeF &scaledPageSize) override;
    // The words of the laid-out page: the book is shown from its fragments, with no PDF to
    // search.
    SearchResult search(int page, const QString &text) override;
    QList<DocumentChapter> chapters() override;
    // Links to parts of the book lead to their pages, as the printed book's links do.
    std::vector<SceneLink> extractLinks(int page, ExtractPdfUrls extractUrls) override;
    void print(QPainter *painter, int page) override;
    QSizeF pageSize(int page) override;

    const EPubContext::Layout &layout() const { return m_layout; }
    void setLayout(const EPubContext::Layout &layout) { m_layout = layout; }
    EPubContext *context() const { return m_context.get(); }

    QString epubPath() const;
    QString indexPath() const;

Q_SIGNALS:
    void layoutProgress(double progress);
    void commitEpubLayout(entry::file::EpubLayout layout);

private:
    void readMetadata();

    std::unique_ptr<EPubContext> m_context;
    entry::file::EpubLayout m_initialLayout;
    EPubContext::Options m_contextOptions;
    EPubContext::Layout m_layout;
};
