/*
 * Checks the document and page cache behind PdfiumWrapper: what is loaded, reused, replaced and
 * dropped, which result each failure gives and in which order the change signals come. The
 * fixture's helpers take the wrapper's lock for one call at a time, while onPage() and
 * onDocument() run a callable with the handles. Signal spies and a captured log make cache hits,
 * evictions and warnings visible. Further tests measure what memory remains after a document is
 * closed, and check the single instance and the empty new document.
 */
#include "pdf-test-support.h"

#include "mupdf/mupdf-engine.h"
#include "mupdf/pdfinternal.h"

#include "testsupport/category-log.h"
#include "testsupport/process-memory.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <malloc.h>
#include <thread>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
// The two conditions are nested because a preprocessor without __has_feature could not parse its
// call, even behind a failed defined() in the same expression.
#define QZ_ADDRESS_SANITIZER 1
#endif
#endif

using Result = PdfiumWrapper::WithDocumentResult;
using PageResult = PdfiumWrapper::WithPageResult;

namespace {

std::string name(Result result)
{
    return std::to_string(static_cast<int>(result));
}

} // namespace

class PdfiumWrapperTest : public PdfFileTest
{
protected:
    // The instance is shared by the whole process and outlives each test, so slots connected to it
    // must not outlast the locals they capture.
    PdfiumWrapper &wrapper = PdfiumWrapper::instance();

    Result cache(const QString &path, const QString &password = QString())
    {
        // The _locked methods expect the caller to hold the lock. The guard needs a name: an
        // unnamed one would be released at the end of its own statement.
        const auto held = wrapper.lock();
        return wrapper.cacheDocument_locked(path, password);
    }

    PageResult cachePage(int page)
    {
        const auto held = wrapper.lock();
        return wrapper.cachePage_locked(page);
    }

    bool cacheIsEmpty()
    {
        // Document and page are read under one lock, so both answers belong to the same moment.
        const auto held = wrapper.lock();
        return wrapper.cachedDocument_locked() == nullptr && wrapper.cachedPage_locked() == nullptr;
    }
};

