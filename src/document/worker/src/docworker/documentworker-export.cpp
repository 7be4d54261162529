// Export, EPUB re-layout and the table of contents on the worker.

#include "worker/documentworker.h"

#include "worker/documentexporter.h"
#include "worker/documentrenderer.h"
#include "worker/registries.h"

#include "../page/page-log.h"
#include "jobqueue.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <cmath>

namespace {

QRect outwardRect(const QRectF &rect)
{
    return rect.toAlignedRect();
}

} // namespace

void DocumentWorker::doExportDocument(const DocumentWorkerExportSettings &settings)
{
    LOG_DEBUG(lcDocWorker, " -> doExportDocument: type={}", static_cast<int>(settings.type));
    const entry::Id id = m_files.id();
    if (!ensureRenderer(DocumentLoadType::NotIfPreviouslyFailed)) {
        LOG_WARNING(lcDocWorker, "Failed to get document renderer while exporting..");
        Q_EMIT exportFinished(m_jobs->currentId(), id, {});
        return;
    }
    const QString key = exporterKey(settings.type);
    std::unique_ptr<DocumentExporter> exporter = exporterRegistry.create(key);
    if (!exporter) {
        LOG_WARNING(lcDocWorker, "Failed to create document exporter for type={} ({})", key,
                    static_cast<int>(settings.type));
        Q_EMIT exportFinished(m_jobs->currentId(), id, {});
        return;
    }
    DocumentLockGuard guard(*this);
    if (!guard.acquired()) {
        LOG_WARNING(lcDocWorker, "failed to acquire lock when exporting document");
        Q_EMIT exportFinished(m_jobs->currentId(), id, {});
        return;
    }
    const bool landscape = settings.layout.value_or(m_orientation.load()) == Qt::Horizontal;
    exporter->settings = settings;
    exporter->renderer = m_renderer.get();
    exporter->files = m_files;
    exporter->documentName = settings.name.isEmpty() ? visibleName() : settings.name;
    exporter->baseName = FileSystem::sanitizeFileName(exporter->documentName);
    exporter->fileType = m_fileType;
    exporter->password = password();
    exporter->pageLayout = landscape ? Qt::Horizontal : Qt::Vertical;
    if (hasBackingDocument())
        exporter->pdfPageMap = pageRedirections();
    QList<int> pages = settings.pages;
    const int count = pageCount();
    if (pages.isEmpty()) {
        for (int i = 0; i < count; ++i)
            pages.append(i);
    }
    exporter->pages = pages;
    LOG_DEBUG(lcDocWorker, "Exporting {}, {} pages", visibleName(), pages.size());
    Q_EMIT exportStarted(id.toString());
    if (!exporter->beginExport()) {
        LOG_WARNING(lcDocWorker, "Could not start export of {}, aborting...", id.toString());
        pages.clear();
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (m_shutdown.isInterrupted() || m_cancelExport.isInterrupted()) {
            LOG_WARNING(lcDocWorker, "export was interrupted");
            exporter->cancelExport();
            Q_EMIT exportFinished(m_jobs->currentId(), id, {});
            return;
        }
        Q_EMIT exportProgress(double(i) / double(pages.size()));
        const int index = pages.at(i);
        LOG_DEBUG(lcDocWorker, " -> exporting page: {}", index);
        if (index < 0 || index >= count) {
            LOG_WARNING(lcDocWorker, "invalid page while exporting.. {}/{}", index, count);
            continue;
        }
        const std::shared_ptr<Page> page = pageAt(index);
        if (!page)
            continue;
        LockedPage locked(page);
        const QString pageId = pageIdAt(index);
        page->ensureScene(m_files, pageId);
        const bool lines = exporter->needsLines();
        const bool content = exporter->needsContentImage();
        const bool backgroundImage = exporter->needsBackgroundImage();
        if ((lines || content || backgroundImage) && m_settings.hasEnoughMemory
            && !m_settings.hasEnoughMemory()) {
            LOG_WARNING(lcDocWorker, "Running low on memory, aborting export of {}", id.toString());
            exporter->cancelExport();
            Q_EMIT exportFinished(m_jobs->currentId(), id, {});
            return;
        }
        if (lines || content) {
            LOG_DEBUG(lcDocWorker, " -> page needs lines, loading:");
            (void)loadLinesForPageUnprotected(*page, index, pageId);
        }
        QRect rect;
        QTransform transform;
        if (content || backgroundImage) {
            Scene &scene = page->scene();
            scene.updateBoundingRects(Scene::Items);
            const int documentPage = hasBackingDocument() ? documentPageIndex(index) : -1;
            if (documentPage >= 0 && m_renderer) {
                const QSize size = m_renderer->pageSize(documentPage).toSize();
                rect = outwardRect(scene.boundingRect())
                           .united(QRect(-(size.width() / 2), 0, size.width(), size.height()));
            } else {
                rect = outwardRect(scene.pageRect(landscape));
            }
            transform = QTransform::fromTranslate(-rect.x(), -rect.y());
        }
        exporter->pageRect = rect;
        if (content) {
            LOG_DEBUG(lcDocWorker, " -> page needs content, rendering:");
            TileRequest request;
            request.transform = transform;
            request.size = rect.size();
            request.format = QImage::Format_RGB32;
            request.antialiasing = true;
            request.selectedIncluded = true;
            request.colorTheme = SceneRenderContext::LightTheme;
            exporter->contentImage = renderToImage(*page, index, request, true);
        }
        if (backgroundImage) {
            LOG_DEBUG(lcDocWorker, " -> page needs background, rendering:");
            TileRequest request;
            request.transform = transform;
            request.size = rect.size();
            request.format = QImage::Format_ARGB32_Premultiplied;
            request.unselectedIncluded = false;
            request.textSelectionVisible = false;
            request.colorTheme = SceneRenderContext::LightTheme;
            exporter->backgroundImage = renderToImage(*page, index, request, true);
        }
        exporter->exportPage(page.get(), static_cast<int>(i));
        if (!isPageCached(pageId) && page->hasScene()) {
            LOG_DEBUG(lcDocWorker, " -> page not supposed to be cached, clearing after export {}",
                      index);
            page->wipe();
        }
    }
    exporter->endExport();
    if (exporter->nothingToExport)
        Q_EMIT exportFoundNothing(m_jobs->currentId(), id);
    Q_EMIT exportFinished(m_jobs->currentId(), id, exporter->exportedPaths);
}

