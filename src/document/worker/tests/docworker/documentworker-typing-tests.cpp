// Where typing starts on a PDF's page: on the line below the page's own text and pictures, or
// in the first gap between its lines when the page is full to its foot, never over the page's
// words or pictures.

#include "worker-test-support.h"

#include "worker/pdfrenderer.h"
#include "worker/registries.h"

#include "pdf-builder.h"
#include "pdf-test-files.h"

#include "scene/editing/sceneparticipant.h"

#include "testsupport/fixtures.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using workertest::WorkerFixture;

struct TypingStartRow
{
    const char *label;
    // Baselines of 12-point lines, in points from the page's bottom.
    std::vector<double> baselines;
    // A picture's (left, bottom, width, height) in points; none when empty.
    QRectF picture;
    // Where the typed line may lie, in page pixels from the page's top.
    double lowest;
    double highest;
};

QByteArray linesPage(const TypingStartRow &row)
{
    pdftest::PdfBuilder pdf;
    pdftest::PageContent page;
    for (const double baseline : row.baselines)
        page.content += pdftest::textAt(72, baseline, 12, "Page words on this line");
    if (!row.picture.isEmpty()) {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        page.content += pdftest::imageAt("/Im1", row.picture);
        page.xobjects = "/Im1 " + pdftest::ref(pdf.addImage(picture));
    }
    pdf.addPage(page);
    return pdf.build();
}

TEST(DocumentWorkerTyping, TypingStartsInTheFirstBandFreeOfThePagesText)
{
    constexpr double k = pdftest::K;
    std::vector<double> fullPage;
    for (double baseline = 800; baseline > 20; baseline -= 14) {
        if (baseline < 480 || baseline > 580)
            fullPage.push_back(baseline);
    }
    const std::vector<TypingStartRow> rows = {
        // Lines across the top third of the page: below the last of them.
        {"text over the page's top third",
         {780, 760, 740, 720, 700, 600},
         {},
         (842 - 600) * k,
         842 * k},
        // A title alone high up, over the place the text stood before.
        {"a title where the text starts", {760}, {}, (842 - 760) * k, 842 * k},
        // Lines down to its foot but for a gap in its middle: in that gap.
        {"a full page with a gap", fullPage, {}, (842 - 580) * k, (842 - 480) * k},
        // A caption above a picture: below the picture.
        {"a picture under a caption", {790}, QRectF(72, 480, 400, 290), (842 - 480) * k, 842 * k},
    };
    rendererRegistry.add(QStringLiteral("pdf"), [] { return std::make_unique<PdfRenderer>(); });
    for (const TypingStartRow &row : rows) {
        SCOPED_TRACE(row.label);
        WorkerFixture fixture(0);
        fixture.pageMap.addPage(pagetest::newId(), QStringLiteral("Blank"), 0, InsertMode::Normal);
        ASSERT_TRUE(qztest::writeFile(fixture.files.externalDocumentPath(QStringLiteral("pdf")),
                                      linesPage(row)));
        fixture.make();
        fixture.worker->setFileType(QStringLiteral("pdf"));
        QSignalSpy loaded(fixture.worker.get(), &IDocumentWorker::loadingSucceeded);
        fixture.worker->start();
        fixture.worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
        ASSERT_TRUE(fixture.worker->completeJobs());
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() > 0; }, 30000));
        const QString id = fixture.pageId(0);
        fixture.worker->requestLoadLines(id);
        ASSERT_TRUE(fixture.worker->completeJobs());

        QRectF typed;
        QList<QRectF> words;
        ASSERT_TRUE(fixture.onScene(id, [&](Scene &scene) {
            ASSERT_NE(scene.foreignLayer(), nullptr);
            scene.createRootDocument();
            SceneParticipant *participant = scene.participant();
            participant->focusAtPoint(std::nullopt, false);
            participant->replaceText(QStringLiteral("Typed"), 0, 0, 0, {});
            const std::shared_ptr<SceneTextItem> text = scene.rootText();
            const int length = text->length();
            // The typed word, after the line breaks that brought it down.
            const QRectF first = text->positionRect(length - 5, 1);
            const QRectF last = text->positionRect(length, 1);
            typed = first | last;
            for (const Glyph &glyph : scene.foreignLayer()->glyphs()) {
                if (!glyph.box.isEmpty())
                    words.append(glyph.box);
            }
            words += scene.foreignLayer()->pictures();
        }));
        ASSERT_FALSE(words.isEmpty());
        ASSERT_FALSE(typed.isEmpty());
        for (const QRectF &word : words) {
            EXPECT_FALSE(word.intersects(typed))
                << "typed " << typed.top() << ".." << typed.bottom() << " over the page's "
                << word.top() << ".." << word.bottom();
        }
        EXPECT_GE(typed.top(), row.lowest);
        EXPECT_LE(typed.bottom(), row.highest);
    }
    rendererRegistry.clear();
}

} // namespace
