#pragma once

// The process's one access point to the PDF engine: it caches
// one opened document and one loaded page of it for each thread that asks, so that
// successive operations on the same page (render, glyphs, links, search) do not reopen the
// file, and so that document workers, each on a thread of its own, keep their documents
// while they render pages of them at the same time. The engine behind it is MuPDF; its
// headers are seen only by the sources of this folder and of src/mupdf.
//
// What is shared and what guards it:
// - Each thread calls the engine through its own context, which shares nothing with the
//   others' but the allocator's total; a thread that drops another's document or page does
//   so in the context it was opened in, which it holds meanwhile.
// - A document handle, and the pages loaded from it, are used by one thread at a time. A
//   cached one belongs to its thread's cache slot: the slot's use mutex is held while it is
//   loaded, used through withDocument or withPage, or dropped.
// - The wrapper's mutex guards the list of slots. A thread touches another thread's slot
//   only under both (clearCachedDocument, a thread's end); a thread touches its own slot
//   under either, so each of those two excludes the others' access.
// - A document an exporter opens itself is its own, used by its thread only, and needs no
//   lock of the wrapper.
//
// Neither mutex is recursive: code holding one never calls back into the wrapper, and the
// signals below are emitted while one is held.

#include "pdfbase/pdfium-handles.h"
#include "pdfiumwrapper/pdfiumdocument.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

class PdfiumWrapper : public QObject
{
    Q_OBJECT

public:
    enum class WithDocumentResult {
        Ok = 0,
        // Opening the file for reading failed.
        NotExistFailure = 1,
        // A wrong or missing password.
        PasswordFailure = 2,
        UnknownFailure = 3,
        // More pages, or pages nested deeper, than a document may cost to read.
        TooComplexFailure = 4,
    };
    Q_ENUM(WithDocumentResult)

    enum class WithPageResult {
        Ok = 0,
        // No document to take the page from.
        DocumentLoadFailure = 1,
        PageLoadFailure = 2,
    };
    Q_ENUM(WithPageResult)

    // Made on the first call, by one thread only; lives until the process exits.
    static PdfiumWrapper &instance();

    PdfiumWrapper(const PdfiumWrapper &) = delete;
    PdfiumWrapper &operator=(const PdfiumWrapper &) = delete;
    ~PdfiumWrapper() override;

    // The wrapper's mutex, which the "_locked" operations need held; they work on the
    // calling thread's cache.
    [[nodiscard]] std::unique_lock<std::mutex> lock();

    WithDocumentResult cacheDocument_locked(const QString &path, const QString &password);
    // Only while a document is cached.
    WithPageResult cachePage_locked(int pageNumber);
    // Only when path is the cached one.
    // Only on the calling thread's cache.
    void clearCachedDocument_locked(const QString &path);
    void clearCachedPage_locked();
    // On every thread's cache: a renderer is not always destroyed on the thread that used it.
    void clearCachedDocument(const QString &path);

    // The calling thread's; null when nothing is cached.
    PdfInternal::DocumentHandle cachedDocument_locked();
    PdfInternal::PageHandle cachedPage_locked();

    // Calls the callable with the document handle of the calling thread's cache, null when
    // caching failed, while no other thread can use or drop it. Returns what the callable
    // returns, or the caching result when it returns nothing.
    template<typename Callable>
    auto withDocument(const QString &path, const QString &password, Callable &&callable)
    {
        CacheSlot &slot = ownSlot();
        const std::lock_guard use(slot.use);
        const WithDocumentResult result = cacheDocument(slot, path, password);
        if constexpr (std::is_void_v<std::invoke_result_t<Callable, PdfInternal::DocumentHandle>>) {
            callable(slot.documentHandle());
            return result;
        } else {
            return callable(slot.documentHandle());
        }
    }

    // As withDocument, with the page handle too, null when loading it failed. Without a
    // value from the callable: DocumentLoadFailure when no document, else the page result.
    template<typename Callable>
    auto withPage(const QString &path, const QString &password, int pageNumber, Callable &&callable)
    {
        CacheSlot &slot = ownSlot();
        const std::lock_guard use(slot.use);
        WithPageResult result = WithPageResult::DocumentLoadFailure;
        if (cacheDocument(slot, path, password) == WithDocumentResult::Ok)
            result = cachePage(slot, pageNumber);
        using Answer
            = std::invoke_result_t<Callable, PdfInternal::DocumentHandle, PdfInternal::PageHandle>;
        if constexpr (std::is_void_v<Answer>) {
            callable(slot.documentHandle(), slot.page);
            return result;
        } else {
            return callable(slot.documentHandle(), slot.page);
        }
    }

Q_SIGNALS:
    // After a document became the cached one, and after the cache was cleared (empty path,
    // null document).
    void cachedDocumentChanged(QString path, void *document);
    // After a page became the cached one, and after it was evicted (-1, null page).
    void cachedPageChanged(QString path, void *document, int pageNumber, void *page);

private:
    // One thread's cache: empty, a document, or a document and one page of it.
    struct CacheSlot
    {
        PdfInternal::DocumentHandle documentHandle() const
        {
            return document ? document->document : nullptr;
        }

        std::mutex use;
        QString path;
        std::unique_ptr<PdfiumDocument> document;
        // Whether the cached document asked for a password, and the one that opened it: the
        // cache answers for the same path only with that password.
        bool needsPassword = false;
        QString password;
        std::optional<int> pageNumber;
        PdfInternal::PageHandle page = nullptr;
    };
    friend struct PdfiumThreadSlotRelease;

    PdfiumWrapper();

    // The calling thread's slot, made on its first use. ownSlot_locked with the wrapper's
    // mutex held, ownSlot without it.
    CacheSlot &ownSlot();
    CacheSlot &ownSlot_locked();
    // The calling thread's slot or null, readable also while its thread ends.
    static CacheSlot *&threadSlot();
    // At the end of the slot's thread: drops what it caches and forgets it.
    void releaseSlot(CacheSlot *slot);

    // The slot's use mutex, or the wrapper's mutex when it is the caller's own, held.
    WithDocumentResult cacheDocument(CacheSlot &slot, const QString &path, const QString &password);
    WithPageResult cachePage(CacheSlot &slot, int pageNumber);
    void clearCachedDocument(CacheSlot &slot, const QString &path);
    void clearCachedPage(CacheSlot &slot);

    std::mutex m_mutex;
    std::vector<std::unique_ptr<CacheSlot>> m_slots;
};
