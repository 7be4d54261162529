/*
 * Forwards a page's jobs to the worker's queue under the page id; the QPointer turns null with the
 * worker, so each post tests it first.
 */
#include "sceneposter.h"

ScenePoster::ScenePoster(DocumentWorker *worker, QString pageId)
    : m_worker(worker), m_pageId(std::move(pageId))
{ }

quint64 ScenePoster::postCallback(SceneCallback callback) const
{
    if (!m_worker)
        return 0;
    return m_worker->requestThreadSceneCallback(m_pageId, std::move(callback));
}

quint64 ScenePoster::postAction(std::shared_ptr<SceneAction> action) const
{
    if (!m_worker)
        return 0;
    return m_worker->requestRunAction(m_pageId, std::move(action));
}
