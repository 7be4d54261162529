#pragma once

// How a kind of document opens: which renderer shows it and what the kind makes first for
// that renderer (a book printed into a PDF on the device). A kind whose text is laid out
// keeps its layouts behind TextLayoutKind (worker/textlayoutkind.h), whose calls come from
// the thread that owns the worker. A document worker makes one for its file type through
// documentKindRegistry, else one of its own (a PDF, a notebook), and asks it on its own
// thread.

#include "worker/documentrenderer.h"

#include "entry/documentio.h"
#include "entry/documentworker.h"

#include "entryfile/entry-files.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class TextLayoutKind;

class DocumentKind
{
public:
    using LoadType = IDocumentWorker::DocumentLoadType;

    // What a kind asks of the worker whose document it opens.
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual const entry::Files &files() const = 0;
        virtual bool runningOnDevice() const = 0;
        // A renderer of the registered type, set up for the document; null when the type has
        // none.
        virtual std::unique_ptr<DocumentRenderer> createRenderer(const QString &type) = 0;
        // The load failed: the document is told why, and a load that skips what failed
        // before skips it.
        virtual void loadFailed(DocumentIO::LoadErrorType error) = 0;
        // The document's pages changed under their views.
        virtual void contentsUpdated() = 0;
        // How far a layout got; -1 when it stopped.
        virtual void layoutProgress(double progress) = 0;
    };

    virtual ~DocumentKind() = default;

    // The renderer to show the document, for the worker to initialize; null when the document
    // does not open (the kind has told the host why, where there is a why to tell).
    virtual std::unique_ptr<DocumentRenderer> open(Host &host, LoadType type) = 0;
    // Whether the renderer that open() gave initialized.
    virtual void opened(bool initialized) { (void)initialized; }
    // What the kind read of the document beside its renderer.
    virtual void addMetadata(QVariantMap &metadata) const { (void)metadata; }
    // The file whose picture the first page's thumbnail is (a book's cover); empty when the
    // first page is drawn like the others.
    virtual QString coverSource(const Host &host) const
    {
        (void)host;
        return {};
    }
    // Whether a new page drawn over the source's reaches past it from the start, for notes
    // beside the printed content (a PDF).
    virtual bool widensPages() const { return false; }
    // Why a renderer that open() gave did not initialize.
    virtual DocumentIO::LoadErrorType loadError(const Host &host) const
    {
        (void)host;
        return DocumentIO::LoadErrorType::Unspecified;
    }

    // The kind's text layouts when the program lays its text out into pages (a book), else
    // null.
    virtual TextLayoutKind *textLayout() { return nullptr; }
};