void DocumentWorker::doGeneratePdfFromEpub()
{
    LOG_DEBUG(lcDocWorker, " -> doGeneratePdfFromEpub:");
    if (m_fileType != QLatin1String("epub")) {
        LOG_WARNING(lcDocWorker, "document is not 'epub'");
        return;
    }
    m_renderer.reset();
    FileSystem &fs = FileSystem::instance();
    const QString pdfPath = m_files.externalDocumentPath(QStringLiteral("pdf"));
    const QString backup = pdfPath + QStringLiteral(".backup");
    if (fs.exists(pdfPath) && !fs.rename(pdfPath, backup)) {
        LOG_WARNING(lcDocWorker, "Failed to move existing EPUB PDF aside");
        Q_EMIT epubLayoutProgressChanged(-1);
        return;
    }
    if (!ensureRenderer(DocumentLoadType::Unconditional)) {
        if (fs.exists(backup) && !fs.rename(backup, pdfPath))
            LOG_WARNING(lcDocWorker, "Failed to restore previous EPUB PDF after abort/failure");
        Q_EMIT epubLayoutProgressChanged(-1);
        return;
    }
    if (fs.exists(backup) && !fs.remove(backup))
        LOG_WARNING(lcDocWorker, "Failed to remove old EPUB PDF backup after successful render");
    const QString thumbnails = m_files.thumbnailsDirectoryPath();
    for (const QString &name : fs.entryList(thumbnails, {QStringLiteral("*")}))
        (void)fs.remove(thumbnails + QLatin1Char('/') + name);
    const QStringList ids = allPageIds();
    for (int i = 0; i < ids.size(); ++i) {
        Q_EMIT thumbnailUpdated(i);
        if (!isPageCached(ids.at(i)))
            continue;
        if (const std::shared_ptr<Page> page = pageForId(ids.at(i))) {
            LockedPage locked(page);
            if (page->status().code == Page::StatusCode::Ready) {
                page->scene().markDirty(scene::unboundedRect, crdt::Id());
                page->scene().flushChanges();
            }
        }
    }
    Q_EMIT epubLayoutProgressChanged(-1);
}

void DocumentWorker::doLoadTableOfContents()
{
    LOG_DEBUG(lcDocWorker, " -> doLoadTableOfContents");
    QList<DocumentChapter> chapters;
    if (ensureRenderer(DocumentLoadType::NotIfPreviouslyFailed) && m_renderer) {
        chapters = m_renderer->chapters();
        if (hasBackingDocument()) {
            const QHash<int, int> indexes = documentPageIndexes();
            for (DocumentChapter &chapter : chapters) {
                const auto found = indexes.constFind(chapter.page);
                if (found != indexes.constEnd() && *found >= 0)
                    chapter.page = *found;
            }
        }
    }
    Q_EMIT tableOfContentsUpdated(chapters);
}
