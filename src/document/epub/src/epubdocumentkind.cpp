/*
 * Opens an EPUB through a PDF printed from it on the device, and through the epub renderer itself
 * elsewhere. open() reuses a PDF that exists, or prints one to a temporary file and moves it into
 * place, then hands out a renderer for it. A relayout brackets that: beginRelayout() renames the
 * PDF aside so that open() finds none and prints again, and endRelayout() drops or restores the
 * old one. The current and the committed layout are kept apart under one mutex, and changeLayout()
 * tells from them whether the printed PDF still fits.
 */
#include "epub/epubdocumentkind.h"

#include "epub-log.h"

#include "filesystem/file-system.h"
#include "shared/log.h"

namespace {

QString backupOf(const QString &pdf)
{
    return pdf + QStringLiteral(".backup");
}

} // namespace

QString EpubDocumentKind::pdfPath(const Host &host)
{
    return host.files().externalDocumentPath(QStringLiteral("pdf"));
}

std::unique_ptr<DocumentRenderer> EpubDocumentKind::open(Host &host, LoadType type)
{
    FileSystem &fs = FileSystem::instance();
    const QString pdf = pdfPath(host);
    const QString backup = backupOf(pdf);
    // This path has two uses: an empty file marks a load in progress, and the printer then writes
    // the PDF to the same name.
    m_temporary = pdf + QStringLiteral(".temp");
    // beginRelayout() renames the PDF away, so both exist only once a new one stands in its place.
    // A backup alone is left, as endRelayout() may still need to restore it.
    if (fs.exists(backup) && fs.exists(pdf)) {
        LOG_WARNING(lcDocumentEpub, "Found stale EPUB PDF backup, removing it: {}", backup);
        if (!fs.remove(backup))
            LOG_WARNING(lcDocumentEpub, "Failed to remove stale EPUB PDF backup");
    }
    // A marker still here means that an earlier load did not get as far as removing it. The
    // refusal leaves it in place, so the next load of this type is refused too.
    if (type == LoadType::NotIfPreviouslyFailed && fs.exists(m_temporary)) {
        host.loadFailed(DocumentIO::LoadErrorType::PotentiallyUnstable);
        return nullptr;
    }
    (void)fs.writeFile(m_temporary, {});
    std::unique_ptr<DocumentRenderer> renderer;
    if (fs.exists(pdf)) {
        LOG_DEBUG(lcDocumentEpub, "{} exists, no need to worry...", pdf);
    } else if (!host.runningOnDevice()) {
        renderer = host.createRenderer(QStringLiteral("epub"));
    } else {
        LOG_DEBUG(lcDocumentEpub, "No .pdf exists for {}, creating...",
                  host.files().id().toString());
        std::unique_ptr<DocumentRenderer> printer = host.createRenderer(QStringLiteral("epub"));
        // An abort ends the progress and removes the marker like a failure, but is not reported as
        // a load error.
        const auto fail = [&](bool aborted) -> std::unique_ptr<DocumentRenderer> {
            (void)fs.remove(m_temporary);
            host.layoutProgress(-1);
            if (!aborted)
                host.loadFailed(DocumentIO::LoadErrorType::Unspecified);
            return nullptr;
        };
        if (!printer) {
            LOG_WARNING(lcDocumentEpub, "Failed to create epubRenderer");
            return fail(false);
        }
        printer->setPdfPath(m_temporary);
        const bool printed = printer->initialize();
        // Asked even when initialize() succeeds: an interrupted print must not be moved into place
        // as the book's PDF.
        const bool aborted = printer->activeInterrupter->isInterrupted();
        if (!printed || aborted)
            return fail(aborted);
        // The book's pages are laid out from this file from now on; one that a power loss
        // emptied under its final name would pass for a finished layout.
        const pefs::ReplaceResult placed = fs.durableMoveIn(m_temporary, pdf, {});
        if (placed != pefs::ReplaceResult::Replaced
            && placed != pefs::ReplaceResult::FolderFlushFailed)
            return fail(false);
        m_printedMetadata = printer->metadata();
        LOG_DEBUG(lcDocumentEpub, "Found metadata for Epub: {} keys", m_printedMetadata.size());
        host.contentsUpdated();
        host.layoutProgress(-1);
    }
    // Still null on the device both when the PDF was there already and when it has just been
    // printed.
    if (!renderer) {
        LOG_DEBUG(lcDocumentEpub, "Creating PDF renderer for EPUB document");
        renderer = host.createRenderer(QStringLiteral("pdf"));
    }
    return renderer;
}

