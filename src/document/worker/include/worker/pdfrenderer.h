#pragma once

// The renderer of documents backed by a PDF file: imported PDFs, and the PDF an EPUB is
// printed to. It keeps no engine handle between operations: each one asks the process-wide
// PDF wrapper for its file as the cached document (and the wanted page as the cached page)
// and works on them under the wrapper's mutex, on the calling thread.

#include "worker/documentkind.h"
#include "worker/documentrenderer.h"

#include "entryfile/filekinds.h"

#include <QSet>
#include <QSizeF>

#include <mutex>

#include <optional>
#include <vector>

class PdfRenderer : public DocumentRenderer
{
    Q_OBJECT

public:
    explicit PdfRenderer(QObject *parent = nullptr);
    // Drops its file from the wrapper's cache, so that a closed document does not keep it
    // open.
    ~PdfRenderer() override;

    DocumentOrientation orientation() override;
    // An RGB32 image of imageSize.
    RenderResult renderToImage(int page, QSize imageSize, const QPointF &offset,
                               const QSizeF &scaledPageSize) override;
    void setHost(DocumentRendererHost *host) override;
    // True when the PDF opens; emits invalidPassword() when the password is wrong.
    bool initialize() override;
    SearchResult search(int page, const QString &text) override;
    QList<Glyph> extractTextGlyphs(int page) override;
    QList<QRectF> extractPictureBoxes(int page) override;
    std::vector<SceneLink> extractLinks(int page, ExtractPdfUrls extractUrls) override;
    QList<DocumentChapter> chapters() override;
    void print(QPainter *painter, int page) override;
    // In page pixels; QSizeF() for a page outside the document. Read once per page.
    QSizeF pageSize(int page) override;

private:
    QString pdfSourcePath() const { return sourcePath(QStringLiteral("pdf")); }
    // Pages whose content ran past the bound of one run: each is drawn as a line saying so
    // and has no text, without running it again.
    bool isTooComplex(int page) const;
    void markTooComplex(int page);

    mutable std::mutex m_tooComplexMutex;
    QSet<int> m_tooComplex;

    std::vector<std::optional<QSizeF>> m_pageSizeCache;
};

// A PDF document: the renderer registered for "pdf" shows its file.
class PdfDocumentKind : public DocumentKind
{
public:
    // The file type the worker opens with this kind when none is registered for it.
    static constexpr entry::kinds::FileType fileType = entry::kinds::FileType::Pdf;

    std::unique_ptr<DocumentRenderer> open(Host &host, LoadType type) override;
    // A PDF whose file is not there is missing, not damaged.
    DocumentIO::LoadErrorType loadError(const Host &host) const override;
    bool widensPages() const override { return true; }
};
