// Where typing starts on a PDF's page: on the line below the page's own text, or in the first
// gap between its lines when the page is full to its foot, never over the page's words.

#include "worker-test-support.h"

#include "worker/pdfrenderer.h"
#include "worker/registries.h"

#include "pdf-test-files.h"

#include "scene/editing/sceneparticipant.h"

#include "testsupport/fixtures.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using workertest::WorkerFixture;

struct TypingStartRow
{
    const char *label;
    // Baselines of 12-point lines, in points from the page's bottom.
    std::vector<double> baselines;
    // Where the typed line may lie, in page pixels from the page's top.
    double lowest;
    double highest;
};

QByteArray linesPage(const std::vector<double> &baselines)
{
    QByteArray content;
    for (const double baseline : baselines)
        content += pdftest::textAt(72, baseline, 12, "Page words on this line");
    return pdftest::singlePage(content);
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
         (842 - 600) * k,
         842 * k},
        // A title alone high up, over the place the text stood before.
        {"a title where the text starts", {760}, (842 - 760) * k, 842 * k},
        // Lines down to its foot but for a gap in its middle: in that gap.
        {"a full page with a gap", fullPage, (842 - 580) * k, (842 - 480) * k},
    };
    rendererRegistry.add(QStringLiteral("pdf"), [] { return std::make_unique<PdfRenderer>(); });
    for (const TypingStartRow &row : rows) {
        SCOPED_TRACE(row.label);
        WorkerFixture fixture(0);
        fixture.pageMap.addPage(pagetest::newId(), QStringLiteral("Blank"), 0, InsertMode::Normal);
        ASSERT_TRUE(qztest::writeFile(fixture.files.externalDocumentPath(QStringLiteral("pdf")),
                                      linesPage(row.baselines)));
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
