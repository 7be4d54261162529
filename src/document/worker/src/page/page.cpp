/*
 * Implements a page whose Scene may be used only while the calling thread holds the page.
 * LockedPage takes and gives back that hold; ensureScene must run before scene(), which asserts
 * both conditions. The status has its own mutex, so it can be read without waiting for whoever
 * works on the scene. Resource managers for new scenes come from a factory that can be replaced at
 * run time.
 */
#include "worker/page/page.h"

#include "worker/page/resourceio.h"

#include "scene/model/scene.h"

#include "pestd/assert.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThread>

namespace {

// Default layer names in the user's language.
class PageLocalizationManager : public ISceneLocalizationManager
{
public:
    QString layerName(int number) const override
    {
        return QCoreApplication::translate("Scene", "Layer %1").arg(number);
    }
};

std::mutex g_resourceFactoryMutex;
SceneResourceIOManagerFactory g_resourceFactory;

} // namespace

void setSceneResourceIOManagerFactory(SceneResourceIOManagerFactory factory)
{
    std::lock_guard lock(g_resourceFactoryMutex);
    g_resourceFactory = std::move(factory);
}

std::unique_ptr<scene::ISceneResourceIOManager>
makeSceneResourceIOManager(const entry::Files &files, const QString &pageId)
{
    SceneResourceIOManagerFactory factory;
    {
        std::lock_guard lock(g_resourceFactoryMutex);
        // The factory is copied under the mutex and called without it, so one that itself calls
        // setSceneResourceIOManagerFactory does not deadlock.
        factory = g_resourceFactory;
    }
    if (factory)
        return factory(files, pageId);
    return std::make_unique<SceneResourceIOManager>(files, pageId);
}

Page::Page() = default;

Page::~Page() = default;

Scene &Page::scene()
{
    PESTD_ASSERT(isLockedByCurrentThread(), "page not locked");
    PESTD_ASSERT(m_scene != nullptr, "uninitialized scene");
    return *m_scene;
}

const Scene &Page::scene() const
{
    PESTD_ASSERT(isLockedByCurrentThread(), "page not locked");
    PESTD_ASSERT(m_scene != nullptr, "uninitialized scene");
    return *m_scene;
}

void Page::ensureScene(const entry::Files &files, const QString &pageId)
{
    // Only the first call has an effect; later ones keep the scene and its resource manager,
    // whatever files and id they pass.
    if (m_scene)
        return;
    m_scene = std::make_unique<Scene>(scene::makeSceneHelpers,
                                      std::make_unique<PageLocalizationManager>(),
                                      makeSceneResourceIOManager(files, pageId));
}

bool Page::lock()
{
    m_pageMutex.lock();
    m_owner.store(QThread::currentThread());
    return true;
}

bool Page::unlock()
{
    // The owner is cleared before the mutex goes, so only the holder ever writes it.
    m_owner.store(nullptr);
    m_pageMutex.unlock();
    return true;
}

bool Page::isLockedByCurrentThread() const
{
    return m_owner.load() == QThread::currentThread();
}

Page::Status Page::status() const
{
    std::lock_guard lock(m_statusMutex);
    return m_status;
}

void Page::setStatus(const Status &status)
{
    std::lock_guard lock(m_statusMutex);
    m_status = status;
}

void Page::wipe()
{
    scene().reset(0);
    setStatus({StatusCode::None, {}});
}

bool Page::hasContent() const
{
    // With status None the answer is true without consulting the scene, so neither the lock nor a
    // scene is needed.
    if (status().code == StatusCode::None)
        return true;
    return scene().hasContent();
}

void Page::setMetadataJson(const QJsonObject &object)
{
    QList<QString> names;
    const QJsonArray layers = object.value(QStringLiteral("layers")).toArray();
    for (const QJsonValue &layer : layers)
        names.append(layer.toObject().value(QStringLiteral("name")).toString());
    scene().setLayerNames(names);
}

LockedPage::LockedPage(std::shared_ptr<Page> page) : m_page(std::move(page))
{
    if (m_page)
        m_locked = m_page->lock();
}

// Takes over a hold that the current thread already has; the destructor will release it. Without a
// page the flag stays false.
LockedPage::LockedPage(std::shared_ptr<Page> page, bool alreadyLocked)
    : m_page(std::move(page)), m_locked(alreadyLocked && m_page)
{ }

LockedPage::~LockedPage()
{
    release();
}

// The source loses its flag, so the page is unlocked only once.
LockedPage::LockedPage(LockedPage &&other) noexcept
    : m_page(std::move(other.m_page)), m_locked(std::exchange(other.m_locked, false))
{ }

LockedPage &LockedPage::operator=(LockedPage &&other) noexcept
{
    if (this != &other) {
        // The page held so far is given up first; overwriting m_page alone would leave it locked.
        release();
        m_page = std::move(other.m_page);
        m_locked = std::exchange(other.m_locked, false);
    }
    return *this;
}

bool LockedPage::lock()
{
    if (!m_page || m_locked)
        return m_locked;
    m_locked = m_page->lock();
    return m_locked;
}

void LockedPage::unlock()
{
    if (m_page && m_locked)
        m_page->unlock();
    m_locked = false;
}

void LockedPage::release()
{
    // Unlocking comes first because reset() may destroy the page, and its mutex with it.
    unlock();
    m_page.reset();
}
