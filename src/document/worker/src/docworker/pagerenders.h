#pragma once

// The pictures of a page on the worker's thread: the page's scene over the page of the
// document's file beneath it, for a tile or an export, and the page's thumbnail, drawn so and
// stored among the entry's thumbnails (or, for the first page of a kind with a cover picture
// of its own, that picture). It keeps nothing: what it draws with and where it reports are
// its host's.

#include "worker/documentworker-types.h"
#include "worker/documentworkersettings.h"

#include "entryfile/entry-files.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

class DocumentRenderer;
class Interrupter;
class Page;

class PageRenders
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual const entry::Files &files() const = 0;
        virtual const DocumentWorkerSettings &settings() const = 0;
        // The renderer of the document's file; null while there is none.
        virtual DocumentRenderer *renderer() = 0;
        virtual bool hasBackingDocument() const = 0;
        // The page of the document's file beneath the page at index; -1 for none.
        virtual int documentPageIndex(int index) = 0;
        virtual QString templateAt(int index) const = 0;
        virtual bool isPageLandscape(int index) = 0;
        // The document lock's hook (true takes it, false gives it back); empty without one.
        virtual const std::function<bool(bool)> &documentLockHook() const = 0;
        // The interrupter of the running job, which a render of its scene heeds.
        virtual std::shared_ptr<Interrupter> jobInterrupter() const = 0;
        // Whether a render of the document's file was interrupted since it was made ready.
        virtual bool renderInterrupted() const = 0;
        // The file whose picture the first page's thumbnail is (coverExtractor stores it);
        // empty for none.
        virtual QString coverSource() = 0;
        virtual void thumbnailUpdated(int index) = 0;
    };

    explicit PageRenders(Host &host) : m_host(host) { }

    // documentLocked: the caller holds the document lock already. Null for a page that is not
    // ready.
    QImage render(Page &page, int index, const DocumentWorkerTileRequest &request,
                  bool documentLocked);
    void storeThumbnail(Page &page, int index, const QString &pageId);

private:
    QImage drawThumbnail(Page &page, int index, bool landscape, bool drawScene);

    Host &m_host;
};
