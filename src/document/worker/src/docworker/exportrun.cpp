/*
 * Drives an exporter from beginExport to endExport over a list of page numbers, while the Pages
 * interface supplies page objects, lines and rendered images. The exporter's fields are the
 * channel between the two: those for the whole document are set before beginExport, those for a
 * page before its exportPage. Each page is locked while it is worked on. A stop request or low
 * memory ends in cancelExport and false, without endExport.
 */
#include "exportrun.h"

#include "worker/documentexporter.h"
#include "worker/documentrenderer.h"
#include "worker/page/page.h"

#include "../page/page-log.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

namespace {

QRect outwardRect(const QRectF &rect)
{
    // Rounds outward to whole pixels so that no edge is cut: a span from 0.4 to 10.4 becomes 0 to
    // 11.
    return rect.toAlignedRect();
}

} // namespace

bool ExportRun::run(DocumentExporter &exporter, const DocumentWorkerExportSettings &settings,
                    const Document &document)
{
    const bool landscape = document.landscape;
    exporter.settings = settings;
    exporter.renderer = document.renderer;
    exporter.files = document.files;
    exporter.documentName = document.name;
    exporter.baseName = FileSystem::sanitizeFileName(exporter.documentName);
    exporter.fileType = document.fileType;
    exporter.password = document.password;
    exporter.pageLayout = landscape ? Qt::Horizontal : Qt::Vertical;
    if (document.backingPageMap)
        exporter.pdfPageMap = *document.backingPageMap;
    QList<int> pages = settings.pages;
    const int count = m_pages.pageCount();
    // An empty request means the whole document: with three pages the list becomes 0, 1, 2.
    if (pages.isEmpty()) {
        for (int i = 0; i < count; ++i)
            pages.append(i);
    }
    exporter.pages = pages;
    LOG_DEBUG(lcDocWorker, "Exporting {}, {} pages", document.name, pages.size());
    if (m_hooks.started)
        m_hooks.started();
    if (!exporter.beginExport()) {
        LOG_WARNING(lcDocWorker, "Could not start export of {}, aborting...",
                    document.files.id().toString());
        // The emptied list skips the loop, so endExport still runs and the result is true. The
        // exporter keeps its own list, assigned above.
        pages.clear();
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (m_hooks.stopped && m_hooks.stopped()) {
            LOG_WARNING(lcDocWorker, "export was interrupted");
            exporter.cancelExport();
            return false;
        }
        // Counts pages already passed: four pages report 0, 0.25, 0.5 and 0.75, and 1 is not
        // reported from here.
        if (m_hooks.progress)
            m_hooks.progress(double(i) / double(pages.size()));
        const int index = pages.at(i);
        LOG_DEBUG(lcDocWorker, " -> exporting page: {}", index);
        if (index < 0 || index >= count) {
            LOG_WARNING(lcDocWorker, "invalid page while exporting.. {}/{}", index, count);
            continue;
        }
        const std::shared_ptr<Page> page = m_pages.pageAt(index);
        if (!page)
            continue;
        // Declared after the shared pointer, so it is destroyed first and unlocks a page that
        // still exists, even after release has let the document's reference go.
        LockedPage locked(page);
        const QString pageId = m_pages.pageIdAt(index);
        page->ensureScene(document.files, pageId);
        const bool lines = exporter.needsLines();
        const bool content = exporter.needsContentImage();
        const bool backgroundImage = exporter.needsBackgroundImage();
        // Asked before lines are loaded or images drawn, as these take the memory. A page that
        // needs none of them is exported without the question.
        if ((lines || content || backgroundImage) && m_hooks.hasEnoughMemory
            && !m_hooks.hasEnoughMemory()) {
            LOG_WARNING(lcDocWorker, "Running low on memory, aborting export of {}",
                        document.files.id().toString());
            exporter.cancelExport();
            return false;
        }
        if (lines || content) {
            LOG_DEBUG(lcDocWorker, " -> page needs lines, loading:");
            (void)m_pages.loadLines(*page, index, pageId);
        }
        QRect rect;
        QTransform transform;
        if (content || backgroundImage) {
            Scene &scene = page->scene();
            scene.updateBoundingRects(Scene::Items);
            const int documentPage = m_pages.backingPageIndex(index);
            if (documentPage >= 0 && document.renderer) {
                const QSize size = document.renderer->pageSize(documentPage).toSize();
                // The backing page is centred on x = 0 with its top at y = 0: a 600 by 800 page
                // spans x from -300 to 300. The union widens the area for items drawn beyond its
                // edges.
                rect = outwardRect(scene.boundingRect())
                           .united(QRect(-(size.width() / 2), 0, size.width(), size.height()));
            } else {
                rect = outwardRect(scene.pageRect(landscape));
            }
            // Moves the area's top left corner to the image's origin, here x = -300 to 0. Both
            // images share this transform and size, so they line up.
            transform = QTransform::fromTranslate(-rect.x(), -rect.y());
        }
        exporter.pageRect = rect;
        if (content) {
            LOG_DEBUG(lcDocWorker, " -> page needs content, rendering:");
            DocumentWorkerTileRequest request;
            request.transform = transform;
            request.size = rect.size();
            request.format = QImage::Format_RGB32;
            request.antialiasing = true;
            request.selectedIncluded = true;
            request.colorTheme = SceneRenderContext::LightTheme;
            exporter.contentImage = m_pages.render(*page, index, request);
        }
        if (backgroundImage) {
            LOG_DEBUG(lcDocWorker, " -> page needs background, rendering:");
            DocumentWorkerTileRequest request;
            request.transform = transform;
            request.size = rect.size();
            // This format carries alpha, unlike the RGB32 of the content image, so places where
            // nothing is drawn can stay transparent.
            request.format = QImage::Format_ARGB32_Premultiplied;
            request.unselectedIncluded = false;
            request.textSelectionVisible = false;
            request.colorTheme = SceneRenderContext::LightTheme;
            exporter.backgroundImage = m_pages.render(*page, index, request);
        }
        // Passes the position in the list, not the page number: for pages 4 and 7, page 7 is given
        // as 1. A skipped page still uses up its position.
        exporter.exportPage(page.get(), static_cast<int>(i));
        // A page with edits not yet stored keeps them until their store.
        if (page->hasScene() && !m_pages.isPageHeld(pageId)) {
            LOG_DEBUG(lcDocWorker, " -> page not supposed to be cached, clearing after export {}",
                      index);
            page->wipe();
            m_pages.release(pageId);
        }
    }
    exporter.endExport();
    return true;
}
