/*
 * Keeps at most one open document and one of its pages cached for the whole process, behind a
 * single mutex. Callers take lock(), call cacheDocument_locked and then cachePage_locked, and keep
 * the lock for as long as they use the handles. Methods ending in _locked expect the mutex to be
 * held and do not take it themselves. Each change of the cache is announced by a signal, sent
 * while the lock is still held.
 */
#include "pdfiumwrapper/pdfiumwrapper.h"

#include "pdfiumwrapper/mupdf-engine.h"
#include "worker-log.h"

#include "shared/log.h"

namespace {

// Guards the wrapper pointer in instance(), so that two first callers cannot both see it as null.
std::mutex s_creationMutex;

const void *printable(const void *pointer)
{
    return pointer;
}

} // namespace

PdfiumWrapper &PdfiumWrapper::instance()
{
    static PdfiumWrapper *wrapper = nullptr;
    std::lock_guard creation(s_creationMutex);
    if (!wrapper) {
        // Destroyed with the other static objects at exit.
        static PdfiumWrapper theWrapper;
        wrapper = &theWrapper;
    }
    return *wrapper;
}

PdfiumWrapper::PdfiumWrapper()
{
    const auto held = lock();
    // Makes the engine's context now rather than inside the first document's load.
    pdfengine::context();
}

PdfiumWrapper::~PdfiumWrapper()
{
    const auto held = lock();
    if (!m_cachedPath.isEmpty())
        clearCachedDocument_locked(m_cachedPath);
    m_cachedDocument.reset();
}

// The mutex stays held for as long as the caller keeps the returned object. It is not recursive: a
// thread that holds it must call clearCachedDocument_locked, as clearCachedDocument would
// deadlock.
std::unique_lock<std::mutex> PdfiumWrapper::lock()
{
    return std::unique_lock(m_mutex);
}

PdfInternal::DocumentHandle PdfiumWrapper::cachedDocument_locked() const
{
    return m_cachedDocument ? m_cachedDocument->document : nullptr;
}

PdfiumWrapper::WithDocumentResult PdfiumWrapper::cacheDocument_locked(const QString &path,
                                                                      const QString &password)
{
    // A document that asked for a password answers from the cache only to the password that
    // opened it; with another one it is opened again, so a wrong password fails as it would
    // on a first open.
    if (!m_cachedPath.isEmpty() && path == m_cachedPath
        && (!m_cachedNeedsPassword || password == m_cachedPassword))
        return WithDocumentResult::Ok;

    // The old document goes before the new one is tried, so after any failure below the cache is
    // empty. The same path with another password comes through here too.
    clearCachedDocument_locked(m_cachedPath);
    LOG_DEBUG(lcPdfium, "loading {} into cache", path);
    std::unique_ptr<PdfiumFileDocument> document = PdfiumFileDocument::open(path);
    if (!document) {
        LOG_WARNING(lcPdfium, "path {} does not exist", path);
        return WithDocumentResult::NotExistFailure;
    }
    const QByteArray utf8 = password.toUtf8();
    if (!document->load(utf8.constData())) {
        // Read before the reset below, which destroys the document that holds the error.
        const PdfiumDocument::LoadError error = document->lastError();
        document.reset();
        if (error == PdfiumDocument::LoadError::Password) {
            LOG_WARNING(lcPdfium, "path {} had an incorrect password", path);
            return WithDocumentResult::PasswordFailure;
        }
        LOG_WARNING(lcPdfium, "path {} had an unknown error", path);
        return WithDocumentResult::UnknownFailure;
    }
    m_cachedNeedsPassword = document->neededPassword();
    // A password is kept only for a document that asked for one; otherwise the check at the top
    // ignores it.
    m_cachedPassword = m_cachedNeedsPassword ? password : QString();
    m_cachedDocument = std::move(document);
    m_cachedPath = path;
    // Sent under the lock: a directly connected slot that called lock() would deadlock.
    Q_EMIT cachedDocumentChanged(m_cachedPath, m_cachedDocument->document);
    return WithDocumentResult::Ok;
}

PdfiumWrapper::WithPageResult PdfiumWrapper::cachePage_locked(int pageNumber)
{
    if (m_cachedPageNumber) {
        if (*m_cachedPageNumber == pageNumber)
            return WithPageResult::Ok;
        // The old page is dropped before the new one loads, so a failed load leaves no page
        // cached. Going from page 2 to page 3 sends two signals, first with -1 and then with 3.
        clearCachedPage_locked();
    }
    PdfInternal::DocumentHandle document = cachedDocument_locked();
    pdf_page *page = nullptr;
    if (document) {
        pdfengine::guarded([&page, document, pageNumber](fz_context *ctx) {
            // The engine counts pages itself; an index outside them is an error, as is a page
            // whose object cannot be read.
            if (pageNumber >= 0 && pageNumber < pdf_count_pages(ctx, document))
                page = pdf_load_page(ctx, document, pageNumber);
        });
    }
    // Also taken when no document is cached, because page then stays null.
    if (!page) {
        LOG_WARNING(lcPdfium, "failed to load page {} of {}", pageNumber, m_cachedPath);
        return WithPageResult::PageLoadFailure;
    }
    m_cachedPage = page;
    m_cachedPageNumber = pageNumber;
    LOG_DEBUG(lcPdfium, "caching page {} for {} ({})", pageNumber, m_cachedPath, printable(page));
    Q_EMIT cachedPageChanged(m_cachedPath, document, pageNumber, page);
    return WithPageResult::Ok;
}

void PdfiumWrapper::clearCachedPage_locked()
{
    // The page and its number are set and reset together, so a non-null page means the number
    // below can be read.
    if (!m_cachedPage)
        return;
    LOG_DEBUG(lcPdfium, "evicting page {} for {} ({})", *m_cachedPageNumber, m_cachedPath,
              printable(m_cachedPage));
    pdf_page *page = m_cachedPage;
    pdfengine::guarded([page](fz_context *ctx) { fz_drop_page(ctx, &page->super); });
    m_cachedPage = nullptr;
    m_cachedPageNumber.reset();
    Q_EMIT cachedPageChanged(m_cachedPath, cachedDocument_locked(), -1, nullptr);
}

void PdfiumWrapper::clearCachedDocument_locked(const QString &path)
{
    if (m_cachedPath.isEmpty() || path != m_cachedPath)
        return;
    LOG_DEBUG(lcPdfium, "clearing cache for {}", m_cachedPath);
    // The page goes first, while its document is still open and the path still set; its signal
    // passes on both.
    clearCachedPage_locked();
    // path may be a reference to m_cachedPath itself, as in the calls from cacheDocument_locked
    // and the destructor, so it must not be read after this line.
    m_cachedPath.clear();
    m_cachedDocument.reset();
    m_cachedNeedsPassword = false;
    m_cachedPassword.clear();
    Q_EMIT cachedDocumentChanged(m_cachedPath, nullptr);
}

// Does nothing when path is not the cached document's path.
void PdfiumWrapper::clearCachedDocument(const QString &path)
{
    const auto held = lock();
    clearCachedDocument_locked(path);
}
