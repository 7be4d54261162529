#pragma once

// Writes a document as one PDF. A document backed by a PDF starts from a copy of its source,
// whose pages stay, go, repeat or change places to match the exported page list, note pages
// made anew in between; a notebook gets a new page for every page. The handwriting of each
// page is then drawn on top as vector paths from the vectorizer, for which this class is the
// sink, or, on source pages with annotatePdfs, as stamp and highlight annotations.
//
// The engine documents an export opens (its source, the target, each note page) are its own,
// opened through the wrapper's document classes but not its cache, and used by the one
// thread that runs the export's steps: they need no lock of the wrapper, and exports of
// different documents run at once with each other and with rendering. The file at the
// output path is replaced only by a complete export: the PDF is written beside it first.

#include "pdfexporter/pdfexportgeometry.h"

#include "worker/documentexporter.h"

#include "filesystem/file.h"

#include "mupdf/pdfinternal-write.h"

#include "scene/vectorizer/scenevectorizer.h"

#include <QByteArray>
#include <QList>
#include <QPolygonF>
#include <QSet>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <memory>
#include <optional>

class PdfiumDocument;
class PdfiumFileDocument;
class QPainter;
class QTemporaryDir;
class Scene;

class PdfExporter : public DocumentExporter, public scene::vectorizer::SceneVectorizer
{
    Q_OBJECT

public:
    static constexpr DocumentWorkerExportSettings::Type format
        = DocumentWorkerExportSettings::Type::Pdf;

    explicit PdfExporter(bool annotatePdfs, const QStringList &basedOnFileTypes = {});
    ~PdfExporter() override;

    // Adds "pdf" when missing.
    void setBasedOnFileTypes(const QStringList &types);

    bool needsLines() override { return true; }
    bool beginExport() override;
    void exportPage(Page *page, int index) override;
    // Writes the PDF and reports it, unless a page failed.
    void endExport() override;
    // Leaves nothing at the output path.
    void cancelExport() override;

    // Whether a page failed, which ends the export without output.
    bool failed() const { return m_failed; }

    void beginPath(const scene::vectorizer::PathStyle &style) override;
    void endPath() override;
    void moveTo(float x, float y) override;
    void lineTo(float x, float y) override;
    void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y) override;
    void addImage(const QImage &image, const QRectF &rect, const QTransform &transform) override;
    void beginHighlight(const scene::vectorizer::PathStyle &style) override;
    void addHighlightRect(const QRectF &rect) override;
    void endHighlight() override;

private:
    struct Highlight
    {
        QColor color;
        QList<QPolygonF> quads;
    };

    bool assembleFromSource(const QString &sourcePath);
    bool assembleNotebook();
    bool openOutput();
    bool createNotePageInTarget(Scene &scene, const QRectF &sceneOnPage, QSizeF size,
                                int pageInSource, int pageInTarget);
    // A one-page PDF of size inches at 227 dots per inch, painted by paint, opened.
    std::unique_ptr<PdfiumFileDocument> writePagePdf(const QString &name, QSizeF size,
                                                     const std::function<void(QPainter &)> &paint);
    void removePagePdf(const QString &name);
    // The typed text of a source page, drawn over it as text.
    bool addTypedText(Scene &scene, int index);
    bool placePage(Page *page, int index, Scene &scene, bool note, const QRectF &sceneOnPage);
    bool addPageContent(int index);
    void removePlaceholders();
    void fail(const char *why, int page);
    void dropTarget();
    void resetPage();

    // Sink helpers: the point mapped to user space, and the drawing a path goes to.
    QPointF mapPoint(float x, float y) const;
    void appendPoint(QPointF point);
    int stateIndex(PdfInternal::Drawing &drawing, const PdfInternal::GraphicsState &state);

    bool basedOnSource = false;
    bool annotatePdfs = false;
    bool annotatePaths = false;
    std::unique_ptr<PdfiumDocument> targetDocument;
    QTransform renderMatrix;
    QStringList basedOnFileTypes {QStringLiteral("pdf")};

    std::unique_ptr<File> m_output;
    QString m_partialPath;
    std::unique_ptr<QTemporaryDir> m_notePages;
    bool m_failed = false;
    // Target pages that are placeholders until exportPage replaces them.
    QSet<int> m_placeholders;
    // The source pages that note pages draw through the renderer when the source has no PDF
    // to copy pages from (a book shown from its laid-out pages): by document page.
    QList<int> m_drawnSourcePages;

    // The page being exported.
    int m_currentPage = -1;
    QRectF m_mediaBox;
    PdfInternal::Drawing m_drawing;
    QList<PdfInternal::Drawing> m_stamps;
    QList<Highlight> m_highlights;
    std::optional<Highlight> m_highlight;
    // The open path and where it goes.
    bool m_inPath = false;
    bool m_pathIsStamp = false;
    QByteArray m_pathOperators;
    QByteArray m_pathPaint;
};
