/*
 * Tests the adaptor between a foreign layer and the scene, the index read from link URLs, and the
 * way a scene holds one layer and looks up links in it. The layer works in page coordinates, with
 * x counted from the left edge; the scene puts x = 0 at the middle of the page, so half the page
 * width is subtracted on the way out and y stays the same. The fake layer notes its calls in a
 * shared record, which can be read even after the layer is destroyed.
 */
#include "scene/model/foreignbackground.h"

#include "model/foreignbackground-test-support.h"
#include "model/scene-test-support.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qztest::FakeForeignLayer;
using qztest::ForeignLayerRecord;
using qztest::SceneTest;

// An adaptor together with a view of the layer it owns. The raw pointer lets a test fill in links
// and glyphs after construction, and it is valid only while the adaptor lives.
struct AdaptedLayer
{
    std::shared_ptr<ForeignLayerRecord> record = std::make_shared<ForeignLayerRecord>();
    FakeForeignLayer *layer = nullptr;
    std::unique_ptr<scene::ForeignLayerAdaptor> adaptor;

    explicit AdaptedLayer(QSizeF size)
    {
        auto owned = std::make_unique<FakeForeignLayer>(size, record);
        layer = owned.get();
        adaptor = std::make_unique<scene::ForeignLayerAdaptor>(std::move(owned));
    }
};

TEST(ForeignLayerAdaptorTest, TranslatesBetweenPageAndSceneCoordinates)
{
    AdaptedLayer page(QSizeF(1000, 1400));
    // Must be set before the first call to links(), because the adaptor keeps the answer it gets
    // then.
    page.layer->pageLinks = {{QRectF(100, 200, 50, 20), QStringLiteral("https://a")}};
    page.layer->pageGlyphs = {{QPointF(10, 30), QRectF(10, 20, 8, 12), QChar(u'x')}};

    EXPECT_EQ(page.adaptor->size(), QSizeF(1000, 1400));
    ASSERT_EQ(page.adaptor->links().size(), 1);
    // Half of the page width is 500, so x goes from 100 to 100 - 500 = -400.
    EXPECT_EQ(page.adaptor->links()[0].rect, QRectF(-400, 200, 50, 20));
    EXPECT_EQ(page.adaptor->links()[0].destinationUrl, QStringLiteral("https://a"));
    ASSERT_EQ(page.adaptor->glyphs().size(), 1);
    EXPECT_EQ(page.adaptor->glyphs()[0],
              (Glyph {QPointF(-490, 30), QRectF(-490, 20, 8, 12), QChar(u'x')}));

    const scene::ForeignLayerRenderRequest request {QSize(256, 128), QPointF(-500, 64), 0.5,
                                                    QStringLiteral("dark")};
    EXPECT_EQ(page.adaptor->render(request).size(), QSize(256, 128));
    ASSERT_TRUE(page.record->lastRequest.has_value());
    // A request goes the other way, from scene to page: -500 + 500 = 0. The shift is not
    // multiplied by the scale of 0.5.
    EXPECT_EQ(page.record->lastRequest->origin, QPointF(0, 64));
    EXPECT_EQ(page.record->lastRequest->size, QSize(256, 128));
    EXPECT_EQ(page.record->lastRequest->scale, 0.5);
    EXPECT_EQ(page.record->lastRequest->option, QStringLiteral("dark"));
}

TEST(ForeignLayerAdaptorTest, AsksTheLayerForLinksAndGlyphsOnce)
{
    AdaptedLayer page(QSizeF(800, 600));
    page.layer->pageLinks = {{QRectF(0, 0, 10, 10), QStringLiteral("https://a")}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(page.adaptor->links().size(), 1);
        EXPECT_TRUE(page.adaptor->glyphs().isEmpty());
    }
    EXPECT_EQ(page.record->linkCalls, 1);
    // An empty glyph list is kept like any other.
    EXPECT_EQ(page.record->glyphCalls, 1);
    EXPECT_EQ(page.adaptor->links()[0].rect, QRectF(-400, 0, 10, 10));

    EXPECT_EQ(page.adaptor->resolveLink(page.adaptor->links()[0]).destinationUrl,
              QStringLiteral("https://a#resolved"));
    // The adaptor takes the layer with it, so page.layer must not be used from here on.
    page.adaptor.reset();
    EXPECT_TRUE(page.record->destroyed);
}

