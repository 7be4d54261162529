/*
 * Answers a page scene's questions about its backing page by asking the worker's renderer. Each
 * query that needs the renderer builds a LockedRenderer, which keeps its guard until the query
 * returns; resolveLink works from the worker's page list instead. With no worker or no renderer,
 * the size falls back to the default page size and the other queries come back empty.
 */
#include "documentsceneadaptor.h"

#include "worker/documentrenderer.h"
#include "worker/documentworker.h"

#include "../page/page-log.h"

#include "shared/log.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>

DocumentSceneAdaptor::DocumentSceneAdaptor(DocumentWorker *worker, int documentPage,
                                           bool extractUrls)
    : m_worker(worker), m_documentPage(documentPage), m_extractUrls(extractUrls)
{ }

DocumentSceneAdaptor::LockedRenderer::LockedRenderer(DocumentWorker *worker)
{
    // The adaptor holds the worker through a QPointer, so this is null once the worker is
    // destroyed, and the renderer then stays null too.
    if (worker) {
        // The renderer is asked whether or not the lock was given.
        guard.emplace(*worker);
        renderer = worker->documentRenderer();
    }
}

QSizeF DocumentSceneAdaptor::size() const
{
    const LockedRenderer guard(m_worker);
    DocumentRenderer *renderer = guard.renderer;
    return renderer ? renderer->pageSize(m_documentPage) : DocumentRenderer::DefaultPageSize;
}

QList<SceneLink> DocumentSceneAdaptor::links() const
{
    const LockedRenderer guard(m_worker);
    DocumentRenderer *renderer = guard.renderer;
    if (!renderer)
        return {};
    QElapsedTimer timer;
    timer.start();
    const std::vector<SceneLink> found
        = renderer->extractLinks(m_documentPage,
                                 m_extractUrls ? DocumentRenderer::ExtractPdfUrls::Yes
                                               : DocumentRenderer::ExtractPdfUrls::No);
    QList<SceneLink> links(found.begin(), found.end());
    LOG_DEBUG(lcDocWorker, "    -> loaded {} links in {:.3f}ms", links.size(),
              timer.nsecsElapsed() / 1e6);
    return links;
}

SceneLink DocumentSceneAdaptor::resolveLink(const SceneLink &link) const
{
    // Links that lead outside, and those of a document without a backing file, pass through
    // unchanged.
    if (!m_worker || !m_worker->hasBackingDocument() || link.destinationUrl.isEmpty()
        || !isInternalLink(link))
        return link;
    const int backingPage = internalLinkIndex(link);
    // The link names a backing page, and its position in the redirections is the page to open:
    // with redirections {2, 0, 1}, a link to backing page 1 becomes index=2. A page not in the
    // list gives index=-1, which internalLinkIndex reads back as -1 because its pattern takes
    // digits only.
    const int index = m_worker->pageRedirections().indexOf(backingPage);
    // Only the rectangle and the new address are carried over; anything else in the link keeps its
    // default.
    SceneLink resolved;
    resolved.rect = link.rect;
    resolved.destinationUrl
        = QStringLiteral("%1://index=%2").arg(QStringLiteral("qzinternal")).arg(index);
    return resolved;
}

QList<Glyph> DocumentSceneAdaptor::glyphs() const
{
    const LockedRenderer guard(m_worker);
    DocumentRenderer *renderer = guard.renderer;
    if (!renderer)
        return {};
    QElapsedTimer timer;
    timer.start();
    QList<Glyph> glyphs = renderer->extractTextGlyphs(m_documentPage);
    LOG_DEBUG(lcDocWorker, "    -> loaded {} glyphs in {:.3f}ms", glyphs.size(),
              timer.nsecsElapsed() / 1e6);
    return glyphs;
}

QList<QRectF> DocumentSceneAdaptor::pictures() const
{
    const LockedRenderer guard(m_worker);
    return guard.renderer ? guard.renderer->extractPictureBoxes(m_documentPage) : QList<QRectF>();
}

QImage DocumentSceneAdaptor::render(const scene::ForeignLayerRenderRequest &request) const
{
    const LockedRenderer guard(m_worker);
    DocumentRenderer *renderer = guard.renderer;
    if (!renderer)
        return {};
    QElapsedTimer timer;
    timer.start();
    // The filter is state on a renderer shared with other callers, so it is set for this one call
    // and reset before the result is looked at, which covers the early return too.
    renderer->backgroundFilter = request.option;
    // Page size and origin are in page units and get scaled, while request.size is already in
    // pixels. At scale 2, a 600 x 800 page becomes 1200 x 1600 and origin (10, 20) becomes (20,
    // 40).
    const QSizeF scaledPage = renderer->pageSize(m_documentPage) * request.scale;
    const RenderResult result = renderer->renderToImage(m_documentPage, request.size,
                                                        request.origin * request.scale, scaledPage);
    renderer->backgroundFilter.reset();
    if (!result.hasImage())
        return {};
    LOG_DEBUG(lcDocWorker,
              "    -> rendered {} x {} px, origin=({:.1f}, {:.1f}), scale={:.3f}, in {:.3f}ms",
              request.size.width(), request.size.height(), request.origin.x(), request.origin.y(),
              request.scale, timer.nsecsElapsed() / 1e6);
    return result.image();
}

bool DocumentSceneAdaptor::isInternalLink(const SceneLink &link)
{
    return QUrl(link.destinationUrl).scheme() == QLatin1String("qzinternal");
}

int DocumentSceneAdaptor::internalLinkIndex(const SceneLink &link)
{
    static const QRegularExpression pattern(QStringLiteral("^qz\\w*\\:\\/\\/index=(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(link.destinationUrl);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const int index = match.captured(1).toInt(&ok);
    // A number too large for int fails the conversion and gives -1, the same as no match.
    return ok ? index : -1;
}
