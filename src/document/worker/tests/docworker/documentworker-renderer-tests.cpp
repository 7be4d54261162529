/*
 * Checks the document renderers, first by calling them directly and then through the worker, which
 * picks one by file type, loads the document and stores page thumbnails. PDF tests put a factory
 * into the shared rendererRegistry and set the file type before they request the load. Worker
 * tests attach their signal spies before start(), so that no signal is missed, and let
 * completeJobs() finish the work. They then wait for the signal count with qWaitFor, which keeps
 * the event loop running, before they look at the results or the files on disk.
 */
#include "worker-test-support.h"

#include "worker/notebookbackgroundrenderer.h"
#include "worker/pdfrenderer.h"
#include "worker/registries.h"

#include "docworker/documentsceneadaptor.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "pdf-test-files.h"

#include "testsupport/category-log.h"
#include "testsupport/fixtures.h"
#include "testsupport/process-memory.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

using workertest::WorkerFixture;

// The renderer has no pages, yet it checks no page number: -1, 0 and 5 get the same fixed page
// size and a result that does hold an image, though a null one. Callers therefore have to test the
// image itself as well as hasImage().
TEST(NotebookBackgroundRenderer, AnswersAsADocumentWithoutPages)
{
    NotebookBackgroundRenderer renderer;
    for (int page : {-1, 0, 5}) {
        const RenderResult result = renderer.renderToImage(page, {10, 10}, {}, {10, 10});
        ASSERT_TRUE(result.hasImage()) << page;
        EXPECT_TRUE(result.image().isNull()) << page;
        EXPECT_EQ(renderer.pageSize(page), QSizeF(1404, 1872)) << page;
    }
    EXPECT_EQ(renderer.pageCount(), 0);
    EXPECT_TRUE(renderer.initialize());
    EXPECT_EQ(renderer.search(0, "x").nextPage, -1);
    EXPECT_TRUE(renderer.chapters().isEmpty());
}

TEST(DummyDocumentRenderer, DrawsThePageInItsTemplateColour)
{
    WorkerFixture fixture(3);
    // The colour is the part of the template's name before the space; "variant" doesn't keep the
    // page from being drawn red.
    fixture.pageMap.setTemplate(2, QStringLiteral("#ff0000 variant"));
    fixture.make();
    DummyDocumentRenderer renderer;
    QStringList colors;
    for (int page = 0; page < fixture.worker->pageCount(); ++page)
        colors.append(fixture.worker->templateNameAt(page));
    renderer.setPageColors(colors);
    const RenderResult red = renderer.renderToImage(2, {4, 3}, {}, {4, 3});
    ASSERT_TRUE(red.hasImage());
    EXPECT_EQ(red.image().size(), QSize(4, 3));
    EXPECT_EQ(red.image().pixelColor(1, 1), QColor(Qt::red));
    // Page 0 has a template that names no colour and page 3 is one past the last of three pages;
    // both give a null image.
    EXPECT_TRUE(renderer.renderToImage(0, {4, 3}, {}, {4, 3}).image().isNull());
    EXPECT_TRUE(renderer.renderToImage(3, {4, 3}, {}, {4, 3}).image().isNull());
    EXPECT_EQ(renderer.search(0, "x").nextPage, -1);
    QImage sheet(5, 5, QImage::Format_RGB32);
    // Starts black so that the white found in the far corner must come from print(), which fills
    // the sheet even for a page without a colour.
    sheet.fill(Qt::black);
    QPainter painter(&sheet);
    renderer.print(&painter, 0);
    painter.end();
    EXPECT_EQ(sheet.pixelColor(4, 4), QColor(Qt::white));
}

// The scheme decides whether a link is internal, so the same index behind https is refused. The
// index is read from checkbox links too, and a link without an "index" entry gives -1.
TEST(DocumentSceneAdaptor, InternalLinksNameAPage)
{
    const auto link = [](const char *url) {
        SceneLink l;
        l.destinationUrl = QString::fromLatin1(url);
        return l;
    };
    EXPECT_TRUE(DocumentSceneAdaptor::isInternalLink(link("qzinternal://index=3")));
    EXPECT_FALSE(DocumentSceneAdaptor::isInternalLink(link("https://index=3")));
    EXPECT_EQ(DocumentSceneAdaptor::internalLinkIndex(link("qzinternal://index=3")), 3);
    EXPECT_EQ(DocumentSceneAdaptor::internalLinkIndex(link("qzcheckbox://index=12")), 12);
    EXPECT_EQ(DocumentSceneAdaptor::internalLinkIndex(link("qzinternal://page=3")), -1);
}

