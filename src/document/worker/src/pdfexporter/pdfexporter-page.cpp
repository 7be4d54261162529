// One page of a PDF export: the note page made through Qt's PDF writer and taken into the
// target, the transform from the scene to the page, and the drawing added over it.

#include "pdfexporter/pdfexporter.h"

#include "worker-log.h"

#include "worker/documentrenderer.h"
#include "worker/page/page.h"
#include "worker/textpdfwriter.h"

#include "pdfiumwrapper/pdfiumdocument.h"

#include "scene/model/scene.h"
#include "scene/templates/scenetemplaterenderer.h"
#include "scene/text/scenetextitem.h"

#include "filesystem/file-system.h"
#include "filesystem/file.h"
#include "shared/log.h"

#include <QPageSize>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Qt's PDF writer rounds the page to whole points and draws from the top of that page; the
// page keeps that top and left and gets its exact size, so 1404 x 1872 pixels stay
// 445.32 x 593.76 points and the drawing does not move.
bool setExactNotePageSize(PdfInternal::DocumentHandle target, int index, QSizeF points)
{
    // In the engine's y-up page space a QRectF's bottom() is the page's upper edge, so the exact
    // box hangs from there. A page 593.76 points high that was written as 594, from 0 to 594, ends
    // up spanning 0.24 to 594.
    bool ok = false;
    const PdfInternal::PageBoxes boxes = PdfInternal::pageBoxesAt(target, index, &ok);
    if (!ok)
        return false;
    const QRectF written = pdfexport::effectiveMediaBox(boxes);
    const QRectF exact(written.left(), written.bottom() - points.height(), points.width(),
                       points.height());
    return PdfInternal::setPageBoxes(target, index, &exact, boxes.hasCropBox ? &exact : nullptr);
}

} // namespace

// Puts one document page at position index of the target, which beginExport filled with a kept
// page, an imported page or a placeholder. A failure sets m_failed, so that the remaining pages
// are skipped here and endExport drops the whole export.
void PdfExporter::exportPage(Page *page, int index)
{
    if (!targetDocument || m_failed)
        return;
    // The index counts along the export list, docPage along the document. With pages {4, 2}, index
    // 1 is document page 2, and pdfPageMap.at(2) names its source page. A negative or missing
    // entry makes it a note page; beginExport empties the map when the pages are drawn anew, so
    // that they all count as note pages.
    const int docPage = index >= 0 && index < pages.size() ? pages.at(index) : -1;
    const int pageInPdf = !pdfPageMap.isEmpty() && docPage >= 0 && docPage < pdfPageMap.size()
        ? pdfPageMap.at(docPage)
        : -1;
    const bool note = pageInPdf < 0;
    highlightsAsContent = !annotatePdfs;
    LOG_DEBUG(lcExportPdf, "exporting page={} ({}), pageInPdf={}, {}", docPage, documentName,
              pageInPdf, note ? "note-page" : "pdf-page");
    // The scene is read directly from here on, so the calling thread must already hold the page's
    // lock.
    if (!page || !page->isLockedByCurrentThread() || !page->hasScene()) {
        fail("page has no scene this thread may read", docPage);
        return;
    }
    Scene &scene = page->scene();
    QRectF sceneOnPage;
    if (note) {
        sceneOnPage = scene.pageRect(pageLayout == 1);
        // The scene has 227 units to the inch, so this size is in inches: 1404 units are about
        // 6.19.
        const QSizeF size = sceneOnPage.size() / 227.0;
        const int pageInSource = docPage >= 0 && docPage < m_drawnSourcePages.size()
            ? m_drawnSourcePages.at(docPage)
            : docPage;
        // The placeholder has to give way to the real note page first, because placePage reads the
        // boxes of whatever page stands at index.
        if (!createNotePageInTarget(scene, sceneOnPage, size, pageInSource, index)) {
            fail("Failed to create notepage in PDF", docPage);
            return;
        }
    }
    // This sets renderMatrix, m_currentPage, m_mediaBox and the vectorizer's pageRect, so it must
    // come before the typed text and the strokes, which depend on them.
    if (!placePage(page, index, scene, note, sceneOnPage)) {
        fail("Failed to prepare the page in PDF", docPage);
        return;
    }
    // A note page already got its text from createNotePageInTarget; doing it again would write the
    // text twice. On a PDF page the text goes in before the strokes, which then lie over it.
    if (!note && !addTypedText(scene, index)) {
        fail("Failed to draw the typed text on the page in PDF", docPage);
        return;
    }
    // Paths become stamps only on PDF pages. The highlight callbacks look at annotatePdfs alone,
    // so a highlight on a note page can still become an annotation.
    annotatePaths = !note && annotatePdfs;
    vectorizePage(&scene);
    if (!addPageContent(index))
        fail("Failed to draw on the page in PDF", docPage);
    resetPage();
}

