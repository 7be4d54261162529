/*
 * Checks what a DocumentRenderer answers when a subclass supplies little more than the required
 * overrides, and how registry keys are resolved. BareRenderer has no document behind it, so the
 * page sizes, searches and paths seen here come from the base class. The registry tests then cover
 * creating by key, the warning for an unknown key, and the key that belongs to an export type.
 */
#include "worker/documentrenderer.h"
#include "worker/registries.h"

#include "testsupport/category-log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Overrides only what it must.
class BareRenderer : public DocumentRenderer
{
public:
    RenderResult renderToImage(int, QSize, const QPointF &, const QSizeF &) override
    {
        return RenderResult::failure();
    }
    void setHost(DocumentRendererHost *) override { }
    bool initialize() override { return true; }
    QList<DocumentChapter> chapters() override { return {}; }
    void print(QPainter *, int) override { }

    using DocumentRenderer::interrupter;
};

} // namespace

TEST(DocumentRenderer, DefaultsAnswerWithoutADocument)
{
    BareRenderer renderer;
    // No page count has been set, so a negative index, the first page and a later one must all
    // give the same fallback size.
    for (int page : {-1, 0, 7})
        EXPECT_EQ(renderer.pageSize(page), QSizeF(1404, 1872)) << page;
    EXPECT_TRUE(renderer.extractTextGlyphs(0).isEmpty());
    EXPECT_TRUE(renderer.extractLinks(0, DocumentRenderer::ExtractPdfUrls::Yes).empty());
    const DocumentRenderer::SearchResult result = renderer.search(0, "anything");
    EXPECT_EQ(result.nextPage, -1);
    EXPECT_TRUE(result.results.isEmpty());
    EXPECT_EQ(renderer.orientation(), DocumentOrientation::Portrait);
    EXPECT_FALSE(renderer.renderToImage(0, {1, 1}, {}, {1, 1}).hasImage());
}

TEST(DocumentRenderer, PageCountChangesAreAnnouncedOnce)
{
    BareRenderer renderer;
    QSignalSpy changes(&renderer, &DocumentRenderer::pageCountChanged);
    // The count starts at 0, so this is no change and stays silent. Of the two calls with 3 below,
    // the first alone emits.
    renderer.setPageCount(0);
    EXPECT_EQ(changes.count(), 0);
    renderer.setPageCount(3);
    renderer.setPageCount(3);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 3);
    EXPECT_EQ(renderer.property("pageCount").toInt(), 3);
}

TEST(DocumentRenderer, SourcePathPrefersTheExplicitOne)
{
    BareRenderer renderer;
    const QString id = QStringLiteral("0c8a5e3e-4f1d-4d8c-9a55-2a61c2b7e0f4");
    renderer.setFiles(entry::Files(u"/library", entry::Id(id)));
    EXPECT_EQ(renderer.sourcePath("pdf"), "/library/" + id + ".pdf");
    EXPECT_EQ(renderer.sourcePath("epub"), "/library/" + id + ".epub");
    // From here the id and the suffix no longer matter: the explicit path is returned as it was
    // given.
    renderer.setSourcePath("/elsewhere/file.pdf");
    EXPECT_EQ(renderer.sourcePath("pdf"), "/elsewhere/file.pdf");
}

TEST(DocumentRenderer, AbortSetsItsOwnInterrupterOnly)
{
    BareRenderer renderer;
    Interrupter workers(QStringLiteral("document render"));
    // The lent interrupter belongs to the caller and may serve other work, so abort must leave it
    // alone.
    renderer.activeInterrupter = &workers;
    // Through the meta-object system, as queued calls from another thread arrive.
    QMetaObject::invokeMethod(&renderer, "abort");
    EXPECT_TRUE(renderer.interrupter().isInterrupted());
    EXPECT_FALSE(workers.isInterrupted());
}

TEST(RendererRegistry, MakesWhatIsRegisteredAndWarnsOfTheRest)
{
    Factory<DocumentRenderer> registry;
    registry.add("bare", [] { return std::make_unique<BareRenderer>(); });
    EXPECT_NE(registry.create("bare"), nullptr);
    // The capture begins after the successful create, so the exact comparison below sees the
    // warning for the unknown key and nothing else.
    qztest::CategoryLogCapture log("qz.worker.factory");
    EXPECT_EQ(registry.create("notebook"), nullptr);
    EXPECT_EQ(log.messages(), std::vector<QString> {"Factory: unknown key 'notebook'"});
    registry.clear();
    EXPECT_EQ(registry.create("bare"), nullptr);
}

TEST(ExporterRegistry, ExportTypesSelectTheirKeys)
{
    using Type = DocumentWorkerExportSettings::Type;
    const std::vector<std::pair<Type, QString>> rows = {
        {Type::Pdf, "pdf"},        {Type::Png, "png"},   {Type::Svg, "svg"},
        {Type::QzBundle, "qzdoc"}, {Type::Html, "html"},
    };
    for (const auto &[type, key] : rows)
        EXPECT_EQ(exporterKey(type), key) << static_cast<int>(type);
}
