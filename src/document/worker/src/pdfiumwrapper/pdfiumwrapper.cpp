#include "pdfiumwrapper/pdfiumwrapper.h"

#include "mupdf/mupdf-engine.h"
#include "worker-log.h"

#include "shared/log.h"

#include <algorithm>
#include <atomic>

namespace {

std::mutex s_creationMutex;

const void *printable(const void *pointer)
{
    return pointer;
}

} // namespace

// Made on a thread's first use of its slot; destroyed when the thread ends, so that a
// thread that is gone keeps no document (and no file) open.
struct PdfiumThreadSlotRelease
{
    ~PdfiumThreadSlotRelease()
    {
        if (PdfiumWrapper::CacheSlot *slot = PdfiumWrapper::threadSlot())
            PdfiumWrapper::instance().releaseSlot(slot);
    }
};

PdfiumWrapper &PdfiumWrapper::instance()
{
    // Every engine operation of every thread comes through here: once made, the wrapper is
    // found without the creation mutex, which would otherwise be one more lock they all take.
    static std::atomic<PdfiumWrapper *> wrapper {nullptr};
    if (PdfiumWrapper *made = wrapper.load(std::memory_order_acquire))
        return *made;
    std::lock_guard creation(s_creationMutex);
    if (!wrapper.load(std::memory_order_relaxed)) {
        // Never destroyed: a thread that ends after the static objects were destroyed at exit
        // (a worker still winding down) gives its slot back to it from its thread-local
        // clean-up. What it holds then goes with the process.
        wrapper.store(new PdfiumWrapper, std::memory_order_release);
    }
    return *wrapper.load(std::memory_order_relaxed);
}

PdfiumWrapper::PdfiumWrapper()
{
    // Makes this thread's engine context now rather than inside its first document's load.
    pdfengine::threadContext();
}

PdfiumWrapper::~PdfiumWrapper()
{
    const auto held = lock();
    for (const std::unique_ptr<CacheSlot> &slot : m_slots) {
        const std::lock_guard use(slot->use);
        if (!slot->path.isEmpty())
            clearCachedDocument(*slot, slot->path);
        slot->document.reset();
    }
}

std::unique_lock<std::mutex> PdfiumWrapper::lock()
{
    return std::unique_lock(m_mutex);
}

PdfiumWrapper::CacheSlot *&PdfiumWrapper::threadSlot()
{
    // A plain pointer: no destructor, so it stays valid while the thread's other
    // thread-local objects are destroyed.
    thread_local CacheSlot *slot = nullptr;
    return slot;
}

PdfiumWrapper::CacheSlot &PdfiumWrapper::ownSlot()
{
    if (CacheSlot *slot = threadSlot())
        return *slot;
    const auto held = lock();
    return ownSlot_locked();
}

PdfiumWrapper::CacheSlot &PdfiumWrapper::ownSlot_locked()
{
    CacheSlot *&slot = threadSlot();
    if (!slot) {
        // The engine context first: thread-local objects end in the reverse order of their
        // making, so the release below runs while this thread's context is still there.
        pdfengine::threadContext();
        m_slots.push_back(std::make_unique<CacheSlot>());
        slot = m_slots.back().get();
        thread_local PdfiumThreadSlotRelease release;
        (void)release;
    }
    return *slot;
}

void PdfiumWrapper::releaseSlot(CacheSlot *slot)
{
    const auto held = lock();
    {
        const std::lock_guard use(slot->use);
        clearCachedDocument(*slot, slot->path);
    }
    threadSlot() = nullptr;
    m_slots.erase(
        std::remove_if(m_slots.begin(), m_slots.end(),
                       [slot](const std::unique_ptr<CacheSlot> &s) { return s.get() == slot; }),
        m_slots.end());
}

PdfInternal::DocumentHandle PdfiumWrapper::cachedDocument_locked()
{
    return ownSlot_locked().documentHandle();
}

PdfInternal::PageHandle PdfiumWrapper::cachedPage_locked()
{
    return ownSlot_locked().page;
}

PdfiumWrapper::WithDocumentResult PdfiumWrapper::cacheDocument_locked(const QString &path,
                                                                      const QString &password)
{
    return cacheDocument(ownSlot_locked(), path, password);
}

PdfiumWrapper::WithPageResult PdfiumWrapper::cachePage_locked(int pageNumber)
{
    return cachePage(ownSlot_locked(), pageNumber);
}

void PdfiumWrapper::clearCachedPage_locked()
{
    clearCachedPage(ownSlot_locked());
}

void PdfiumWrapper::clearCachedDocument_locked(const QString &path)
{
    clearCachedDocument(ownSlot_locked(), path);
}

