#pragma once

// One export of a document on the worker thread: fills the exporter's fields, then takes
// each requested page through it, giving it the lines and pictures it asks for, and leaves
// a page that no view keeps without its scene again.

#include "worker/documentworker-types.h"
#include "worker/documentworkerexportsettings.h"

#include "entryfile/entry-files.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DocumentExporter;
class DocumentRenderer;
class Page;

class ExportRun
{
public:
    // The document's pages as the run reads them; the run locks each page it takes.
    class Pages
    {
    public:
        virtual ~Pages() = default;
        virtual int pageCount() const = 0;
        virtual QString pageIdAt(int index) const = 0;
        virtual std::shared_ptr<Page> pageAt(int index) = 0;
        virtual bool isPageCached(const QString &pageId) const = 0;
        // Under the document lock the run is given.
        virtual bool loadLines(Page &page, int index, const QString &pageId) = 0;
        virtual QImage render(Page &page, int index, const DocumentWorkerTileRequest &request) = 0;
        // The page of the backing document the page shows, or -1.
        virtual int backingPageIndex(int index) = 0;
    };

    struct Document
    {
        entry::Files files;
        // Of the request, or else the document's.
        QString name;
        QString fileType;
        QString password;
        bool landscape = false;
        // For a document with a backing file: its page of each page.
        std::optional<QList<int>> backingPageMap;
        // Not owned; may be null.
        DocumentRenderer *renderer = nullptr;
    };

    struct Hooks
    {
        // Asked before each page: a true answer stops the run.
        std::function<bool()> stopped;
        // Asked before a page that needs lines or pictures; empty means enough.
        std::function<bool()> hasEnoughMemory;
        std::function<void()> started;
        std::function<void(double)> progress;
    };

    ExportRun(Pages &pages, Hooks hooks) : m_pages(pages), m_hooks(std::move(hooks)) { }

    // False when the run stopped (stopped, or memory ran low), the exporter told to cancel;
    // true when the exporter ended, its exportedPaths and nothingToExport to be read.
    bool run(DocumentExporter &exporter, const DocumentWorkerExportSettings &settings,
             const Document &document);

private:
    Pages &m_pages;
    const Hooks m_hooks;
};