// Needs the path that open() set. The marker goes whatever the argument is.
void EpubDocumentKind::opened(bool)
{
    (void)FileSystem::instance().remove(m_temporary);
}

// Printed values replace those already in the map under the same key; without a print by this
// object there are none to add.
void EpubDocumentKind::addMetadata(QVariantMap &metadata) const
{
    for (auto it = m_printedMetadata.cbegin(); it != m_printedMetadata.cend(); ++it)
        metadata.insert(it.key(), it.value());
}

void EpubDocumentKind::setLayouts(const entry::file::EpubLayout &current,
                                  const entry::file::EpubLayout &printed)
{
    std::lock_guard lock(m_layoutMutex);
    m_currentLayout = current;
    m_committedLayout = printed;
}

entry::file::EpubLayout EpubDocumentKind::layout() const
{
    std::lock_guard lock(m_layoutMutex);
    return m_currentLayout;
}

// The new layout becomes the current one even when the result is Printed, so asking for it again
// gives None. With committed margins of 50 and all else equal, a request without margins is
// compared as if it had 50 and gives Printed, but is stored without them.
TextLayoutKind::LayoutChange EpubDocumentKind::changeLayout(const entry::file::EpubLayout &layout,
                                                            bool printsPdf)
{
    std::lock_guard lock(m_layoutMutex);
    if (layout == m_currentLayout)
        return LayoutChange::None;
    // Only a printed PDF keeps the committed layout: the desktop shows the book from the
    // renderer's own layout, which the layout before this one has replaced.
    entry::file::EpubLayout comparison = layout;
    if (!comparison.margins)
        comparison.margins = m_committedLayout.margins;
    const bool sameAsCommitted = printsPdf && comparison == m_committedLayout;
    m_currentLayout = layout;
    return sameAsCommitted ? LayoutChange::Printed : LayoutChange::New;
}

void EpubDocumentKind::commitLayout(const entry::file::EpubLayout &layout)
{
    std::lock_guard lock(m_layoutMutex);
    m_committedLayout = layout;
}

// False means that the old PDF could not be renamed, and open() would reuse it instead of
// printing. A book with no PDF yet has nothing to move and succeeds.
bool EpubDocumentKind::beginRelayout(const Host &host)
{
    FileSystem &fs = FileSystem::instance();
    const QString pdf = pdfPath(host);
    if (fs.exists(pdf) && !fs.rename(pdf, backupOf(pdf))) {
        LOG_WARNING(lcDocumentEpub, "Failed to move existing EPUB PDF aside");
        return false;
    }
    return true;
}

void EpubDocumentKind::endRelayout(const Host &host, bool laidOut)
{
    FileSystem &fs = FileSystem::instance();
    const QString pdf = pdfPath(host);
    const QString backup = backupOf(pdf);
    if (!laidOut) {
        if (fs.exists(backup) && !fs.rename(backup, pdf))
            LOG_WARNING(lcDocumentEpub, "Failed to restore previous EPUB PDF after abort/failure");
    } else if (fs.exists(backup) && !fs.remove(backup)) {
        LOG_WARNING(lcDocumentEpub, "Failed to remove old EPUB PDF backup after successful render");
    }
}

QString EpubDocumentKind::coverSource(const Host &host) const
{
    return host.files().externalDocumentPath(QStringLiteral("epub"));
}