TEST(DocumentWorkerRenderer, NotebookLoadsWithItsBackgroundRenderer)
{
    WorkerFixture fixture(1);
    fixture.make();
    QSignalSpy succeeded(fixture.worker.get(), &IDocumentWorker::loadingSucceeded);
    QSignalSpy metadata(fixture.worker.get(), &IDocumentWorker::documentMetadataAvailable);
    fixture.worker->start();
    fixture.worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
    fixture.worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::NotIfPreviouslyFailed);
    ASSERT_TRUE(fixture.worker->completeJobs());
    // Two loads were requested, but the wait needs a count of exactly one: the second request
    // finds the document loaded and reports no further success.
    ASSERT_TRUE(QTest::qWaitFor([&] { return succeeded.count() == 1; }, 5000));
    EXPECT_EQ(metadata.count(), 0);
    // The cast gives null for a renderer of another class, so this checks which one the worker
    // chose for a notebook.
    EXPECT_NE(dynamic_cast<NotebookBackgroundRenderer *>(fixture.worker->documentRenderer()),
              nullptr);
}

TEST(DocumentWorkerRenderer, PdfWithoutItsFileReportsTheMissingPdf)
{
    WorkerFixture fixture(1);
    fixture.make();
    // A document renderer that cannot open anything.
    rendererRegistry.add(QStringLiteral("pdf"), [] {
        struct Failing : DummyDocumentRenderer
        {
            // Creating the renderer works and opening the document fails, which is the case the
            // worker has to report.
            bool initialize() override { return false; }
        };
        return std::make_unique<Failing>();
    });
    fixture.worker->setFileType(QStringLiteral("pdf"));
    QSignalSpy errors(fixture.worker.get(), &IDocumentWorker::documentError);
    fixture.worker->start();
    fixture.worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
    qztest::CategoryLogCapture log("qz.docworker");
    // With the load failed there is no renderer to take the page's content from; the job warns
    // about that and still ends, so completeJobs() can return true.
    fixture.worker->requestLoadLines(0);
    ASSERT_TRUE(fixture.worker->completeJobs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors.count() == 1; }, 5000));
    // The first argument of the first error signal. The fixture wrote no PDF, so the worker names
    // the missing file as the reason.
    EXPECT_EQ(errors.at(0).at(0).value<DocumentIO::LoadErrorType>(),
              DocumentIO::LoadErrorType::MissingPdf);
    EXPECT_TRUE(log.messages(QtWarningMsg).contains("no document renderer!"));
    // The registry outlives the test, and a later test asking for "pdf" could otherwise be given
    // the failing renderer.
    rendererRegistry.clear();
}

TEST(DocumentWorkerRenderer, BlankPageThumbnailIsWhite)
{
    WorkerFixture fixture(2);
    fixture.pageMap.setTemplate(0, QString());
    fixture.make();
    QSignalSpy updated(fixture.worker.get(), &IDocumentWorker::thumbnailUpdated);
    fixture.worker->start();
    fixture.worker->requestStoreThumbnail(0);
    ASSERT_TRUE(fixture.drawStroke(fixture.pageId(1)));
    fixture.worker->requestStoreThumbnail(1);
    ASSERT_TRUE(fixture.worker->completeJobs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return updated.count() >= 2; }, 5000));
    const QImage blank(fixture.files.pageThumbnailPath(fixture.pageId(0)));
    // A page of 1404 by 1872 has the picture's proportions, as 1404 * 512 / 1872 = 384, so it
    // fills the picture with no margin.
    ASSERT_EQ(blank.size(), QSize(384, 512));
    EXPECT_EQ(blank.pixelColor(200, 300), QColor(Qt::white));
    const QImage drawn(fixture.files.pageThumbnailPath(fixture.pageId(1)));
    EXPECT_GE(drawn.width(), 384);
    EXPECT_GE(drawn.height(), 512);
}

// A row written past the paper's right edge widens the page, and the page's picture keeps all
// of it: the page shrinks into the picture, as the editor and the exports show it.
TEST(DocumentWorkerRenderer, ThumbnailKeepsInkBeyondThePaper)
{
    WorkerFixture fixture(1);
    fixture.make();
    QSignalSpy updated(fixture.worker.get(), &IDocumentWorker::thumbnailUpdated);
    fixture.worker->start();
    ASSERT_TRUE(fixture.onScene(fixture.pageId(0), [](Scene &scene) {
        // A line is added to a layer by its id, so there must be one before layerIdAt(0) is asked
        // for.
        scene.ensureLayer();
        Line row = pagetest::strokeOf(0);
        // Scene x runs from the page's middle. Paper 1404 wide ends at 702, so a row reaching 880
        // passes its right edge by 178.
        for (float x = -600; x <= 880; x += 4) {
            LinePoint point;
            point.x = x;
            point.y = 300;
            point.setWidth(24.0f);
            point.press = 255;
            row.points.append(point);
        }
        (void)scene.addLine(scene.layerIdAt(0), row);
    }));
    fixture.worker->requestStoreThumbnail(0);
    ASSERT_TRUE(fixture.worker->completeJobs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return updated.count() >= 1; }, 5000));
    const QImage picture(fixture.files.pageThumbnailPath(fixture.pageId(0)));
    ASSERT_EQ(picture.size(), QSize(384, 512));
    // Grows from an empty rectangle to the bounds of the pixels darker than 160, leaving out the
    // paper and faint marks.
    QRect ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qGray(picture.pixel(x, y)) < 160)
                ink |= QRect(x, y, 1, 1);
        }
    }
    // The page is 1872 wide and as high, in the middle of the picture's height.
    const double scale = 384.0 / 1872;
    // Moves x from the page's middle to its left edge, half of 1872 being 936, and scales it. With
    // a scale of about 0.205 the row should run from column 69 to 373.
    const auto column = [&](double sceneX) { return (sceneX + 936) * scale; };
    EXPECT_NEAR(ink.left(), column(-600), 5);
    EXPECT_NEAR(ink.right(), column(880), 5);
    // The page is 384 pixels high in a picture of 512, which leaves 64 above it; 300 down the page
    // adds about 62, so the row lies near 126. The stroke is about 5 pixels thick, within the
    // tolerance.
    EXPECT_NEAR(ink.center().y(), (512 - 1872 * scale) / 2 + 300 * scale, 5);
}

