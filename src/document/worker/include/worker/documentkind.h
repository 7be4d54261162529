#pragma once

// How a kind of document opens: which renderer shows it and what the kind makes first for
// that renderer (a book printed into a PDF on the device), and what the kind keeps between
// the loads of its document (a book's text layouts). A document worker makes one for its
// file type through documentKindRegistry, else one of its own (a PDF, a notebook), and asks
// it on its own thread; the layout calls come from the thread that owns the worker.

#include "worker/documentrenderer.h"

#include "entry/documentio.h"
#include "entry/documentworker.h"
#include "entry/epublayout.h"

#include "entryfile/entry-files.h"

#include <QString>
#include <QVariantMap>

#include <memory>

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

    // What a new text layout asks of the pages.
    enum class LayoutChange {
        // Nothing: the document has the layout already, or has no text to lay out.
        None,
        // They go back to the layout their printed PDF was made with.
        Printed,
        // They are laid out anew.
        New,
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
    // Whether the text is laid out anew when its layout changes (a book).
    virtual bool laysOutText() const { return false; }
    // Whether a new page drawn over the source's reaches past it from the start, for notes
    // beside the printed content (a PDF).
    virtual bool widensPages() const { return false; }
    // Why a renderer that open() gave did not initialize.
    virtual DocumentIO::LoadErrorType loadError(const Host &host) const
    {
        (void)host;
        return DocumentIO::LoadErrorType::Unspecified;
    }

    // The text layout to lay out with and the one the printed PDF was made with, before the
    // worker starts.
    virtual void setLayouts(const entry::file::EpubLayout &current,
                            const entry::file::EpubLayout &printed)
    {
        (void)current;
        (void)printed;
    }
    virtual entry::file::EpubLayout layout() const { return {}; }
    // printsPdf: the document's pages show a PDF printed with the layout committed last.
    virtual LayoutChange changeLayout(const entry::file::EpubLayout &layout, bool printsPdf)
    {
        (void)layout;
        (void)printsPdf;
        return LayoutChange::None;
    }
    // The layout a print was made with.
    virtual void commitLayout(const entry::file::EpubLayout &layout) { (void)layout; }
    // Before the document opens with a new layout: what the old one made is set aside, and
    // false when it could not be.
    virtual bool beginRelayout(const Host &host)
    {
        (void)host;
        return true;
    }
    // After it: what was set aside goes back when the new layout did not open, else goes.
    virtual void endRelayout(const Host &host, bool laidOut)
    {
        (void)host;
        (void)laidOut;
    }
};
