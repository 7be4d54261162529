// Page pictures on the worker: the document background under the scene, for tiles,
// thumbnails and export.

#include "pagerenders.h"

#include "worker/documentrenderer.h"
#include "worker/page/page.h"
#include "worker/registries.h"

#include "../page/page-log.h"

#include "scene/model/scene.h"
#include "scene/render/interrupter.h"
#include "scene/render/scenerendercontext.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <QBuffer>

#include <algorithm>

// Draws the document's page as a base image, if one is wanted, and the scene over it. A null image
// means the page wasn't ready or the document lock was refused. `documentLocked` tells that the
// caller already holds that lock, so it isn't taken twice.
QImage PageRenders::render(Page &page, int index, const DocumentWorkerTileRequest &request,
                           bool documentLocked)
{
    if (page.status().code != Page::StatusCode::Ready) {
        LOG_WARNING(lcDocWorker, " -> page not in ready status...");
        return {};
    }
    // An unsupported format doesn't fail the request: the picture is made as premultiplied ARGB,
    // so a caller can get another format than it asked for.
    int format = request.format;
    if (format != QImage::Format_Mono && format != QImage::Format_RGB32
        && format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB16) {
        LOG_WARNING(lcDocWorker, "invalid image format in tile request {}", format);
        format = QImage::Format_ARGB32_Premultiplied;
    }
    QImage image(request.size, static_cast<QImage::Format>(format));
    LOG_DEBUG(lcDocWorker, " -> renderToImage: {} {}x{} {} {} {} {} bg-filter: {}", index,
              request.size.width(), request.size.height(), format,
              request.antialiasing ? "aa" : "noaa", request.selectedIncluded ? "selected" : "",
              request.unselectedIncluded ? "unselected" : "",
              request.backgroundFilter.value_or(QStringLiteral("n/a")));
    Scene &scene = page.scene();
    SceneRenderContext context;
    context.targetImage = &image;
    context.targetRect = image.rect();
    context.setTransform(request.transform);
    context.fillColor = request.fillColor;
    context.antialiasing = request.antialiasing;
    context.drawSelectedItems = request.selectedIncluded;
    context.drawUnselectedItems = request.unselectedIncluded;
    context.drawTextSelection = request.textSelectionVisible;
    context.colorTheme = request.colorTheme;
    // The running job's interrupter goes along, so that aborting the job can reach the drawing of
    // the scene.
    context.interrupter = m_host.jobInterrupter();
    const bool background = request.renderBackground && scene.backgroundVisible();
    if (background) {
        const std::function<bool(bool)> &lockHook = m_host.documentLockHook();
        // The lock matters only for a document with a backing file. Without a hook the background
        // is drawn with no lock taken.
        const bool needsLock = !documentLocked && m_host.hasBackingDocument();
        const bool locked = needsLock && lockHook;
        if (locked && !lockHook(true)) {
            LOG_WARNING(lcDocWorker, "failed to acquire template background lock mid-render");
            return {};
        }
        const int documentPage = m_host.documentPageIndex(index);
        DocumentRenderer *renderer = m_host.renderer();
        if (documentPage >= 0 && renderer) {
            // The filter is state on the shared renderer, so it is reset right after the call;
            // otherwise it would tint later calls that set none, such as the background picture in
            // drawThumbnail().
            renderer->backgroundFilter = request.backgroundFilter;
            const QSizeF pageSize = renderer->pageSize(documentPage);
            const QTransform &transform = request.transform;
            const QPointF origin = transform.map(QPointF(0, 0));
            // Scene x 0 is the middle of the page, while the renderer counts from the page's left
            // edge. The offset is where the picture starts within the scaled page: a page 1000
            // wide at scale 0.5 with scene x 0 drawn at 200 gives 250 - 200 = 50, so 50 pixels are
            // cut off on the left.
            const QPointF offset(pageSize.width() * 0.5 * transform.m11() - origin.x(),
                                 -origin.y());
            const QSizeF scaled(pageSize.width() * transform.m11(),
                                pageSize.height() * transform.m22());
            const RenderResult result
                = renderer->renderToImage(documentPage, request.size, offset, scaled);
            renderer->backgroundFilter.reset();
            // Without a usable result the scene is still drawn, over the fill colour alone.
            if (result.hasImage() && !result.image().isNull())
                context.setBaseImage(result.image());
        }
        if (locked)
            lockHook(false);
    } else if (!request.unselectedIncluded) {
        // With neither background nor unselected items, the requested fill gives way to a
        // transparent one, leaving the selection by itself.
        context.fillColor = QColor(0, 0, 0, 0);
    }
    scene.render(context);
    return image;
}

