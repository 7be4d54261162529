#include "pdf-test-support.h"

#include "mupdf/mupdf-engine.h"
#include "mupdf/pdfinternal.h"
#include "pdfiumwrapper/pdfiumdocument.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// Document workers render pages of their documents on threads of their own at the same
// time: each thread keeps its own document cached, and a document is never dropped while a
// thread draws from it.

namespace {

const QSizeF Size(120, 170);

QImage renderFirstPage(const QString &path)
{
    QImage image(Size.toSize(), QImage::Format_RGB32);
    const int status = PdfiumWrapper::instance().withPage(
        path, QString(), 0, [&](PdfInternal::DocumentHandle, PdfInternal::PageHandle page) {
            return page ? PdfInternal::render(image, page, Size, QPointF(), PdfInternal::Off) : -1;
        });
    return status == 0 ? image : QImage();
}

// Documents loaded into a cache and dropped from one, by the thread that did it.
class CacheEvents
{
public:
    CacheEvents()
    {
        m_connection = QObject::connect(
            &PdfiumWrapper::instance(), &PdfiumWrapper::cachedDocumentChanged,
            &PdfiumWrapper::instance(),
            [this](const QString &, void *document) {
                const std::lock_guard held(m_mutex);
                Count &count = m_counts[std::this_thread::get_id()];
                ++(document ? count.loads : count.drops);
            },
            Qt::DirectConnection);
    }
    ~CacheEvents() { QObject::disconnect(m_connection); }

    struct Count
    {
        int loads = 0;
        int drops = 0;
    };
    Count of(std::thread::id thread)
    {
        const std::lock_guard held(m_mutex);
        return m_counts[thread];
    }

private:
    QMetaObject::Connection m_connection;
    std::mutex m_mutex;
    std::map<std::thread::id, Count> m_counts;
};

} // namespace

class PdfiumWrapperThreadTest : public PdfFileTest
{ };

TEST_F(PdfiumWrapperThreadTest, ThreadsRenderTheirOwnDocumentsAtOnceAsOneThreadDoes)
{
    const std::vector<QColor> colours
        = {Qt::red, Qt::darkGreen, Qt::blue, Qt::magenta, Qt::darkYellow, Qt::black};
    std::vector<QString> paths;
    std::vector<QImage> expected;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        paths.push_back(write(QStringLiteral("colour-%1.pdf").arg(i),
                              pdftest::colouredTextDocument(colours[i])));
        expected.push_back(renderFirstPage(paths.back()));
        ASSERT_FALSE(expected.back().isNull());
    }
    for (std::size_t i = 1; i < expected.size(); ++i)
        ASSERT_NE(expected[i], expected[0]) << "the documents must draw differently";

    CacheEvents events;
    constexpr int Rounds = 12;
    std::vector<std::thread::id> ids(paths.size());
    std::vector<int> mismatches(paths.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        threads.emplace_back([&, i] {
            ids[i] = std::this_thread::get_id();
            for (int round = 0; round < Rounds; ++round)
                if (renderFirstPage(paths[i]) != expected[i])
                    ++mismatches[i];
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mismatches[i], 0);
        // Opened once by its thread, kept while the others drew theirs, and dropped when the
        // thread ended.
        const CacheEvents::Count count = events.of(ids[i]);
        EXPECT_EQ(count.loads, 1);
        EXPECT_EQ(count.drops, 1);
    }
}

TEST_F(PdfiumWrapperThreadTest, AClearFromAnotherThreadWaitsForTheDrawingAndDropsTheDocument)
{
    const QString path = write("kept.pdf", pdftest::simpleDocument(2));
    std::promise<void> entered;
    std::promise<void> cleared;
    std::atomic<bool> drawing {false};
    std::atomic<bool> droppedWhileDrawing {false};
    bool drewPage = false;
    bool emptyAfterClear = false;
    int reloadedPage = -1;

    const auto connection = QObject::connect(
        &PdfiumWrapper::instance(), &PdfiumWrapper::cachedDocumentChanged,
        &PdfiumWrapper::instance(),
        [&](const QString &, void *document) {
            if (!document && drawing)
                droppedWhileDrawing = true;
        },
        Qt::DirectConnection);
    std::thread worker([&] {
        PdfiumWrapper::instance().withPage(
            path, QString(), 1, [&](PdfInternal::DocumentHandle, PdfInternal::PageHandle page) {
                drawing = true;
                entered.set_value();
                // Long enough for the clear below to be waiting; never wrong when longer. The
                // page is drawn after it: a document dropped meanwhile would be used freed.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                QImage image(Size.toSize(), QImage::Format_RGB32);
                drewPage = page
                    && PdfInternal::render(image, page, Size, QPointF(), PdfInternal::Off) == 0;
                drawing = false;
            });
        cleared.get_future().wait();
        {
            const auto held = PdfiumWrapper::instance().lock();
            emptyAfterClear = PdfiumWrapper::instance().cachedDocument_locked() == nullptr
                && PdfiumWrapper::instance().cachedPage_locked() == nullptr;
        }
        reloadedPage = PdfiumWrapper::instance().withPage(
            path, QString(), 0, [](PdfInternal::DocumentHandle, PdfInternal::PageHandle page) {
                return page ? 0 : -1;
            });
    });
    entered.get_future().wait();
    PdfiumWrapper::instance().clearCachedDocument(path);
    cleared.set_value();
    worker.join();
    QObject::disconnect(connection);

    EXPECT_TRUE(drewPage);
    EXPECT_FALSE(droppedWhileDrawing);
    EXPECT_TRUE(emptyAfterClear);
    EXPECT_EQ(reloadedPage, 0);
}

// An exporter's document may be destroyed after the thread that opened and drew it has
// ended: it is closed in the context it was opened in, which it keeps until then, and
// nothing of that context stays behind.
TEST_F(PdfiumWrapperThreadTest, ADocumentOutlivingItsThreadIsClosedInItsOwnContext)
{
    const QString path = write("outliving.pdf", pdftest::colouredTextDocument(Qt::blue));
    const std::size_t before = pdfengine::allocatedBytes();
    std::unique_ptr<PdfiumFileDocument> document;
    bool drew = false;
    std::thread opener([&] {
        std::unique_ptr<PdfiumFileDocument> opened = PdfiumFileDocument::open(path);
        if (!opened || !opened->load(nullptr))
            return;
        pdf_document *handle = opened->document;
        pdf_page *page = nullptr;
        pdfengine::guarded([&](fz_context *ctx) { page = pdf_load_page(ctx, handle, 0); });
        if (page) {
            // Fills the context's glyph cache and store, which must go with it.
            QImage image(Size.toSize(), QImage::Format_RGB32);
            drew = PdfInternal::render(image, page, Size, QPointF(), PdfInternal::Off) == 0;
            pdfengine::guarded([page](fz_context *ctx) { fz_drop_page(ctx, &page->super); });
        }
        document = std::move(opened);
    });
    opener.join();
    ASSERT_TRUE(document);
    EXPECT_TRUE(drew);
    EXPECT_GT(pdfengine::allocatedBytes(), before);
    document.reset();
    EXPECT_EQ(pdfengine::allocatedBytes(), before);
}
