#pragma once

// One page of an open document: its scene, its status and the page lock. The document
// worker keeps one per page it has touched; code on other threads reaches a scene only
// through the page lock (LockedPage), and the scene accessor refuses callers that do not
// hold it. The status has a mutex of its own so that any thread may read it at any time.

#include "entryfile/entry-files.h"

#include "scene/items/sceneresource.h"

#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class Scene;

class Page
{
    Q_GADGET

public:
    enum class StatusCode : std::int32_t {
        None = 0,
        Locked = 1,
        LowMemoryError = 2,
        LoadError = 3,
        VersionError = 4,
        StorageError = 5,
        TooLargeError = 6,
        OtherError = 7,
        Ready = 8,
    };
    Q_ENUM(StatusCode)

    struct Status
    {
        StatusCode code = StatusCode::None;
        QString message;

        friend bool operator==(const Status &, const Status &) = default;
    };

    Page();
    ~Page();
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;

    // Fatal unless the calling thread holds the page lock and the page has a scene.
    Scene &scene();
    const Scene &scene() const;
    bool hasScene() const { return static_cast<bool>(m_scene); }
    // Creates the scene on first use; the caller holds the page lock.
    void ensureScene(const entry::Files &files, const QString &pageId);

    // Not recursive: a holder must not lock again.
    bool lock();
    bool unlock();
    bool isLockedByCurrentThread() const;

    Status status() const;
    void setStatus(const Status &status);

    // Empties the scene (it stays) and sets the status back to None.
    void wipe();
    // True while nothing was loaded; otherwise whether the scene has content.
    bool hasContent() const;
    // Names the layers from the object's "layers" array.
    void setMetadataJson(const QJsonObject &object);

private:
    std::unique_ptr<Scene> m_scene;
    mutable std::mutex m_statusMutex;
    Status m_status;
    std::mutex m_pageMutex;
    std::atomic<QThread *> m_owner {nullptr};
};

Q_DECLARE_METATYPE(Page::Status)
Q_DECLARE_METATYPE(Page::StatusCode)

// Makes the storage of a page scene's images; installed before any page exists.
using SceneResourceIOManagerFactory = std::function<std::unique_ptr<scene::ISceneResourceIOManager>(
    const entry::Files &files, const QString &pageId)>;
void setSceneResourceIOManagerFactory(SceneResourceIOManagerFactory factory);
std::unique_ptr<scene::ISceneResourceIOManager>
makeSceneResourceIOManager(const entry::Files &files, const QString &pageId);

// Where a page's files are.
struct PageFilesLocator
{
    entry::Files files;
    QString pageId;
};

// A locked, ready page handed to the store and the resource check.
struct PageHandle
{
    Page *page = nullptr;
    PageFilesLocator locator;
    // Reconcile the resources even when nothing suggests they changed.
    bool fullResourceCheck = false;
};

// A page with its lock held, released when the value goes.
class LockedPage
{
public:
    LockedPage() = default;
    explicit LockedPage(std::shared_ptr<Page> page);
    LockedPage(std::shared_ptr<Page> page, bool alreadyLocked);
    ~LockedPage();
    LockedPage(LockedPage &&other) noexcept;
    LockedPage &operator=(LockedPage &&other) noexcept;
    LockedPage(const LockedPage &) = delete;
    LockedPage &operator=(const LockedPage &) = delete;

    bool lock();
    void unlock();

    Page *get() const { return m_page.get(); }
    Page *operator->() const { return m_page.get(); }
    const std::shared_ptr<Page> &page() const { return m_page; }
    bool locked() const { return m_locked; }
    explicit operator bool() const { return m_page && m_locked; }

private:
    void release();

    std::shared_ptr<Page> m_page;
    bool m_locked = false;
};