// Paints a single page into a temporary PDF and returns it opened, or null with the file removed
// again. On success the file stays behind the open document: the caller resets the document first
// and then calls removePagePdf with the same name.
std::unique_ptr<PdfiumFileDocument>
PdfExporter::writePagePdf(const QString &name, QSizeF size,
                          const std::function<void(QPainter &)> &paint)
{
    // The folder is made when the first page needs it and then shared by the pages after it.
    if (!m_notePages)
        m_notePages = std::make_unique<QTemporaryDir>();
    if (!m_notePages->isValid()) {
        LOG_WARNING(lcExportPdf, "Failed to make a folder for note pages");
        return nullptr;
    }
    const QString tempPath = m_notePages->filePath(name);
    FileSystem &fileSystem = FileSystem::instance();
    std::unique_ptr<File> file = fileSystem.openFile(tempPath);
    if (!file->open(File::Write)) {
        LOG_WARNING(lcExportPdf, "Failed to open file for writing: {}", tempPath);
        return nullptr;
    }
    bool painted = false;
    {
        // The inner block destroys the painter and then the writer before the file is flushed and
        // closed, since the writer still holds the file's device.
        TextPdfWriter writer(file->device().get());
        // ExactMatch keeps Qt from swapping the size for a standard paper size that is merely
        // close to it.
        writer.setPageSize(QPageSize(size, QPageSize::Inch, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        // At this resolution one painter unit is one scene unit, so callers only shift the origin
        // and never scale.
        writer.setResolution(227);
        QPainter painter;
        if (painter.begin(&writer)) {
            paint(painter);
            painted = painter.end();
        }
    }
    // The flush runs even after a failed painting, and both must succeed before the file is opened
    // again.
    painted = file->flush() && painted;
    file->close();
    file.reset();
    std::unique_ptr<PdfiumFileDocument> made;
    if (painted) {
        made = PdfiumFileDocument::open(tempPath);
        if (!made || !made->load(nullptr)) {
            LOG_WARNING(lcExportPdf, "Loading the newly created document failed!");
            made.reset();
        }
    } else {
        LOG_WARNING(lcExportPdf, "Failed to write the note page {}", tempPath);
    }
    if (!made)
        (void)fileSystem.remove(tempPath);
    return made;
}

// The result is ignored because a file left behind goes away with the temporary folder.
void PdfExporter::removePagePdf(const QString &name)
{
    if (m_notePages)
        (void)FileSystem::instance().remove(m_notePages->filePath(name));
}

// Paints the note page as a PDF of its own, then swaps it in for the page at pageInTarget. Only
// what lies under the drawing is painted here: background or template first, typed text over it.
// The strokes follow in addPageContent.
bool PdfExporter::createNotePageInTarget(Scene &scene, const QRectF &sceneOnPage, QSizeF size,
                                         int pageInSource, int pageInTarget)
{
    LOG_DEBUG(lcExportPdf,
              " -> creating note page in PDF, pageInSource={}, pageInTarget={}, size={}x{}",
              pageInSource, pageInTarget, size.width(), size.height());
    const QString name = QStringLiteral("%1.pdf").arg(pageInTarget);
    std::unique_ptr<PdfiumFileDocument> made = writePagePdf(name, size, [&](QPainter &painter) {
        const bool hasTemplate = scene.templateRenderer()
            && scene.templateRenderer()->type() != SceneTemplateRenderer::None;
        // The renderer prints in page coordinates, so it has to run before the painter is shifted
        // to the scene's origin. In an export assembled from the source file a note page has no
        // source page, so nothing is printed.
        if (!hasTemplate && !basedOnSource && scene.backgroundVisible() && renderer)
            renderer->print(&painter, pageInSource);
        // Brings the region's top left corner to the page's origin: with a left edge of -702,
        // scene x -702 lands at 0.
        painter.translate(-sceneOnPage.topLeft());
        if (hasTemplate && scene.backgroundVisible())
            scene.templateRenderer()->paintTemplate(&painter, sceneOnPage,
                                                    SceneRenderContext::LightTheme, false);
        if (scene.rootDocumentVisible() && scene.rootText())
            scene.rootText()->paintText(&painter, nullptr);
    });
    if (!made)
        return false;
    LOG_DEBUG(lcExportPdf, " -> deleting {} to replace with a notepage ...", pageInTarget);
    PdfInternal::DocumentHandle target = targetDocument->document;
    // One page goes and one comes in at the same position, so the positions of all later pages
    // hold.
    bool placed = PdfInternal::deletePage(target, pageInTarget);
    if (placed) {
        PdfInternal::PageGrafter grafter(target, made->document);
        placed = grafter.graft(0, pageInTarget);
    }
    // The document is closed before the file it was opened from is removed.
    made.reset();
    removePagePdf(name);
    if (placed)
        placed = setExactNotePageSize(target, pageInTarget, size * 72.0);
    // A position still listed at the end is deleted by removePlaceholders, so it is struck off
    // once the real page is in place.
    if (placed)
        m_placeholders.remove(pageInTarget);
    return placed;
}

// Having no visible text counts as success; false means that the text could not be written or
// placed.
bool PdfExporter::addTypedText(Scene &scene, int index)
{
    if (!scene.rootDocumentVisible() || !scene.rootText() || scene.rootText()->length() == 0)
        return true;
    // The text is written as a page of its own, so that it keeps its fonts and reads as text,
    // over the region the page shows and whatever text lies beyond it.
    const QRectF region
        = SceneVectorizer::pageRect.united(scene.calculateBoundingRect(Scene::RootDocument));
    if (region.isEmpty())
        return true;
    const QSizeF size = region.size() / 227.0;
    // The prefix keeps this file's name apart from the note page's, which is the bare number.
    const QString name = QStringLiteral("text-%1.pdf").arg(index);
    std::unique_ptr<PdfiumFileDocument> made = writePagePdf(name, size, [&](QPainter &painter) {
        painter.translate(-region.topLeft());
        scene.rootText()->paintText(&painter, nullptr);
    });
    if (!made)
        return false;
    bool ok = false;
    const QRectF written
        = pdfexport::effectiveMediaBox(PdfInternal::pageBoxesAt(made->document, 0, &ok));
    // The written page's user space (points, y up, its drawing hung from its top) back to
    // the scene, then on to the target page.
    const double unit = 227.0 / 72.0;
    // The written page's upper left corner lands on region.topLeft(), and 72 points further down
    // lands 227 scene units lower. QTransform products apply the left factor first, so toScene
    // runs before renderMatrix.
    const QTransform toScene(unit, 0, 0, -unit, region.left() - written.left() * unit,
                             region.top() + written.bottom() * unit);
    ok = ok
        && PdfInternal::addPageOver(targetDocument->document, index, made->document, 0,
                                    toScene * renderMatrix);
    made.reset();
    removePagePdf(name);
    return ok;
}

bool PdfExporter::placePage(Page *, int index, Scene &scene, bool note, const QRectF &sceneOnPage)
{
    PdfInternal::DocumentHandle target = targetDocument->document;
    bool ok = false;
    PdfInternal::PageBoxes boxes = PdfInternal::pageBoxesAt(target, index, &ok);
    if (!ok)
        return false;
    // Hiding a PDF page's background means dropping the page's own content, so a blank page of the
    // same size takes its place. The boxes are read again because the old ones described the
    // deleted page.
    if (!note && !scene.backgroundVisible()) {
        LOG_DEBUG(lcExportPdf, " -> background not visible in page {}, replace with blank page",
                  index);
        const QSizeF size(boxes.width, boxes.height);
        if (!PdfInternal::deletePage(target, index)
            || !PdfInternal::insertBlankPage(target, index, size))
            return false;
        boxes = PdfInternal::pageBoxesAt(target, index, &ok);
        if (!ok)
            return false;
    }
    m_currentPage = index;
    const pdfexport::PageType type
        = note ? pdfexport::PageType::Note : pdfexport::PageType::NativePdf;
    renderMatrix = pdfexport::renderMatrix(boxes, type, sceneOnPage);

    const QRectF itemsRect = scene.calculateBoundingRect(Scene::Items);
    QRectF mediaBox = pdfexport::effectiveMediaBox(boxes);
    LOG_DEBUG(lcExportPdf,
              " -> pdfSize=[{}, {}], rotation={}, scene=[{}], sceneOnPage=[{}], pageType={}",
              boxes.width, boxes.height, boxes.rotation, scene.boundingRect().width(),
              itemsRect.width(), static_cast<int>(type));
    bool moved = false;
    // A null rectangle is passed on unmapped, as mapping would give it a position on the page
    // although there are no items.
    const QRectF mappedItems = itemsRect.isNull() ? QRectF() : renderMatrix.mapRect(itemsRect);
    // Grown from what the page shows: a crop box reaching past the media box shows only the
    // media box, and a media box off the crop box's origin shows only where they meet.
    QRectF shownBox = pdfexport::grownCropBox(boxes.shownBox, mappedItems,
                                              renderMatrix.mapRect(scene.boundingRect()), &moved);
    // Only a PDF page grows to take in items beyond its edge. The media box is united with the
    // grown crop box, so that it still contains it.
    if (moved && type == pdfexport::PageType::NativePdf) {
        mediaBox = mediaBox.united(shownBox);
        LOG_DEBUG(lcExportPdf, " -> expanding page: horizontal={}->{}, vertical={}->{}",
                  shownBox.left(), shownBox.right(), shownBox.top(), shownBox.bottom());
        ok = PdfInternal::setPageBoxes(target, index, &mediaBox, &shownBox);
    } else {
        // Drops any growth worked out above, so that a note page keeps its exact size and strokes
        // are traced within the box it really shows.
        shownBox = boxes.shownBox;
        if (!pdfexport::hasUsableMediaBox(boxes)) {
            LOG_DEBUG(lcExportPdf, " -> no media box, setting our own");
            ok = PdfInternal::setPageBoxes(target, index, &mediaBox,
                                           boxes.hasCropBox ? nullptr : &shownBox);
        }
    }
    m_mediaBox = mediaBox;
    // Strokes are traced within what the page shows.
    SceneVectorizer::pageRect = renderMatrix.inverted().mapRect(shownBox);
    return ok;
}

// Writes what the vectorizer collected for this page: the drawing, then stamps, then highlights. A
// drawing that must lie on top is added last instead, after the annotations added here.
bool PdfExporter::addPageContent(int index)
{
    PdfInternal::DocumentHandle target = targetDocument->document;
    // Annotations are drawn over the page's content: over a page that has some (a stamp,
    // a form's fields), the drawing is an annotation of its own after them, so that it stays
    // on top as the window shows it, and the fields stay fields.
    bool onTop = false;
    // Without a drawing nothing needs to be on top, so the annotations are not looked at and onTop
    // stays false.
    if (!m_drawing.isEmpty() && !PdfInternal::hasShownAnnotations(target, index, &onTop))
        return false;
    if (!onTop && !PdfInternal::addDrawing(target, index, m_drawing))
        return false;
    for (const PdfInternal::Drawing &stamp : std::as_const(m_stamps)) {
        if (!PdfInternal::addStamp(target, index, m_mediaBox, stamp))
            return false;
    }
    for (const Highlight &highlight : std::as_const(m_highlights)) {
        if (!PdfInternal::addHighlight(target, index, m_mediaBox, highlight.color, highlight.quads))
            return false;
    }
    return !onTop
        || PdfInternal::addStamp(target, index, m_mediaBox, m_drawing,
                                 PdfInternal::StampUse::PageInk);
}

// Clears what belongs to one page, so that nothing is drawn again on the next. With m_currentPage
// at -1 addImage refuses images until placePage has run.
void PdfExporter::resetPage()
{
    renderMatrix = QTransform();
    m_currentPage = -1;
    m_drawing = {};
    m_stamps.clear();
    m_highlights.clear();
    m_highlight.reset();
    m_inPath = false;
    m_pathOperators.clear();
    m_pathPaint.clear();
    SceneVectorizer::pageRect = QRectF();
}