// With drawScene the page goes through render(), background included; without it only the
// document's page is drawn, or plain white.
QImage PageRenders::drawThumbnail(Page &page, int index, bool landscape, bool drawScene)
{
    const DocumentWorkerSettings &settings = m_host.settings();
    Scene &scene = page.scene();
    QSize target = settings.thumbnailSize;
    if (landscape)
        target.transpose();
    QImage image;
    if (drawScene) {
        QSizeF pixels
            = scene.explicitPaperSize().isEmpty() ? QSizeF(1404, 1872) : scene.explicitPaperSize();
        if (landscape)
            pixels.transpose();
        QRectF source;
        // The scene point that lands in the middle of the picture's top edge.
        QPointF origin(0, 0);
        const bool filePage = m_host.hasBackingDocument() && m_host.documentPageIndex(index) >= 0;
        if (scene.notePage() && !filePage) {
            // The page as the editor shows it and its exports print it: ink beyond the paper
            // widens it, and the picture shrinks to keep all of it.
            source = scene.pageRect(landscape);
        } else if (filePage) {
            // A page of the document's file fills the picture at its own shape, as it does
            // when nothing is written on it; of the margin kept for writing around it only
            // what holds writing is drawn.
            source = scene.primaryContentRect().united(scene.boundingRect());
            origin = QPointF(source.center().x(), source.top());
            // The picture takes the shape of the source within the paper's pixels: a source of
            // 1000 by 500 in 1404 by 1872 gives 1404 by 702.
            pixels = source.size().scaled(pixels, Qt::KeepAspectRatio);
        } else if (!scene.extendedContentRect().isEmpty()) {
            source = scene.extendedContentRect();
        } else {
            const QSizeF paper = scene.explicitPaperSize().isEmpty() ? QSizeF(1404, 1872)
                                                                     : scene.explicitPaperSize();
            // An empty scene gets the paper lying on its side, centred on x 0: 1404 by 1872 spans
            // -936 to 936 and is 1404 high. That is scale 1 in landscape and 0.75 in portrait.
            source = QRectF(-paper.height() / 2, 0, paper.height(), paper.width());
        }
        // The width decides the scale, and a source that ends up shorter than the picture is
        // centred vertically. A source of 2808 by 1872 in 1404 by 1872 gets scale 0.5 and height
        // 936, so dy is 468.
        const double scale = pixels.width() / source.width();
        const double dy = std::max(0.0, (pixels.height() - source.height() * scale) * 0.5);
        DocumentWorkerTileRequest request;
        request.transform = QTransform(
            scale, 0, 0, scale, pixels.width() * 0.5 - origin.x() * scale, dy - origin.y() * scale);
        request.size = pixels.toSize();
        request.format = QImage::Format_RGB32;
        request.selectedIncluded = true;
        request.textSelectionVisible = false;
        request.colorTheme = settings.runningOnDevice ? SceneRenderContext::DeviceTheme
                                                      : SceneRenderContext::LightTheme;
        image = render(page, index, request, false);
        // The result covers the target and may exceed it on one side: 1404 by 1872 for a target of
        // 351 by 400 becomes 351 by 468. The background branch below fits inside the target
        // instead.
        if (!image.isNull())
            image = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    } else {
        const int documentPage = m_host.documentPageIndex(index);
        DocumentRenderer *renderer = m_host.renderer();
        if (documentPage >= 0 && renderer) {
            const QSize size
                = renderer->pageSize(documentPage).toSize().scaled(target, Qt::KeepAspectRatio);
            const RenderResult result = renderer->renderToImage(documentPage, size, {}, size);
            if (result.hasImage())
                image = result.image();
        }
        // No page in the document's file, no renderer or a null result all end in a white picture,
        // so this branch still has something to store.
        if (image.isNull()) {
            image = QImage(target, QImage::Format_RGB32);
            image.fill(Qt::white);
        }
    }
    return image;
}