void PdfiumWrapper::clearCachedDocument(const QString &path)
{
    const auto held = lock();
    // Waits for a thread that is using its document to finish with it.
    for (const std::unique_ptr<CacheSlot> &slot : m_slots) {
        const std::lock_guard use(slot->use);
        clearCachedDocument(*slot, path);
    }
}

PdfiumWrapper::WithDocumentResult PdfiumWrapper::cacheDocument(CacheSlot &slot, const QString &path,
                                                               const QString &password)
{
    // A document that asked for a password answers from the cache only to the password that
    // opened it; with another one it is opened again, so a wrong password fails as it would
    // on a first open.
    if (!slot.path.isEmpty() && path == slot.path
        && (!slot.needsPassword || password == slot.password))
        return WithDocumentResult::Ok;

    clearCachedDocument(slot, slot.path);
    LOG_DEBUG(lcPdfium, "loading {} into cache", path);
    std::unique_ptr<PdfiumFileDocument> document = PdfiumFileDocument::open(path);
    if (!document) {
        LOG_WARNING(lcPdfium, "path {} does not exist", path);
        return WithDocumentResult::NotExistFailure;
    }
    const QByteArray utf8 = password.toUtf8();
    if (!document->load(utf8.constData())) {
        const PdfiumDocument::LoadError error = document->lastError();
        document.reset();
        if (error == PdfiumDocument::LoadError::Password) {
            LOG_WARNING(lcPdfium, "path {} had an incorrect password", path);
            return WithDocumentResult::PasswordFailure;
        }
        if (error == PdfiumDocument::LoadError::TooComplex) {
            LOG_WARNING(lcPdfium, "path {} has a page tree beyond the bounds", path);
            return WithDocumentResult::TooComplexFailure;
        }
        LOG_WARNING(lcPdfium, "path {} had an unknown error", path);
        return WithDocumentResult::UnknownFailure;
    }
    // Its pages are only read: the engine may look them up through an index of its own.
    PdfInternal::indexPageLoads(document->document);
    slot.needsPassword = document->neededPassword();
    slot.password = slot.needsPassword ? password : QString();
    slot.document = std::move(document);
    slot.path = path;
    Q_EMIT cachedDocumentChanged(slot.path, slot.documentHandle());
    return WithDocumentResult::Ok;
}

PdfiumWrapper::WithPageResult PdfiumWrapper::cachePage(CacheSlot &slot, int pageNumber)
{
    if (slot.pageNumber) {
        if (*slot.pageNumber == pageNumber)
            return WithPageResult::Ok;
        clearCachedPage(slot);
    }
    PdfInternal::DocumentHandle document = slot.documentHandle();
    pdf_page *page = nullptr;
    if (document) {
        pdfengine::guarded([&page, document, pageNumber](fz_context *ctx) {
            // The engine counts pages itself; an index outside them is an error, as is a page
            // whose object cannot be read.
            if (pageNumber >= 0 && pageNumber < pdf_count_pages(ctx, document))
                page = PdfInternal::loadPage(ctx, document, pageNumber);
        });
    }
    if (!page) {
        LOG_WARNING(lcPdfium, "failed to load page {} of {}", pageNumber, slot.path);
        return WithPageResult::PageLoadFailure;
    }
    slot.page = page;
    slot.pageNumber = pageNumber;
    LOG_DEBUG(lcPdfium, "caching page {} for {} ({})", pageNumber, slot.path, printable(page));
    Q_EMIT cachedPageChanged(slot.path, document, pageNumber, page);
    return WithPageResult::Ok;
}

void PdfiumWrapper::clearCachedPage(CacheSlot &slot)
{
    if (!slot.page)
        return;
    LOG_DEBUG(lcPdfium, "evicting page {} for {} ({})", *slot.pageNumber, slot.path,
              printable(slot.page));
    // Also from another thread's clear: in the context the page was loaded in.
    pdf_page *page = slot.page;
    pdfengine::guarded(*slot.document->context(),
                       [page](fz_context *ctx) { fz_drop_page(ctx, &page->super); });
    slot.page = nullptr;
    slot.pageNumber.reset();
    Q_EMIT cachedPageChanged(slot.path, slot.documentHandle(), -1, nullptr);
}

void PdfiumWrapper::clearCachedDocument(CacheSlot &slot, const QString &path)
{
    if (slot.path.isEmpty() || path != slot.path)
        return;
    LOG_DEBUG(lcPdfium, "clearing cache for {}", slot.path);
    clearCachedPage(slot);
    slot.path.clear();
    slot.document.reset();
    slot.needsPassword = false;
    slot.password.clear();
    Q_EMIT cachedDocumentChanged(slot.path, nullptr);
}
