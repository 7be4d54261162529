#pragma once

// The payloads of the document worker's jobs and the holders of blocking callbacks.

#include "entry/documentworker-requests.h"

#include "entryfile/entry-files.h"

#include "scene/render/scenerendercontext.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QUuid>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class Scene;
class SceneAction;
class SceneProvider;

struct DocumentWorkerExternalCopy
{
    entry::Files source;
    QStringList sourcePageIds;
    // One per source page.
    QStringList templates;
    int destination = -1;
};

struct DocumentWorkerPageLists
{
    QList<int> pages;
    int destination = -1;
};

struct DocumentWorkerPageRestore
{
    QStringList pageIds;
    QStringList order;
};

struct DocumentWorkerTileRequest
{
    // Scene coordinates to pixels of the image.
    QTransform transform;
    QSize size;
    // Format_Mono, Format_RGB32, Format_ARGB32_Premultiplied or Format_RGB16.
    int format = QImage::Format_RGB16;
    SceneRenderContext::ColorTheme colorTheme = SceneRenderContext::DeviceTheme;
    QColor fillColor = Qt::white;
    std::optional<QString> backgroundFilter;
    bool antialiasing = false;
    bool dottedTemplateLines = false;
    bool selectedIncluded = false;
    bool unselectedIncluded = true;
    bool textSelectionVisible = true;
    bool renderBackground = true;
};

struct DocumentWorkerKeyStroke
{
    QString text;
    int key = Qt::Key_unknown;
    std::optional<bool> cursorVisible;
};

using ThreadCallback = std::function<void()>;
using SceneCallback = std::function<bool(Scene *)>;
using MultipleSceneCallback = std::function<void(SceneProvider *)>;

struct BlockingQueuedResultInterface
{
    virtual ~BlockingQueuedResultInterface() = default;
    std::mutex mutex;
    std::condition_variable condition;
    // Set under the mutex when the callback ran or was dropped; the waiter waits for it, so
    // a wake-up that comes before the wait is not lost.
    bool done = false;
};

template<typename R>
struct BlockingQueuedResult : BlockingQueuedResultInterface
{
    std::optional<R> result;
};

// Runs callback on the scene, then wakes the caller; wakes it also when it never runs.
class SceneCallbackWithUnlock
{
public:
    SceneCallbackWithUnlock(SceneCallback callback, std::function<void()> unlock)
        : m_callback(std::move(callback)), m_unlock(std::move(unlock))
    { }
    ~SceneCallbackWithUnlock()
    {
        if (m_unlock)
            m_unlock();
    }
    SceneCallbackWithUnlock(const SceneCallbackWithUnlock &) = delete;
    SceneCallbackWithUnlock &operator=(const SceneCallbackWithUnlock &) = delete;

    bool operator()(Scene *scene)
    {
        std::function<void()> unlock = std::move(m_unlock);
        m_unlock = nullptr;
        const bool result = m_callback ? m_callback(scene) : false;
        if (unlock)
            unlock();
        return result;
    }

private:
    SceneCallback m_callback;
    std::function<void()> m_unlock;
};

Q_DECLARE_METATYPE(DocumentWorkerPageSettings)
Q_DECLARE_METATYPE(DocumentWorkerExternalCopy)
Q_DECLARE_METATYPE(DocumentWorkerPageLists)
Q_DECLARE_METATYPE(DocumentWorkerPageRestore)
Q_DECLARE_METATYPE(DocumentWorkerTileRequest)
Q_DECLARE_METATYPE(DocumentWorkerKeyStroke)
Q_DECLARE_METATYPE(ThreadCallback)
Q_DECLARE_METATYPE(SceneCallback)
Q_DECLARE_METATYPE(MultipleSceneCallback)
Q_DECLARE_METATYPE(std::shared_ptr<SceneAction>)
