#pragma once

// One export of a document on the worker thread: fills the exporter's fields, then takes
// each requested page through it, giving it the lines and pictures it asks for, and lets a
// page that nothing holds go again: an export of 100,000 pages otherwise left an empty scene
// of some 10 KB with every page.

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
        // Whether the page stays loaded after the export: a view shows it, or it has edits
        // not yet stored.
        virtual bool isPageHeld(const QString &pageId) const = 0;
        // The document lets the page's object go; a later use makes it anew.
        virtual void release(const QString &pageId) = 0;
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
