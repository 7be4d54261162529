#pragma once

// The process's one access point to the PDF engine, which is not safe to use from several
// threads at once: it makes the engine's context, owns the one mutex under which every
// engine call of the process is made, and caches one opened document and one loaded page of
// it, so that successive operations on the same page (render, glyphs, links, search) do not
// reopen the file. The engine behind it is MuPDF; its headers are seen only by the sources
// of this folder.
//
// The mutex is not recursive: code holding it never calls back into the wrapper, and the
// signals below are emitted while it is held.

#include "pdfiumwrapper/pdfium-handles.h"
#include "pdfiumwrapper/pdfiumdocument.h"

#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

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

    // Held by every caller that uses an engine handle, its own or a cached one, for the
    // whole operation.
    [[nodiscard]] std::unique_lock<std::mutex> lock();

    // The "_locked" operations need the mutex held.
    WithDocumentResult cacheDocument_locked(const QString &path, const QString &password);
    // Only while a document is cached.
    WithPageResult cachePage_locked(int pageNumber);
    // Only when path is the cached one.
    void clearCachedDocument_locked(const QString &path);
    void clearCachedPage_locked();
    void clearCachedDocument(const QString &path);

    // Null when nothing is cached.
    PdfInternal::DocumentHandle cachedDocument_locked() const;
    PdfInternal::PageHandle cachedPage_locked() const { return m_cachedPage; }

    // Call under the mutex with the document handle, null when caching failed. Returns what
    // the callable returns, or the caching result when it returns nothing.
    template<typename Callable>
    auto withDocument(const QString &path, const QString &password, Callable &&callable)
    {
        const auto held = lock();
        const WithDocumentResult result = cacheDocument_locked(path, password);
        if constexpr (std::is_void_v<std::invoke_result_t<Callable, PdfInternal::DocumentHandle>>) {
            callable(cachedDocument_locked());
            return result;
        } else {
            return callable(cachedDocument_locked());
        }
    }

    // As withDocument, with the page handle too, null when loading it failed. Without a
    // value from the callable: DocumentLoadFailure when no document, else the page result.
    template<typename Callable>
    auto withPage(const QString &path, const QString &password, int pageNumber, Callable &&callable)
    {
        const auto held = lock();
        WithPageResult result = WithPageResult::DocumentLoadFailure;
        if (cacheDocument_locked(path, password) == WithDocumentResult::Ok)
            result = cachePage_locked(pageNumber);
        using Answer
            = std::invoke_result_t<Callable, PdfInternal::DocumentHandle, PdfInternal::PageHandle>;
        if constexpr (std::is_void_v<Answer>) {
            callable(cachedDocument_locked(), m_cachedPage);
            return result;
        } else {
            return callable(cachedDocument_locked(), m_cachedPage);
        }
    }

Q_SIGNALS:
    // After a document became the cached one, and after the cache was cleared (empty path,
    // null document).
    void cachedDocumentChanged(QString path, void *document);
    // After a page became the cached one, and after it was evicted (-1, null page).
    void cachedPageChanged(QString path, void *document, int pageNumber, void *page);

private:
    PdfiumWrapper();

    std::mutex m_mutex;
    QString m_cachedPath;
    std::unique_ptr<PdfiumDocument> m_cachedDocument;
    // Whether the cached document asked for a password, and the one that opened it: the
    // cache answers for the same path only with that password.
    bool m_cachedNeedsPassword = false;
    QString m_cachedPassword;
    std::optional<int> m_cachedPageNumber;
    PdfInternal::PageHandle m_cachedPage = nullptr;
};