// A thumbnail takes its name only once its contents are on the disk: one whose flush fails
// is not shown (the page would show empty after a power loss), and the next store puts it
// in place.
TEST(DocumentWorkerRenderer, ThumbnailIsFlushedBeforeItIsShown)
{
    using Fs = fstest::FailingFileSystem::Operation;
    WorkerFixture fixture(1);
    fixture.pageMap.setTemplate(0, QString());
    fixture.make();
    QSignalSpy updated(fixture.worker.get(), &IDocumentWorker::thumbnailUpdated);
    fixture.worker->start();
    const QString thumbnail = fixture.files.pageThumbnailPath(fixture.pageId(0));
    // Fails the flush of the temporary file, the step before the thumbnail gets its final name.
    fixture.fileSystem.fail(Fs::Sync, ".tmp.png");
    fixture.worker->requestStoreThumbnail(0);
    ASSERT_TRUE(fixture.worker->completeJobs());
    EXPECT_FALSE(QFile::exists(thumbnail));

    // The failure lasts until it is healed; the same request can then succeed.
    fixture.fileSystem.heal(Fs::Sync);
    fixture.worker->requestStoreThumbnail(0);
    ASSERT_TRUE(fixture.worker->completeJobs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return updated.count() >= 1; }, 5000));
    // One signal for two stores: the failed one didn't announce a thumbnail.
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(QImage(thumbnail).size(), QSize(384, 512));
}

// Reading a PDF of 100,000 pages takes hundreds of megabytes more than the worker keeps of it
// (the engine's page objects), freed in blocks among others that live on, which the C library
// kept for the program while the document stayed open. The worker hands them back once it
// has read the document.
TEST(DocumentWorkerRenderer, AReadDocumentKeepsLittleMoreThanWhatItHolds)
{
#if defined(__SANITIZE_ADDRESS__)
    // GCC defines this macro, while Clang answers through __has_feature. That call has an #if of
    // its own because a preprocessor without it could not parse the expression.
    GTEST_SKIP() << "the address sanitizer's heap keeps what is freed, as it is meant to";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "the address sanitizer's heap keeps what is freed, as it is meant to";
#endif
#endif
    constexpr int kPages = 100000;
    WorkerFixture fixture(0);
    // The page map gets as many pages as the PDF, so that the two agree when the document is
    // loaded.
    for (int i = 0; i < kPages; ++i)
        fixture.pageMap.addPage(pagetest::newId(), QStringLiteral("Blank"), i, InsertMode::Normal);
    ASSERT_TRUE(qztest::writeFile(fixture.files.externalDocumentPath(QStringLiteral("pdf")),
                                  pdftest::simpleDocument(kPages)));
    rendererRegistry.add(QStringLiteral("pdf"), [] { return std::make_unique<PdfRenderer>(); });
    fixture.make();
    fixture.worker->setFileType(QStringLiteral("pdf"));
    const auto resident = [] { return qztest::processStatusKiB(0, "VmRSS").value_or(0); };
    // Starting from what the test itself keeps.
    malloc_trim(0);
    // Taken after the trim, because freed memory still counted here could be reused by the load
    // and hide part of its growth.
    const qint64 before = resident();
    QSignalSpy succeeded(fixture.worker.get(), &IDocumentWorker::loadingSucceeded);
    fixture.worker->start();
    fixture.worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
    ASSERT_TRUE(fixture.worker->completeJobs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return succeeded.count() > 0; }, 60000));
    EXPECT_EQ(fixture.worker->documentRenderer()->pageCount(), kPages);
    // Measured while the worker and its renderer are alive, so it covers what the open document
    // needs as well as what reading it left behind.
    const qint64 kept = resident() - before;
    // The engine's page objects and the worker's page map, some 200 MB; 340 MB while the C
    // library kept what the reading freed.
    EXPECT_LT(kept, 256 * 1024) << "the open document holds " << kept / 1024 << " MiB";
    std::cout << "[ memory   ] the open document holds " << kept / 1024 << " MiB" << std::endl;
}

} // namespace
