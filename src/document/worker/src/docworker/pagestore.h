#pragma once

// A document's pages and their files on the worker thread: the first load of a page, its
// stores, the reload after the page changed on disk, the merge of a conflict copy, and the
// page status the views show. The caller holds the page lock; the store takes the document
// lock where a file is read or written.

#include "worker/documentworkersettings.h"
#include "worker/page/page.h"
#include "worker/page/pageio.h"

#include "entryfile/entry-files.h"

#include <QSet>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <functional>
#include <mutex>
#include <optional>

class Scene;

class PageStore
{
public:
    // What the store reads of its document and whom it tells.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual const entry::Files &files() const = 0;
        virtual const DocumentWorkerSettings &settings() const = 0;
        virtual QUuid author() const = 0;
        // Empty when the document has no lock to take.
        virtual const std::function<bool(bool lock)> &documentLockHook() const = 0;
        // Whether the page had changed on disk since the document last read it; clears that.
        virtual bool clearPageDirty(const QString &pageId) = 0;
        // The size of the backing document's page that the page shows, when it shows one.
        virtual std::optional<QSizeF> backingPageSize(int index) = 0;
        virtual bool landscape() const = 0;
        virtual bool isPageCached(const QString &pageId) const = 0;
        // A loaded page's scene gets the document's set-up and becomes Ready.
        virtual void initPage(Page &page, int index, const QString &pageId, bool freshAuthor) = 0;
        virtual PageIO::StorePageResult storePage(const PageHandle &handle) = 0;
        // The page's changes wait for a later store.
        virtual void deferStore(const QString &pageId) = 0;

        virtual void statusChanged(const QString &pageId, const Page::Status &status) = 0;
        virtual void linesReady(int index) = 0;
        virtual void linesStored(int index, const QString &pageId, qint64 size) = 0;
        virtual void errorOccurred() = 0;
        // Whether some page's changes are only in memory, when that changes.
        virtual void unsavedChangesChanged(bool unsaved) = 0;
    };

    explicit PageStore(Host &host) : m_host(host) { }

    // The page's lines from its files unless it is Ready; takes the document lock.
    bool load(Page &page, int index, const QString &pageId);
    // The same, under a document lock the caller holds.
    bool loadUnprotected(Page &page, int index, const QString &pageId);
    // A Ready page to its file; a store that cannot be made now waits for a later one.
    bool store(Page &page, int index, const QString &pageId);
    // A Ready page read again when its file changed under it.
    bool update(Page &page, int index, const QString &pageId);
    // A Ready page merged with its conflict copy, stored, and the copy removed.
    bool resolveConflict(Page &page, int index, const QString &pageId);
    void setStatus(Page &page, int index, const QString &pageId, const Page::Status &status);
    // Whether the page's last store failed, its changes only in memory.
    bool isUnsaved(const QString &pageId) const;

private:
    struct StoreRequest
    {
        Page *page = nullptr;
        int index = -1;
        QString pageId;
        bool fullResourceCheck = false;
    };

    void migrate(Page &page, int index, const QString &pageId, int version);
    bool storeUnprotected(const StoreRequest &request);
    void setUnsaved(const QString &pageId, bool unsaved);
    bool clearDirtyAndUpdateIfNeeded(Page &page, int index, const QString &pageId);
    void refreshSceneBounds(Scene &scene);
    // False, with the page Locked, when the lock was not given.
    bool lockedForLoading(bool acquired, Page &page, int index, const QString &pageId);

    Host &m_host;
    mutable std::mutex m_unsavedMutex;
    // Pages whose last store failed: their changes are only in memory.
    QSet<QString> m_unsavedPages;
};
