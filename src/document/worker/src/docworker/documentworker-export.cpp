// Export, EPUB re-layout and the table of contents on the worker.

#include "worker/documentworker.h"

#include "worker/documentexporter.h"
#include "worker/documentkind.h"
#include "worker/documentrenderer.h"
#include "worker/registries.h"
#include "worker/textlayoutkind.h"

#include "../page/page-log.h"
#include "documentworker-kindhost.h"
#include "exportrun.h"
#include "jobqueue.h"
#include "pagerenders.h"

#include "scene/model/scene.h"

#include "filesystem/file-system.h"

#include "shared/log.h"

#include <cmath>

namespace {

// The run reaches the pages through the worker's own page lookups.
class WorkerPages : public ExportRun::Pages
{
public:
    // Both references are borrowed: the worker and its renders must outlive this object, which
    // doExportDocument keeps on its stack for one run.
    WorkerPages(DocumentWorker &worker, PageRenders &renders) : m_worker(worker), m_renders(renders)
    { }
    int pageCount() const override { return m_worker.pageCount(); }
    QString pageIdAt(int index) const override { return m_worker.pageIdAt(index); }
    std::shared_ptr<Page> pageAt(int index) override { return m_worker.pageAt(index); }
    bool isPageHeld(const QString &pageId) const override { return m_worker.isPageHeld(pageId); }
    void release(const QString &pageId) override { m_worker.releaseUnheldPage(pageId); }
    bool loadLines(Page &page, int index, const QString &pageId) override
    {
        // Called during a run, while doExportDocument already holds the document lock.
        return m_worker.loadLinesForPageUnprotected(page, index, pageId);
    }
    QImage render(Page &page, int index, const DocumentWorkerTileRequest &request) override
    {
        return m_renders.render(page, index, request, true);
    }
    int backingPageIndex(int index) override
    {
        // Without a backing document no page has a backing index, hence -1.
        return m_worker.hasBackingDocument() ? m_worker.documentPageIndex(index) : -1;
    }

private:
    DocumentWorker &m_worker;
    PageRenders &m_renders;
};

} // namespace

// Each path through here emits exportFinished exactly once with the current job's id, so whoever
// asked gets an answer. The early exits send an empty list of paths.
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
    // Held to the end of the function, so it spans the whole run and the closing signals; a
    // directly connected slot runs with the document still locked.
    DocumentLockGuard guard(*this);
    if (!guard.acquired()) {
        LOG_WARNING(lcDocWorker, "failed to acquire lock when exporting document");
        Q_EMIT exportFinished(m_jobs->currentId(), id, {});
        return;
    }
    ExportRun::Document document;
    document.files = m_files;
    document.name = settings.name.isEmpty() ? visibleName() : settings.name;
    document.fileType = m_fileType;
    document.password = password();
    // A layout chosen in the settings wins over the document's current orientation; Qt::Horizontal
    // means landscape.
    document.landscape = settings.layout.value_or(m_orientation.load()) == Qt::Horizontal;
    if (hasBackingDocument())
        document.backingPageMap = pageRedirections();
    // Only lent to the run; the worker keeps ownership.
    document.renderer = m_renderer.get();
    WorkerPages pages(*this, *m_renders);
    ExportRun::Hooks hooks;
    // Shutting down and cancelling the export both stop the run. The hooks capture this and the
    // local id by reference, which holds because run finishes before the function returns.
    hooks.stopped = [this] { return m_shutdown.isInterrupted() || m_cancelExport.isInterrupted(); };
    hooks.hasEnoughMemory = m_settings.hasEnoughMemory;
    hooks.started = [this, &id] { Q_EMIT exportStarted(id.toString()); };
    hooks.progress = [this](double done) { Q_EMIT exportProgress(done); };
    if (!ExportRun(pages, std::move(hooks)).run(*exporter, settings, document)) {
        Q_EMIT exportFinished(m_jobs->currentId(), id, {});
        return;
    }
    // Finding nothing is not a failure: it is announced first, and exportFinished still follows.
    if (exporter->nothingToExport)
        Q_EMIT exportFoundNothing(m_jobs->currentId(), id);
    Q_EMIT exportFinished(m_jobs->currentId(), id, exporter->exportedPaths);
}

// Lays the text out again under a new renderer, then discards whatever was drawn from the old
// layout. Once a kind with text is found, each way out ends with a progress of -1, so a listener
// is not left with a layout that seems to be running.
void DocumentWorker::doLayOutText()
{
    LOG_DEBUG(lcDocWorker, " -> doLayOutText:");
    TextLayoutKind *layouts = m_kind->textLayout();
    if (!layouts) {
        LOG_WARNING(lcDocWorker, "document has no text to lay out");
        return;
    }
    // Dropped first, so that ensureRenderer below has to create a new one instead of keeping the
    // one with the old layout.
    m_renderer.reset();
    if (!layouts->beginRelayout(*m_kindHost)) {
        Q_EMIT epubLayoutProgressChanged(-1);
        return;
    }
    const bool laidOut = ensureRenderer(DocumentLoadType::Unconditional);
    // Called on success and failure alike, so that each relayout that began is also ended.
    layouts->endRelayout(*m_kindHost, laidOut);
    if (!laidOut) {
        Q_EMIT epubLayoutProgressChanged(-1);
        return;
    }
    FileSystem &fs = FileSystem::instance();
    // The old thumbnails show the old layout, so all of them go. A file that cannot be removed
    // does not stop the rest.
    const QString thumbnails = m_files.thumbnailsDirectoryPath();
    for (const QString &name : fs.entryList(thumbnails, {QStringLiteral("*")}))
        (void)fs.remove(thumbnails + QLatin1Char('/') + name);
    const QStringList ids = allPageIds();
    for (int i = 0; i < ids.size(); ++i) {
        // Sent for every page, cached or not, since every thumbnail was just deleted.
        Q_EMIT thumbnailUpdated(i);
        if (!isPageCached(ids.at(i)))
            continue;
        if (const std::shared_ptr<Page> page = pageForId(ids.at(i))) {
            LockedPage locked(page);
            // Checked under the page's lock; a page in any other state is left alone.
            if (page->status().code == Page::StatusCode::Ready) {
                // The whole scene is marked, as the new layout may have moved anything on the
                // page.
                page->scene().markDirty(scene::unboundedRect, crdt::Id());
                page->scene().flushChanges();
            }
        }
    }
    Q_EMIT epubLayoutProgressChanged(-1);
}

// The signal is sent even when no renderer can be had, with an empty list, so a listener always
// gets a reply.
void DocumentWorker::doLoadTableOfContents()
{
    LOG_DEBUG(lcDocWorker, " -> doLoadTableOfContents");
    QList<DocumentChapter> chapters;
    if (ensureRenderer(DocumentLoadType::NotIfPreviouslyFailed) && m_renderer) {
        chapters = m_renderer->chapters();
        if (hasBackingDocument()) {
            // Chapters name pages of the backing file, while listeners need positions in the
            // document. If backing page 5 now sits at index 7, a chapter on 5 is changed to 7; one
            // with no valid entry keeps its number.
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
