/*
 * Renders a whole scene into a small image and checks which items are painted, what is logged and
 * that no stroke renderer is left afterwards. The items count their paints, which tells one that
 * was skipped from one painted where it cannot be seen. prepareContext() gives a context its image
 * and target; a test then changes the settings it is about and calls render(), with no begin() or
 * end() of its own.
 */
#include "scene/model/scene.h"

#include "model/scene-test-support.h"
#include "model/scenetreenode-test-support.h"

#include "scene/render/scenerendercontext.h"

#include "testsupport/category-log.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <string>
#include <vector>

namespace {

using qztest::SceneTest;

// A 100 x 100 pass over scene (0, 0, 100, 100), the image red until painted.
void prepareContext(SceneRenderContext &context)
{
    context.allocateImage(100, 100, QImage::Format_ARGB32_Premultiplied);
    // Red is neither the page's white nor the item's blue, so a pixel that nothing touched can be
    // told apart.
    context.ownedImage.fill(Qt::red);
    context.targetRect = QRect(0, 0, 100, 100);
}

TEST_F(SceneTest, RenderWithoutATargetRectPaintsNothing)
{
    const auto item = scenetest::label("stroke", QRectF(10, 10, 20, 20));
    layer(0).appendItem(item);
    SceneRenderContext context;
    prepareContext(context);
    // Has to follow prepareContext(), which sets a real rectangle.
    context.targetRect = QRect();
    // The capture must exist before render() is called, or the message would be missed.
    qztest::CategoryLogCapture log("qz.scene", true);

    scene->render(context);

    EXPECT_EQ(item->paints, 0);
    EXPECT_FALSE(context.hasStrokeRenderer());
    // The pixel lies outside the item, which ends at 30, so red here means that not even the
    // background was filled.
    EXPECT_EQ(QColor(context.ownedImage.pixel(50, 50)), QColor(Qt::red));
    EXPECT_EQ(log.messages(),
              std::vector<QString>({"(scene) nothing to draw, skipping render pass"}));
}

TEST_F(SceneTest, RenderPaintsTheLayersAndReportsItsPhases)
{
    const auto item = scenetest::label("stroke", QRectF(10, 10, 20, 20));
    item->colour = Qt::blue;
    layer(0).appendItem(item);
    SceneRenderContext context;
    prepareContext(context);
    qztest::CategoryLogCapture log("qz.scene", true);

    scene->render(context);

    EXPECT_EQ(item->paints, 1);
    EXPECT_FALSE(context.hasStrokeRenderer());
    // (20, 20) is inside the item's 10 to 30 square and (80, 80) is outside it, so the second
    // pixel shows the page fill replacing the red.
    EXPECT_EQ(QColor(context.ownedImage.pixel(20, 20)), QColor(Qt::blue));
    EXPECT_EQ(QColor(context.ownedImage.pixel(80, 80)), QColor(Qt::white));
    // Stops the test if there is no message, since the next check reads the first one.
    ASSERT_EQ(log.messages().size(), 1u);
    // The timings differ from run to run, so only the names, their order and the three decimals
    // are fixed.
    EXPECT_TRUE(log.messages()[0].contains(
        QRegularExpression("^\\(scene\\) rendered in \\d+\\.\\d{3}ms, begin=\\d+\\.\\d{3}, "
                           "template=\\d+\\.\\d{3}, rootDoc=\\d+\\.\\d{3}, tree=\\d+\\.\\d{3}$")))
        << log.messages()[0].toStdString();
}

TEST_F(SceneTest, RootTextIsPaintedWhereItOrItsPendingLinesMeetTheTarget)
{
    auto text = std::make_shared<qztest::CountingTextItem>(scene->authors(), nullptr);
    text->setTextWidth(50);
    scene->setRootTextItem(text);
    text->setCursorIndex(0, 1);
    // The box and one pending line below it.
    const double reach = text->boundingRect().height() + text->pendingLineHeight();

    struct Row
    {
        std::string name;
        double top;
        int pendingLines = 0;
        QTransform transform;
        bool drawRootText = true;
        bool visible = true;
        bool painted = false;
    };
    // A top of 10 - reach puts the end of the pending line at y = 10, inside the target; -10 -
    // reach ends it at -10, just above. In the transform row, 210 - 200 gives 10, the place of the
    // first row.
    const std::vector<Row> rows = {
        {"inside", 10, 0, {}, true, true, true},
        {"below the target", 110, 0, {}, true, true, false},
        {"above, its pending line reaches in", 10 - reach, 1, {}, true, true, true},
        {"above, its pending line stops short", -10 - reach, 1, {}, true, true, false},
        {"moved in by the transform", 210, 0, QTransform::fromTranslate(0, -200), true, true, true},
        {"root text not wanted", 10, 0, {}, false, true, false},
        {"root text hidden", 10, 0, {}, true, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // All rows use the same text item, so each sets position, cursor, visibility and count
        // again and takes nothing over from the row before.
        text->setPosition(QPointF(10, row.top));
        // Rows without pending lines pass index -1 and a count of 0, which undoes the cursor set
        // before the loop or by an earlier row.
        text->setCursorIndex(row.pendingLines > 0 ? 0 : -1, row.pendingLines);
        scene->setRootDocumentVisible(row.visible);
        text->paints = 0;
        SceneRenderContext context;
        prepareContext(context);
        context.setTransform(row.transform);
        context.drawRootText = row.drawRootText;

        scene->render(context);

        EXPECT_EQ(text->paints, row.painted ? 1 : 0);
    }
}

} // namespace
