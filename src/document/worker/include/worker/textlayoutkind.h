#pragma once

// What a kind of document adds whose text the program lays out into pages (a book): the text
// layouts it keeps between loads, what a new layout asks of the pages, and setting aside what
// the old layout made while the document is laid out anew; and what its renderer reads and
// reports of the layout through the worker. The worker reaches them only through a kind that
// has them (DocumentKind::textLayout) and a renderer host that is one (TextLayoutHost).

#include "worker/documentkind.h"

#include "entry/epublayout.h"

class TextLayoutKind
{
public:
    // What a new text layout asks of the pages.
    enum class LayoutChange {
        // Nothing: the document has the layout already, or has no text to lay out.
        None,
        // They go back to the layout their printed PDF was made with.
        Printed,
        // They are laid out anew.
        New,
    };

    virtual ~TextLayoutKind() = default;

    // The text layout to lay out with and the one the printed PDF was made with, before the
    // worker starts.
    virtual void setLayouts(const entry::file::EpubLayout &current,
                            const entry::file::EpubLayout &printed)
        = 0;
    virtual entry::file::EpubLayout layout() const = 0;
    // printsPdf: the document's pages show a PDF printed with the layout committed last.
    virtual LayoutChange changeLayout(const entry::file::EpubLayout &layout, bool printsPdf) = 0;
    // The layout a print was made with.
    virtual void commitLayout(const entry::file::EpubLayout &layout) = 0;
    // Before the document opens with a new layout: what the old one made is set aside, and
    // false when it could not be.
    virtual bool beginRelayout(const DocumentKind::Host &host) = 0;
    // After it: what was set aside goes back when the new layout did not open, else goes.
    virtual void endRelayout(const DocumentKind::Host &host, bool laidOut) = 0;
};

// What a renderer that lays text out reads of the layout and where it reports, beside its
// DocumentRendererHost (the worker's host is both; a renderer asks its host whether it is).
class TextLayoutHost
{
public:
    virtual ~TextLayoutHost() = default;
    // The text layout to lay out with.
    virtual entry::file::EpubLayout textLayout() const = 0;
    // The layout a print into a PDF was made with.
    virtual void commitTextLayout(const entry::file::EpubLayout &layout) = 0;
    // How far a layout got, from 0 to 1.
    virtual void textLayoutProgress(double progress) = 0;
};