TEST_F(PdfiumWrapperTest, OpenFailuresAreToldApartAndLeaveTheCacheEmpty)
{
    struct Row
    {
        const char *name;
        QString path;
        QString password;
        Result expected;
        const char *warning;
    };
    const QString encrypted = write("locked.pdf", pdftest::encryptedDocument());
    const std::vector<Row> rows = {
        {"missing file",
         m_dir.filePath("missing.pdf"),
         {},
         Result::NotExistFailure,
         "does not exist"},
        {"not a PDF",
         write("text.pdf", "just some words, no PDF at all"),
         {},
         Result::UnknownFailure,
         "had an unknown error"},
        {"empty file",
         write("empty.pdf", QByteArray()),
         {},
         Result::UnknownFailure,
         "had an unknown error"},
        {"wrong password", encrypted, "guess", Result::PasswordFailure,
         "had an incorrect password"},
        {"no password", encrypted, {}, Result::PasswordFailure, "had an incorrect password"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each failure first replaces a document that was cached.
        ASSERT_EQ(cache(write("good.pdf", pdftest::simpleDocument())), Result::Ok);
        // The capture starts after the good document has been cached, so its messages come from
        // the failing call.
        qztest::CategoryLogCapture log("qz.pdfium");
        EXPECT_EQ(cache(row.path, row.password), row.expected) << name(cache(row.path));
        EXPECT_TRUE(cacheIsEmpty());
        // Calling back() on an empty list is undefined, so the test has to stop here when nothing
        // was logged.
        ASSERT_FALSE(log.messages().empty());
        EXPECT_TRUE(log.messages().back().contains(row.warning))
            << log.messages().back().toStdString();
    }
    // The right password still opens the file, so the two password rows failed because of the
    // password and not because of the document.
    EXPECT_EQ(cache(encrypted, pdftest::EncryptedPassword), Result::Ok);
}

TEST_F(PdfiumWrapperTest, TheSamePathIsAnsweredFromTheCache)
{
    const QString path = write("one.pdf", pdftest::simpleDocument(2));
    QSignalSpy documents(&wrapper, &PdfiumWrapper::cachedDocumentChanged);
    ASSERT_EQ(cache(path), Result::Ok);
    // An unencrypted file asks for no password, so any password will do.
    EXPECT_EQ(cache(path, "anything"), Result::Ok);
    // Loading again would be announced with a drop and a new document, so a count of 1 proves that
    // the second call was a cache hit.
    EXPECT_EQ(documents.count(), 1);
}

// A document that asked for a password answers from the cache only to the password that
// opened it: a second renderer of the same file with a wrong password must not get it.
TEST_F(PdfiumWrapperTest, ACachedEncryptedDocumentStillChecksThePassword)
{
    const QString path = write("locked.pdf", pdftest::encryptedDocument());
    QSignalSpy documents(&wrapper, &PdfiumWrapper::cachedDocumentChanged);
    ASSERT_EQ(cache(path, pdftest::EncryptedPassword), Result::Ok);
    EXPECT_EQ(cache(path, pdftest::EncryptedPassword), Result::Ok);
    EXPECT_EQ(documents.count(), 1);

    EXPECT_EQ(cache(path, "wrong"), Result::PasswordFailure);
    // A wrong password does more than fail: it also drops the cached document, so the right
    // password has to load it again.
    EXPECT_TRUE(cacheIsEmpty());
    EXPECT_EQ(cache(path, QString()), Result::PasswordFailure);
    // Caches the document once more, so that the withPage check below meets a cached document and
    // not an empty cache.
    EXPECT_EQ(cache(path, pdftest::EncryptedPassword), Result::Ok);

    // withPage checks the same way: the callable sees no document.
    bool sawDocument = true;
    // sawDocument starts as true, so it can only become false if the callable ran and was given a
    // null document.
    EXPECT_EQ(onPage(
                  path, 0,
                  [&](PdfInternal::DocumentHandle d, PdfInternal::PageHandle) { sawDocument = d; },
                  "wrong"),
              PageResult::DocumentLoadFailure);
    EXPECT_FALSE(sawDocument);
}

TEST_F(PdfiumWrapperTest, CachingAnotherPathClosesThePageAndDocumentFirst)
{
    const QString first = write("first.pdf", pdftest::simpleDocument(2));
    const QString second = write("second.pdf", pdftest::simpleDocument(1));
    ASSERT_EQ(cache(first), Result::Ok);
    // A cached page is needed here, as otherwise there would be no page event to put in order.
    ASSERT_EQ(cachePage(1), PageResult::Ok);

    std::vector<std::string> events;
    const auto documentConnection = QObject::connect(
        &wrapper, &PdfiumWrapper::cachedDocumentChanged, [&](const QString &path, void *document) {
            events.push_back("document '" + QFileInfo(path).fileName().toStdString() + "' "
                             + (document ? "set" : "null"));
        });
    const auto pageConnection = QObject::connect(
        &wrapper, &PdfiumWrapper::cachedPageChanged,
        [&](const QString &path, void *, int page, void *handle) {
            events.push_back("page '" + QFileInfo(path).fileName().toStdString() + "' "
                             + std::to_string(page) + (handle ? " set" : " null"));
        });
    ASSERT_EQ(cache(second), Result::Ok);
    // Both lambdas write to the local events vector, so they have to be disconnected before it is
    // destroyed.
    QObject::disconnect(documentConnection);
    QObject::disconnect(pageConnection);
    // The page goes first because its handle belongs to the document. Its event still carries the
    // old path, with -1 as the page number, whereas the document's drop comes with an empty path.
    const std::vector<std::string> expected
        = {"page 'first.pdf' -1 null", "document '' null", "document 'second.pdf' set"};
    EXPECT_EQ(events, expected);
}

TEST_F(PdfiumWrapperTest, PagesAreCachedOneAtATime)
{
    const QString path = write("pages.pdf", pdftest::simpleDocument(3));
    ASSERT_EQ(cache(path), Result::Ok);
    QSignalSpy pages(&wrapper, &PdfiumWrapper::cachedPageChanged);
    EXPECT_EQ(cachePage(0), PageResult::Ok);
    EXPECT_EQ(cachePage(0), PageResult::Ok);
    // The repeated request for page 0 emits nothing.
    EXPECT_EQ(pages.count(), 1);
    EXPECT_EQ(cachePage(2), PageResult::Ok);
    // The first page evicted (-1), the third cached.
    ASSERT_EQ(pages.count(), 3);
    // Argument 2 of the signal is the page number. Replacing page 0 by page 2 emits twice, which
    // makes 1 + 2 = 3 signals.
    EXPECT_EQ(pages.at(1).at(2).toInt(), -1);
    EXPECT_EQ(pages.at(2).at(2).toInt(), 2);

    qztest::CategoryLogCapture log("qz.pdfium");
    // Pages count from 0, so 3 is the first number beyond a document of three pages.
    EXPECT_EQ(cachePage(3), PageResult::PageLoadFailure);
    EXPECT_EQ(cachePage(-1), PageResult::PageLoadFailure);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_TRUE(log.messages().back().startsWith("failed to load page -1 of "));
    const auto held = wrapper.lock();
    // A failed page load keeps the document but leaves no page cached: page 2 is gone although its
    // successor never loaded.
    EXPECT_NE(wrapper.cachedDocument_locked(), nullptr);
    EXPECT_EQ(wrapper.cachedPage_locked(), nullptr);
}

TEST_F(PdfiumWrapperTest, WithPageCallsTheCallableWhateverFailed)
{
    const QString path = write("two.pdf", pdftest::simpleDocument(2));
    // The fields start as false, so called tells a callable that received null handles from one
    // that never ran.
    struct Seen
    {
        bool called = false;
        bool document = false;
        bool page = false;
    };
    const auto run = [&](const QString &file, int page, Seen &seen) {
        return onPage(file, page, [&](PdfInternal::DocumentHandle d, PdfInternal::PageHandle p) {
            seen = {true, d != nullptr, p != nullptr};
        });
    };
    Seen missing;
    EXPECT_EQ(run(m_dir.filePath("nothing.pdf"), 0, missing), PageResult::DocumentLoadFailure);
    EXPECT_TRUE(missing.called);
    EXPECT_FALSE(missing.document);
    EXPECT_FALSE(missing.page);

    Seen beyond;
    // The document is handed over even though page 5 of two does not exist, so a callable has to
    // check both handles separately.
    EXPECT_EQ(run(path, 5, beyond), PageResult::PageLoadFailure);
    EXPECT_TRUE(beyond.called);
    EXPECT_TRUE(beyond.document);
    EXPECT_FALSE(beyond.page);

    Seen good;
    EXPECT_EQ(run(path, 1, good), PageResult::Ok);
    EXPECT_TRUE(good.page);

    // A callable's own result is handed back in place of the cache's.
    EXPECT_EQ(onDocument(path, [](PdfInternal::DocumentHandle d) { return d ? 42 : 0; }), 42);
    // A callable that returns nothing leaves the cache's own result as the return value.
    EXPECT_EQ(onDocument(path, [](PdfInternal::DocumentHandle) {}), Result::Ok);
}

TEST_F(PdfiumWrapperTest, ClearingAnotherPathChangesNothing)
{
    const QString path = write("kept.pdf", pdftest::simpleDocument());
    ASSERT_EQ(cache(path), Result::Ok);
    QSignalSpy documents(&wrapper, &PdfiumWrapper::cachedDocumentChanged);
    wrapper.clearCachedDocument(m_dir.filePath("other.pdf"));
    EXPECT_EQ(documents.count(), 0);
    EXPECT_FALSE(cacheIsEmpty());
    wrapper.clearCachedDocument(path);
    // The one signal is the drop of the document.
    EXPECT_EQ(documents.count(), 1);
    EXPECT_TRUE(cacheIsEmpty());
}

// The engine reads every page object of the tree as it opens a document: for 100,000 pages
// some hundred megabytes, in blocks among others that live on.
TEST_F(PdfiumWrapperTest, AClosedDocumentGivesItsMemoryBack)
{
    const QString path = write(QStringLiteral("many.pdf"), pdftest::simpleDocument(100000));
    const auto resident = [] { return qztest::processStatusKiB(0, "VmRSS").value_or(0); };
    // Starting from what the test itself keeps.
    malloc_trim(0);
#ifdef QZ_ADDRESS_SANITIZER
    __sanitizer_purge_allocator();
#endif
    const qint64 before = resident();
    int pages = 0;
    int hits = 0;
    onDocument(path, [&](PdfInternal::DocumentHandle document) {
        pages = PdfInternal::readMetadata(document).pageCount;
    });
    for (int page = 0; page < 100; ++page) {
        // The factor spreads the 100 loads over the whole page tree; the last one is 99 * 997 =
        // 98703, still below 100000.
        onPage(path, page * 997,
               [&](PdfInternal::DocumentHandle document, PdfInternal::PageHandle handle) {
                   PdfInternal::search(document, handle, QStringLiteral("Page"),
                                       [&](QRectF, double, bool) { ++hits; });
               });
    }
    EXPECT_EQ(pages, 100000);
    // Each page visited must give exactly one hit, which proves that the pages were really loaded
    // and read.
    EXPECT_EQ(hits, 100);
    PdfiumWrapper::instance().clearCachedDocument(path);
#ifdef QZ_ADDRESS_SANITIZER
    // The sanitizer's heap holds freed blocks in quarantine, however they were freed: only
    // what the closed document still holds is measured then.
    __sanitizer_purge_allocator();
#endif
    const qint64 kept = resident() - before;
    // The figures are in KiB, so the limit is 48 MiB: room for what allocators hold on to, yet far
    // below the size of the open document.
    EXPECT_LT(kept, 48 * 1024) << "the closed document kept " << kept / 1024 << " MiB";
}

// The worker's document finds its pages through an index the engine keeps, whose look-up
// hands out a reference to each page's object that the page's load never gives back: every
// page shown stayed with the engine after its document was closed.
TEST_F(PdfiumWrapperTest, ThePagesShownGoWithTheirDocument)
{
    const QString path = write(QStringLiteral("shown.pdf"), pdftest::simpleDocument(6));
    const std::size_t before = pdfengine::allocatedBytes();
    int shown = 0;
    // Only one page is cached at a time, so the second round has to load each page again, and a
    // reference left behind by each load would add up.
    for (int round = 0; round < 2; ++round) {
        for (int page = 0; page < 6; ++page)
            onPage(path, page, [&](PdfInternal::DocumentHandle, PdfInternal::PageHandle handle) {
                shown += handle != nullptr;
            });
    }
    EXPECT_EQ(shown, 12);
    PdfiumWrapper::instance().clearCachedDocument(path);
    // This counter covers the engine's own allocations and not the process, so it can be compared
    // exactly, without a margin.
    EXPECT_EQ(pdfengine::allocatedBytes(), before);
}

TEST(PdfiumWrapperInstance, ConcurrentFirstCallsGetOneObject)
{
    PdfiumWrapper *seen[4] = {};
    std::vector<std::thread> threads;
    // Capturing slot by reference binds to the array element and not to the loop variable, so it
    // stays valid after the iteration. Each thread writes its own element, and they are read only
    // after the join.
    for (auto &slot : seen)
        threads.emplace_back([&slot] { slot = &PdfiumWrapper::instance(); });
    for (std::thread &thread : threads)
        thread.join();
    for (PdfiumWrapper *wrapper : seen)
        EXPECT_EQ(wrapper, seen[0]);
}

TEST(PdfiumNewDocument, IsAnEmptyDocumentThatLoadsNothing)
{
    // Locals are destroyed in reverse order, so the document declared after the lock is closed
    // while the lock is still held.
    const auto held = PdfiumWrapper::instance().lock();
    std::unique_ptr<PdfiumNewDocument> document = PdfiumNewDocument::create();
    ASSERT_NE(document, nullptr);
    EXPECT_NE(document->document, nullptr);
    // load() reports false because there is nothing to read, although the document handle already
    // exists.
    EXPECT_FALSE(document->load(nullptr));
    EXPECT_EQ(PdfInternal::countPages(document->document), 0);
}
