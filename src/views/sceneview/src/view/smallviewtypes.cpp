/*
 * DeferredAction emits triggered() once the worker has completed an empty job that trigger()
 * queued, recognising the job by its id. TextColumn, which is independent of it, turns a preferred
 * layout into a column width.
 */
#include "sceneview/smallviewtypes.h"

#include "view/view-log.h"

#include <QMetaEnum>

void DeferredAction::setWorker(DocumentWorker *worker)
{
    if (worker == m_worker.data())
        return;
    const bool wasPending = pending();
    // The id belongs to the old worker's job, so a pending action does not carry over to the new
    // one.
    m_pendingJob = 0;
    if (m_worker)
        disconnect(m_worker, &DocumentWorker::jobCompleted, this, nullptr);
    m_worker = worker;
    // jobCompleted comes from the worker thread; the handler runs queued here.
    if (worker)
        connect(worker, &DocumentWorker::jobCompleted, this, &DeferredAction::onJobCompleted);
    Q_EMIT workerChanged();
    if (wasPending)
        Q_EMIT pendingChanged();
}

void DeferredAction::trigger()
{
    if (!m_worker)
        return;
    const bool wasPending = pending();
    // Triggering again replaces the id. The earlier job's completion then no longer matches, and
    // triggered() follows the latest request.
    m_pendingJob = m_worker->requestThreadCallback([] {});
    if (!wasPending)
        Q_EMIT pendingChanged();
}

void DeferredAction::cancel()
{
    if (!pending())
        return;
    // The job stays with the worker; its completion is ignored because the id no longer matches.
    m_pendingJob = 0;
    Q_EMIT pendingChanged();
}

void DeferredAction::onJobCompleted(qulonglong id)
{
    if (id == 0 || id != m_pendingJob)
        return;
    // Cleared before the signals, so a handler can call trigger() again without its new id being
    // wiped.
    m_pendingJob = 0;
    Q_EMIT pendingChanged();
    Q_EMIT triggered();
}

// A positive width wins over the layout.
double TextColumn::resolvedWidth(double width, SceneTextItem::PreferredLayout preferredLayout)
{
    if (width > 0)
        return width;
    using Layout = SceneTextItem::PreferredLayout;
    switch (preferredLayout) {
    case Layout::Narrow:
        return 740;
    case Layout::Medium:
    case Layout::Reflow:
    case Layout::Auto:
        // Half the height of a 1404 x 1872 page.
        return 1872 / 2.0;
    case Layout::Wide:
        return 1152;
    default:
        break;
    }
    const char *name = QMetaEnum::fromType<Layout>().valueToKey(static_cast<int>(preferredLayout));
    LOG_WARNING(lcSceneView, "unknown preferred layout {}", name ? name : "?");
    return 936;
}
