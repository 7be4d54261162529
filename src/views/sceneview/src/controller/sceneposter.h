#pragma once

// How work of one page reaches its document's worker: the three posting forms and the
// locked read on the calling thread. Without a worker (it was destroyed) nothing is posted:
// a post answers 0 (no job) and a lookup its default at once.

#include "worker/documentworker.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Scene;
class SceneAction;

class ScenePoster
{
public:
    ScenePoster(DocumentWorker *worker, QString pageId);

    DocumentWorker *worker() const { return m_worker.data(); }
    const QString &pageId() const { return m_pageId; }

    // The job id of the posted callback or action.
    quint64 postCallback(SceneCallback callback) const;
    quint64 postAction(std::shared_ptr<SceneAction> action) const;
    // Waits at most timeoutMs for the worker's answer.
    template<typename R>
    std::optional<R> postBlocking(std::function<R(Scene *)> callback, int timeoutMs) const
    {
        if (!m_worker)
            return std::nullopt;
        return blockingSceneCallback<R>(*m_worker, m_pageId, std::move(callback), timeoutMs);
    }
    // Runs read on the page's scene on the calling thread, under the page's lock, so that no
    // worker job changes the scene meanwhile; the result's default without a worker, a page
    // or a scene.
    template<typename Read>
    auto readLockedScene(Read read) const -> decltype(read(std::declval<Scene &>()))
    {
        using Result = decltype(read(std::declval<Scene &>()));
        if (!m_worker)
            return Result();
        const std::shared_ptr<Page> page = m_worker->pageForId(m_pageId);
        if (!page)
            return Result();
        page->lock();
        Result result = page->hasScene() ? read(page->scene()) : Result();
        page->unlock();
        return result;
    }

private:
    QPointer<DocumentWorker> m_worker;
    QString m_pageId;
};
