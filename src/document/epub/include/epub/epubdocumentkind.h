#pragma once

// An EPUB book as a document. On the device the book is printed once into a PDF beside it,
// which the renderer registered for "pdf" shows; a print that ended the program leaves its
// temporary file, and a load that skips what failed before does not try it again. Elsewhere
// the renderer registered for "epub" shows the book from its laid-out fragments. The kind
// keeps the book's text layouts: the one to lay the book out with, and the one its PDF was
// printed with, under a mutex of their own.

#include "worker/documentkind.h"
#include "worker/textlayoutkind.h"

#include <QString>
#include <QVariantMap>

#include <mutex>

class EpubDocumentKind : public DocumentKind, public TextLayoutKind
{
public:
    std::unique_ptr<DocumentRenderer> open(Host &host, LoadType type) override;
    void opened(bool initialized) override;
    void addMetadata(QVariantMap &metadata) const override;

    void setLayouts(const entry::file::EpubLayout &current,
                    const entry::file::EpubLayout &printed) override;
    entry::file::EpubLayout layout() const override;
    LayoutChange changeLayout(const entry::file::EpubLayout &layout, bool printsPdf) override;
    void commitLayout(const entry::file::EpubLayout &layout) override;
    // The PDF of the layout before is kept as its backup until the new one opened.
    bool beginRelayout(const Host &host) override;
    void endRelayout(const Host &host, bool laidOut) override;
    // The book's own cover picture.
    QString coverSource(const Host &host) const override;
    TextLayoutKind *textLayout() override { return this; }

private:
    // The PDF printed last, or to be printed.
    static QString pdfPath(const Host &host);

    // The file that stands for a print under way, from open() until the renderer initialized.
    QString m_temporary;
    // What the print read of the book, which the PDF it made does not hold.
    QVariantMap m_printedMetadata;

    mutable std::mutex m_layoutMutex;
    entry::file::EpubLayout m_currentLayout;
    entry::file::EpubLayout m_committedLayout;
};
