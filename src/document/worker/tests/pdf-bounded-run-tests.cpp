// Pages whose content never ends in any time a person waits: drawn as a line saying so, with
// no text, within the bound of one run; the renderer's interrupt ends such a run at once.

#include "pdf-inflating-images.h"
#include "pdf-test-support.h"

#include "mupdf/pagerun-budget.h"

#include "worker/pdfrenderer.h"

#include "scene/render/interrupter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Limits lowered for the test's time, raised again after it.
class BoundedRunLimits
{
public:
    explicit BoundedRunLimits(const pdfengine::PageRunLimits &limits)
        : m_saved(pdfengine::pageRunLimits())
    {
        pdfengine::setPageRunLimits(limits);
    }
    ~BoundedRunLimits() { pdfengine::setPageRunLimits(m_saved); }

private:
    pdfengine::PageRunLimits m_saved;
};

std::unique_ptr<PdfRenderer> boundedRenderer(const QString &path)
{
    auto renderer = std::make_unique<PdfRenderer>();
    renderer->setSourcePath(path);
    PasswordRendererHost host;
    renderer->setHost(&host);
    return renderer;
}

int boundedDarkPixels(const QImage &image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    }
    return dark;
}

struct BoundedEndlessRow
{
    const char *label;
    QByteArray pdf;
    pdfengine::PageRunLimits limits;
};

// A 5 KB file of forms ten wide and twelve deep, and a long plain run from a small file, each
// stopped by the limit that it reaches first.
std::vector<BoundedEndlessRow> boundedEndlessRows()
{
    using namespace std::chrono_literals;
    return {
        {"nested forms, stopped by time",
         pdftest::nestedFormsDocument(12, 10),
         {1500ms, 1LL << 40}},
        {"nested forms, stopped by operators",
         pdftest::nestedFormsDocument(12, 10),
         {60s, 200'000}},
        {"a long plain run, stopped by operators",
         pdftest::longContentDocument(100'000, 2'000),
         {60s, 2'000'000}},
        // No operator for a minute or more: 32 GB of blanks in some 100 KB.
        {"blanks between two operators, stopped by time",
         pdftest::blankContentDocument(qint64(1) << 35),
         {1500ms, 1LL << 40}},
    };
}

class PdfBoundedRun : public PdfFileTest
{ };

TEST_F(PdfBoundedRun, APageThatRunsPastItsLimitsIsShownAsTooComplexWithoutText)
{
    for (const BoundedEndlessRow &row : boundedEndlessRows()) {
        SCOPED_TRACE(row.label);
        const BoundedRunLimits limits(row.limits);
        auto renderer = boundedRenderer(write(QStringLiteral("endless.pdf"), row.pdf));
        ASSERT_TRUE(renderer->initialize());
        QElapsedTimer clock;
        clock.start();
        const RenderResult drawn = renderer->renderToImage(0, {300, 424}, {}, {300, 424});
        // Far below the minutes the page would take, even on a loaded machine.
        EXPECT_LT(clock.elapsed(), 30000);
        ASSERT_TRUE(drawn.hasImage());
        // White but for the line a quarter down the page that says why, where the editor
        // shows it on a page as tall as this one.
        const QImage &image = drawn.image();
        EXPECT_GT(boundedDarkPixels(image.copy(0, 74, 300, 64)), 50);
        EXPECT_EQ(boundedDarkPixels(image.copy(0, 0, 300, 44)), 0);
        EXPECT_EQ(boundedDarkPixels(image.copy(0, 168, 300, 256)), 0);

        // Known now: a tile elsewhere on the page and the text take no new run.
        clock.restart();
        EXPECT_TRUE(renderer->renderToImage(0, {100, 100}, {50, 50}, {600, 848}).hasImage());
        EXPECT_TRUE(renderer->extractTextGlyphs(0).isEmpty());
        EXPECT_LT(clock.elapsed(), 1000);

        // Its text asked for first, by a renderer that has not drawn it: bounded alike.
        auto reader = boundedRenderer(write(QStringLiteral("endless-text.pdf"), row.pdf));
        ASSERT_TRUE(reader->initialize());
        clock.restart();
        EXPECT_TRUE(reader->extractTextGlyphs(0).isEmpty());
        EXPECT_TRUE(reader->search(0, QStringLiteral("word")).results.isEmpty());
        EXPECT_LT(clock.elapsed(), 30000);
    }
}

TEST_F(PdfBoundedRun, TheRenderersInterruptEndsARunWithinMoments)
{
    // Limits the run would take minutes to reach: only the interrupt ends it.
    const BoundedRunLimits limits({std::chrono::minutes(10), 1LL << 40});
    const struct
    {
        const char *label;
        QByteArray pdf;
    } documents[] = {
        {"nested forms", pdftest::nestedFormsDocument(12, 10)},
        // Inside one stretch between two operators.
        {"blanks between two operators", pdftest::blankContentDocument(qint64(1) << 35)},
    };
    for (const auto &document : documents) {
        SCOPED_TRACE(document.label);
        auto renderer = boundedRenderer(write(QStringLiteral("endless.pdf"), document.pdf));
        ASSERT_TRUE(renderer->initialize());
        Interrupter interrupter(QStringLiteral("test"));
        renderer->activeInterrupter = &interrupter;
        const struct
        {
            const char *label;
            std::function<void()> run;
        } runs[] = {
            {"drawing",
             [&] {
                 (void)renderer->renderToImage(0, {300, 424}, {}, {300, 424});
             }},
            {"reading the text", [&] { (void)renderer->extractTextGlyphs(0); }},
        };
        for (const auto &run : runs) {
            SCOPED_TRACE(run.label);
            interrupter.clearInterruption();
            std::atomic<bool> ended {false};
            QElapsedTimer clock;
            std::thread worker([&] {
                run.run();
                ended = true;
            });
            // Interrupted inside the run, not before it starts.
            const QDeadlineTimer started(30000);
            while (pdfengine::activePageRuns() == 0 && !ended && !started.hasExpired())
                std::this_thread::yield();
            EXPECT_EQ(pdfengine::activePageRuns(), 1) << "no run going on";
            EXPECT_FALSE(ended.load()) << "the run ended by itself";
            clock.start();
            interrupter.interrupt();
            worker.join();
            EXPECT_LT(clock.elapsed(), 2000);
        }
        renderer->activeInterrupter = nullptr;
    }
}

// Opening a document of 100,000 pages walks its page tree twice over (its shape, its count),
// which took seconds of a quit or of an import's deadline: an interrupted open stops within
// the walk and keeps no count, and the next open reads the document whole.
TEST_F(PdfBoundedRun, AnInterruptedOpenOfALargePageTreeKeepsNoCountAndTheNextOpenReadsItWhole)
{
    const QString path = write(QStringLiteral("many.pdf"), pdftest::simpleDocument(100000));
    auto renderer = boundedRenderer(path);
    Interrupter interrupter(QStringLiteral("test"));
    renderer->activeInterrupter = &interrupter;
    int counted = 0;
    QObject::connect(renderer.get(), &DocumentRenderer::pageCountChanged, renderer.get(),
                     [&counted](int count) { counted = count; });
    interrupter.interrupt();
    EXPECT_FALSE(renderer->initialize());
    EXPECT_EQ(renderer->pageCount(), 0);
    EXPECT_EQ(counted, 0);

    interrupter.clearInterruption();
    ASSERT_TRUE(renderer->initialize());
    EXPECT_EQ(renderer->pageCount(), 100000);
    EXPECT_EQ(counted, 100000);
    renderer->activeInterrupter = nullptr;
}

} // namespace