// The host hears of a new thumbnail only after a cover was extracted or the picture stored; the
// other ways out leave it untold.
void PageRenders::storeThumbnail(Page &page, int index, const QString &pageId)
{
    const DocumentWorkerSettings &settings = m_host.settings();
    const entry::Files &files = m_host.files();
    // A page with neither template nor content is drawn from its document background alone,
    // without rendering the scene.
    const bool drawScene
        = !(m_host.templateAt(index).isEmpty() && page.scene().boundingRect().isEmpty());
    const bool landscape = m_host.isPageLandscape(index);
    LOG_DEBUG(lcDocWorker, " -> doGenerateThumbnail: page={}, {}, {}", index,
              drawScene ? "scene" : "background", landscape ? "landscape" : "portrait");
    if (settings.hasSpaceForThumbnails && !settings.hasSpaceForThumbnails()) {
        LOG_WARNING(lcDocWorker, "Not enough space to store thumbnails, page={}", index);
        return;
    }
    // Only the first page can take a cover, and only with an extractor set. A failed extraction
    // falls through to drawing the page like any other.
    const QString coverSource = index == 0 && coverExtractor ? m_host.coverSource() : QString();
    if (!coverSource.isEmpty()) {
        const auto cover = coverExtractor(coverSource, files.coverThumbnailPath(),
                                          settings.hasSpaceForThumbnails);
        if (cover) {
            m_host.thumbnailUpdated(index);
            return;
        }
        LOG_WARNING(lcDocWorker, "failed extracting cover: {}", cover.unwrap_error_as());
    }
    const QImage image = drawThumbnail(page, index, landscape, drawScene);
    // An interrupted render draws less than the page, or nothing: stored, that picture would
    // stand for the page until the page changes.
    if (m_host.renderInterrupted()) {
        LOG_INFO(lcDocWorker, "Thumbnail of page={} not stored: its render was interrupted", index);
        return;
    }
    FileSystem &fs = FileSystem::instance();
    const QString path = files.pageThumbnailPath(pageId);
    if (!fs.mkpath(FileSystem::directoryPath(path))) {
        LOG_WARNING(lcDocWorker, "Failed to create thumbnail directory {} for page={}",
                    FileSystem::directoryPath(path), index);
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    // A null picture from a failed render can't be encoded and ends here, before the stored
    // thumbnail is touched.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "png")) {
        LOG_WARNING(lcDocWorker, "Failed to encode the thumbnail for page={}", index);
        return;
    }
    // Flushed like any other file the library keeps: a thumbnail under its final name but
    // lost to a power loss shows as an empty page until the page is drawn again.
    // A folder flush that fails leaves the new thumbnail in place: it is shown all the same.
    const pefs::ReplaceResult stored
        = fs.durableReplace(path, png, {.temporarySuffix = QStringLiteral(".tmp.png")});
    if (stored != pefs::ReplaceResult::Replaced
        && stored != pefs::ReplaceResult::FolderFlushFailed) {
        LOG_WARNING(lcDocWorker, "Failed to store the thumbnail {} for page={}", path, index);
        return;
    }
    m_host.thumbnailUpdated(index);
}
