#pragma once

// The worker's edits of its page map: pages added, copied (from this document or another),
// moved, deleted and brought back by an undo of their deletion. Each edit is made on the
// map under its host's lock, the page files follow under the document lock, and the new map
// and what changed are told through the host. It keeps the deleted pages' files aside for
// as long as it lives, so that an undo brings a page back as it was.

#include "worker/documentworker-types.h"
#include "worker/documentworkersettings.h"
#include "worker/page/pageio.h"

#include "entryfile/entry-files.h"
#include "entryfile/pagemap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Page;
class QTemporaryDir;

class PageOperations
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual const entry::Files &files() const = 0;
        virtual const DocumentWorkerSettings &settings() const = 0;
        // Runs edit on the page map with the map's lock held; edit takes no other lock.
        virtual void withPageMap(const std::function<void(PageMap &)> &edit) = 0;
        // The page at index, made when it is not loaded; null past the end.
        virtual std::shared_ptr<Page> pageAt(int index) = 0;
        virtual QString pageIdAt(int index) const = 0;
        // The caller holds the page's lock.
        virtual bool loadLines(Page &page, int index, const QString &pageId) = 0;
        virtual void initPage(Page &page, int index, const QString &pageId, bool freshAuthor) = 0;
        // The document lock's hook (true takes it, false gives it back); empty without one.
        virtual const std::function<bool(bool)> &documentLockHook() const = 0;
        virtual PageIO::StorePageResult storePage(const PageHandle &handle) = 0;
        // The page's store waits for its edits to pause.
        virtual void deferStore(const QString &pageId) = 0;
        virtual void pageModified(const QString &pageId) = 0;
        virtual quint64 runningJobId() const = 0;

        virtual void pageMapChanged(const PageMap &map) = 0;
        virtual void pageAdded(quint64 jobId, int index) = 0;
        virtual void pagesCopied(quint64 jobId, const QList<int> &newPages,
                                 const QStringList &sourceIds)
            = 0;
        virtual void pagesMoved(quint64 jobId, const QList<int> &from, const QList<int> &to) = 0;
        virtual void pagesRemoved(quint64 jobId, const QList<int> &pages,
                                  const QStringList &pageIds)
            = 0;
        virtual void pagesRestored(quint64 jobId, const QList<int> &pages,
                                   const QStringList &pageIds)
            = 0;
        virtual void pagesChanged() = 0;
    };

    explicit PageOperations(Host &host);
    ~PageOperations();
    PageOperations(const PageOperations &) = delete;
    PageOperations &operator=(const PageOperations &) = delete;

    // A requested index out of range adds at the end.
    void add(int requested, const DocumentWorkerPageSettings &settings);
    void copy(const QList<int> &requested, int destination);
    void copyExternal(const DocumentWorkerExternalCopy &request);
    // A document left without pages gets a blank one.
    void remove(const QList<int> &requested);
    void move(const QList<int> &requested, int destination);
    void restore(const DocumentWorkerPageRestore &restore);

private:
    // Where the files of deleted pages wait for an undo of the deletion; empty when that
    // place could not be made.
    entry::Files heldPageFiles();
    PageMap mapCopy();

    Host &m_host;
    std::unique_ptr<QTemporaryDir> m_heldPages;
};