TEST(SceneLinkTest, IndexReadsTheProgramsOwnLinkSchemes)
{
    struct Row
    {
        const char *url;
        int index;
    };
    // The scheme has to match from the first character, and a number too large for an int gives -1
    // instead of a cut-off value.
    const std::vector<Row> rows = {
        {"qzinternal://index=12", 12},
        {"qzcheckbox://index=120", 120},
        {"qz://index=0", 0},
        {"qzinternal://index=99999999999", -1},
        {"qzinternal://index=abc", -1},
        {"xqzinternal://index=3", -1},
        {"https://example.org/?index=3", -1},
        {"", -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.url);
        const SceneLink link {QRectF(), QString::fromUtf8(row.url)};
        EXPECT_EQ(link.index(), row.index);
        // Validity does not depend on the index: the abc row gives -1 and is still a valid link.
        EXPECT_EQ(link.isValid(), *row.url != '\0');
    }
}

TEST_F(SceneTest, SecondForeignLayerReplacesTheFirst)
{
    const auto first = std::make_shared<ForeignLayerRecord>();
    const auto second = std::make_shared<ForeignLayerRecord>();
    EXPECT_EQ(scene->foreignLayer(), nullptr);
    qztest::CategoryLogCapture log("qz.scene");
    scene->setForeignLayer(std::make_unique<FakeForeignLayer>(QSizeF(1000, 1400), first));
    // Setting a layer on a scene that has none is silent; only the replacement below warns.
    EXPECT_TRUE(log.messages().empty());
    scene->setForeignLayer(std::make_unique<FakeForeignLayer>(QSizeF(800, 1000), second));

    EXPECT_EQ(log.messages(), std::vector<QString>({"overwriting foreign background layer"}));
    EXPECT_TRUE(first->destroyed);
    EXPECT_FALSE(second->destroyed);
    ASSERT_NE(scene->foreignLayer(), nullptr);
    EXPECT_EQ(scene->foreignLayer()->size(), QSizeF(800, 1000));
}

TEST_F(SceneTest, LinkAtFindsTheFirstPageLinkUnderThePoint)
{
    // Without a foreign layer the lookup gives a default link.
    EXPECT_EQ(scene->linkAt(QPointF(0, 0)), SceneLink());

    const auto record = std::make_shared<ForeignLayerRecord>();
    auto layer = std::make_unique<FakeForeignLayer>(QSizeF(1000, 1400), record);
    layer->pageLinks = {{QRectF(100, 200, 50, 20), QStringLiteral("https://first")},
                        {QRectF(90, 190, 100, 100), QStringLiteral("https://second")}};
    scene->setForeignLayer(std::move(layer));

    struct Row
    {
        std::string name;
        QPointF point;
        SceneLink expected;
    };
    // On this page, 1000 wide, scene point (-390, 210) is page point (110, 210), which lies in
    // both rectangles, so list order decides. (-320, 280) becomes (180, 280), inside the second
    // alone. (110, 210) becomes (610, 210) and hits nothing.
    const std::vector<Row> rows = {
        {"both links: the first", {-390, 210}, {{-400, 200, 50, 20}, "https://first#resolved"}},
        {"only the second", {-320, 280}, {{-410, 190, 100, 100}, "https://second#resolved"}},
        {"page coordinates are not scene coordinates", {110, 210}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(scene->linkAt(row.point), row.expected);
    }
    // Three lookups share one request to the layer.
    EXPECT_EQ(record->linkCalls, 1);
}

} // namespace
