// A book shown by its document worker through the EPUB renderer, as the desktop shows it: each
// new text size lays the book out anew, also one the book was opened at, and every page of
// the new layout shows its text.

#include "epub-test-support.h"

#include "epub/epubdocumentkind.h"
#include "epub/epubrenderer.h"

#include "worker/documentworker.h"
#include "worker/registries.h"

#include "entryfile/entry-files.h"
#include "entryfile/pagemap.h"

#include "crdt/uuid.h"

#include <QFile>
#include <QTest>
#include <QUuid>

#include <atomic>
#include <memory>
#include <vector>

using namespace epubtest;

namespace {

QByteArray numberedParagraphs(int count)
{
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += "<p>The harbour lights burn over the water in paragraph " + QByteArray::number(i)
            + ", while the boats come home.</p>";
    return body;
}

// What the worker's renderer shows: its page count and the pages that came out blank.
struct Shown
{
    int pages = -1;
    std::vector<int> blank;
};

class EpubWorkerTest : public EpubTest
{
protected:
    void SetUp() override
    {
        rendererRegistry.add(QStringLiteral("epub"),
                             [] { return std::make_unique<EPubRenderer>(); });
        documentKindRegistry.add(QStringLiteral("epub"),
                                 [] { return std::make_unique<EpubDocumentKind>(); });
        const entry::Files files(m_dir.path(), entry::Id(QUuid::createUuid()));
        ASSERT_TRUE(book().writeZip(files.externalDocumentPath(u"epub")));
        PageMap pageMap(crdt::Uuid::fromQUuid(QUuid::createUuid()));
        pageMap.addPage(QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Blank"),
                        0, InsertMode::Normal);
        IDocumentWorker::Setup setup;
        setup.files = files;
        setup.fileType = QStringLiteral("epub");
        setup.pageMap = pageMap;
        worker = std::make_unique<DocumentWorker>();
        worker->applySetup(setup);
        worker->start();
        worker->requestLoadDocument(IDocumentWorker::DocumentLoadType::Unconditional);
        ASSERT_TRUE(worker->completeJobs());
    }
    void TearDown() override
    {
        worker.reset();
        rendererRegistry.clear();
        documentKindRegistry.clear();
    }

    static Book book() { return Book::simple({numberedParagraphs(40), numberedParagraphs(30)}); }

    // The page count of the book laid out at the scale on its own.
    int pagesAt(double scale)
    {
        EPubRenderer renderer;
        renderer.setSourcePath(zip(book(), QStringLiteral("reference.epub")));
        EPubContext::Layout layout;
        layout.textScale = scale;
        renderer.setLayout(layout);
        return renderer.initialize() ? renderer.pageCount() : -1;
    }

    void setScale(double scale)
    {
        // The book was set up with the default layout, and only its scale changes.
        entry::file::EpubLayout layout;
        layout.textScale = scale;
        worker->setEpubLayout(layout);
    }

    // Read on the worker's thread, where its renderer lives, after the jobs queued before.
    Shown shown()
    {
        auto result = std::make_shared<Shown>();
        auto done = std::make_shared<std::atomic_bool>(false);
        DocumentWorker *w = worker.get();
        worker->requestThreadCallback([w, result, done] {
            if (DocumentRenderer *renderer = w->documentRenderer()) {
                result->pages = renderer->pageCount();
                const QSize size(351, 468);
                for (int page = 0; page < result->pages; ++page) {
                    const RenderResult image = renderer->renderToImage(page, size, {}, size);
                    if (!image.hasImage() || !hasInk(image.image()))
                        result->blank.push_back(page);
                }
            }
            done->store(true);
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done->load(); }, 60000));
        return *result;
    }

    std::unique_ptr<DocumentWorker> worker;
};

TEST_F(EpubWorkerTest, EveryTextSizeLaysTheBookOutAnewWithTextOnEveryPage)
{
    struct Row
    {
        const char *name;
        std::vector<double> scales;
    };
    const std::vector<Row> rows {
        {"larger, then back to the opening size", {1.25, 1.0}},
        {"smaller, then back to the opening size", {0.75, 1.0}},
        {"through the opening size", {1.5, 1.0, 0.75}},
        {"back and forth", {2.0, 1.0, 0.5, 1.0}},
    };
    for (const Row &row : rows) {
        for (double scale : row.scales) {
            setScale(scale);
            ASSERT_TRUE(worker->completeJobs()) << row.name;
            const Shown now = shown();
            EXPECT_EQ(now.pages, pagesAt(scale)) << row.name << " at " << scale;
            EXPECT_TRUE(now.blank.empty())
                << row.name << " at " << scale << ": " << now.blank.size() << " blank pages of "
                << now.pages << ", the first " << now.blank.front();
        }
    }
}

} // namespace
