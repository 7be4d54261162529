/*
 * Checks how images enter a scene through SceneController, as floating items, from files or inline
 * in text, and how a lasso cuts a picture out of a page. The tests call the controller, let the
 * fixture settle so that the posted work is done, and then read the result back in a callback that
 * the fixture runs with the scene. Floating images are looked for on the first layer only, while
 * inline images and items put at the cursor are searched for in every node of the tree. A signal
 * spy has to exist before the call whose signal it counts. The last test needs no scene and runs
 * the pixel scan on a plain image.
 */
#include "controller-fixture.h"
#include "controller/itemselectionedit.h"

#include "controller/snippet.h"

#include "scene/model/sceneitem-image.h"
#include "scene/model/sceneitem-line.h"
#include "scene/model/scenetreenode.h"
#include "scene/text/scenetextitem.h"

#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using controllertest::ControllerFixture;
using controllertest::strokeAt;

QImage solidImage(int width, int height, QColor color = Qt::blue)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// The free image items of the first layer, in scene coordinates.
std::vector<QRectF> freeImages(ControllerFixture &fixture)
{
    // The callback fills this by reference, so the return below relies on onScene having finished
    // the callback by then.
    std::vector<QRectF> rects;
    fixture.onScene(
        fixture.pageId(),
        [&](Scene &scene) {
            const auto node = scene.tree().findNode(scene.layerIdAt(0));
            // Item bounds are relative to their node. Mapping them to the scene makes them
            // comparable with the positions the tests pass to the controller.
            for (const SceneItemPtr &item : node->items(SceneItem::Image))
                rects.push_back(scene.mapRectFromNode(item->boundingRect(), node->id));
        },
        false);
    return rects;
}

// Leaves the page with a focused root document, so that later pastes and inserts go into text. A
// textWidth of 0 or less leaves the width to the defaults of createRootDocument.
std::shared_ptr<SceneController> pageWithText(ControllerFixture &fixture, double textWidth = 0)
{
    auto controller = fixture.controller();
    if (textWidth > 0)
        controller->createRootDocument(scene::ParagraphStyle::paragraph(), textWidth);
    else
        controller->createRootDocument();
    controller->focusRootDocument();
    fixture.settle();
    return controller;
}

TEST(SceneControllerImages, AFloatingImageIsCentredOnItsPositionAndSelected)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    // An image of 40 by 20 centred on (100, 200) covers x from 80 to 120 and y from 190 to 210;
    // the given point is not its corner.
    controller->pasteClipboardContentAsFloatingSceneImage(
        controllertest::clipboardOf({}, solidImage(40, 20)), QPointF(100, 200));
    // Content with text is no floating image.
    controller->pasteClipboardContentAsFloatingSceneImage(
        controllertest::clipboardOf("x", solidImage(40, 20)), QPointF(0, 0));
    fixture.settle();
    const std::vector<QRectF> images = freeImages(fixture);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].center(), QPointF(100, 200));
    EXPECT_EQ(images[0].size(), QSizeF(40, 20));
    // No selection call is made in this test, so the paste itself has to select what it placed.
    EXPECT_EQ(controller->itemSelection()->itemCount(), 1);
    EXPECT_TRUE(controller->itemSelection()->containsImage());
}

TEST(SceneControllerImages, ImageFilesAreReadOnlyFromLocalFiles)
{
    ControllerFixture fixture;
    auto controller = fixture.controller();
    const QString path = fixture.dir.filePath(QStringLiteral("dropped.png"));
    // Asserted, because without the file on disk the last insert would fail for a reason that has
    // nothing to do with the rule under test.
    ASSERT_TRUE(solidImage(30, 30).save(path));
    // The two urls that must be refused, a remote one and a missing file, use the position (0, 0),
    // the good one (50, 60). The centre checked at the end therefore tells which call made the
    // single image.
    controller->insertImageFileAsSceneItem(QUrl(QStringLiteral("https://127.0.0.1/x.png")),
                                           QPointF(0, 0));
    controller->insertImageFileAsSceneItem(QUrl::fromLocalFile(fixture.dir.filePath("none.png")),
                                           QPointF(0, 0));
    controller->insertImageFileAsSceneItem(QUrl::fromLocalFile(path), QPointF(50, 60));
    fixture.settle();
    const std::vector<QRectF> images = freeImages(fixture);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].center(), QPointF(50, 60));
}

TEST(SceneControllerImages, InlineImagesFitTheTextColumnAndAreAnnounced)
{
    struct Row
    {
        const char *name;
        int width;
        double textWidth;
        double expectedWidth;
    };
    // The expected width is the smaller of the image's and the column's: 200 stays 200 in a column
    // of 900, and 1800 shrinks to 900.
    const std::vector<Row> rows = {
        {"narrower than the text", 200, 900, 200},
        {"wider than the text", 1800, 900, 900},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControllerFixture fixture;
        auto controller = pageWithText(fixture, row.textWidth);
        QSignalSpy pasted(controller.get(), &SceneController::imagePasted);
        // A null image must neither add an item nor announce a paste; the count of exactly one
        // signal below covers this call too.
        controller->insertImageAsSceneItem(QImage());
        controller->pasteClipboardContent(
            controllertest::clipboardOf({}, solidImage(row.width, 100)));
        // The wait runs the event loop until the signal comes or five seconds have passed. The
        // settle after it gives an unwanted second signal time to arrive before the count is
        // checked.
        ASSERT_TRUE(pasted.wait(5000));
        fixture.settle();
        EXPECT_EQ(pasted.count(), 1);
        double width = 0;
        fixture.onScene(fixture.pageId(), [&](Scene &scene) {
            // The page holds one image, so the width found last is its width, whichever node
            // carries it.
            for (const auto &node : scene.tree().sortedNodes()) {
                for (const SceneItemPtr &item : node->items(SceneItem::Image))
                    width = item->boundingRect().width();
            }
        });
        EXPECT_NEAR(width, row.expectedWidth, 0.5);
    }
}

TEST(SceneControllerImages, ItemsAtTheCursorAreCentredOnTheTextAxis)
{
    ControllerFixture fixture;
    auto controller = pageWithText(fixture);
    QList<SceneItemPtr> items;
    // Both strokes start well to the right of x = 0, so they pass the check below only if the
    // insert really moves them.
    items.append(std::make_shared<SceneLineItem>(strokeAt(100, 0)));
    items.append(std::make_shared<SceneLineItem>(strokeAt(120, 30)));
    QRectF source;
    for (const SceneItemPtr &item : items)
        source = source.united(item->boundingRect());
    // An empty list must add nothing, or the count of two lines below would not hold.
    controller->insertItemsAtCursorPosition({});
    controller->insertItemsAtCursorPosition(items);
    fixture.settle();
    QRectF placed;
    int count = 0;
    fixture.onScene(fixture.pageId(), [&](Scene &scene) {
        for (const auto &node : scene.tree().sortedNodes()) {
            for (const SceneItemPtr &item : node->items(SceneItem::Line)) {
                placed = placed.united(scene.mapRectFromNode(item->boundingRect(), node->id));
                ++count;
            }
        }
    });
    EXPECT_EQ(count, 2);
    // The items move as one group. The width of their union stays that of the source, whereas
    // centring each stroke by itself would lose the offset of 20 between them.
    EXPECT_NEAR(placed.center().x(), 0, 0.5);
    EXPECT_NEAR(placed.width(), source.width(), 0.5);
    // The caller's items are untouched.
    EXPECT_EQ(items[0]->boundingRect(), strokeAt(100, 0).boundingRect());
}

TEST(SceneControllerImages, ALassoCutsASnippetScaledAsAsked)
{
    struct Row
    {
        const char *name;
        std::vector<QPointF> lasso;
        double scale;
        bool expected;
    };
    // Two points, or three on one line, enclose no area, so no snippet is announced for them.
    const std::vector<Row> rows = {
        {"closed lasso", {{0, 0}, {80, 0}, {80, 60}, {0, 60}}, 2.0, true},
        {"two points", {{0, 0}, {80, 60}}, 1.0, false},
        {"three points on a line", {{0, 0}, {40, 0}, {80, 0}}, 1.0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ControllerFixture fixture;
        auto controller = fixture.controller();
        Line lasso;
        lasso.setTool(Line::SelectionTool);
        for (const QPointF &p : row.lasso) {
            LinePoint point;
            point.x = static_cast<float>(p.x());
            point.y = static_cast<float>(p.y());
            point.setWidth(1.0f);
            lasso.points.append(point);
        }
        QSignalSpy copied(controller.get(), &SceneController::snippetCopied);
        controller->createImageSnippetFromStroke(lasso, row.scale);
        fixture.settle();
        // The second settle lets work finish that was only posted during the first one.
        fixture.settle();
        ASSERT_EQ(copied.count(), row.expected ? 1 : 0);
        if (!row.expected)
            continue;
        const auto items = copied.at(0).at(0).value<QList<std::shared_ptr<SceneItem>>>();
        ASSERT_EQ(items.size(), 1);
        const auto *image = asImageItem(items[0].get());
        ASSERT_NE(image, nullptr);
        // The snippet's item belongs to no tree, so it carries no id yet.
        EXPECT_TRUE(image->id.isNull());
        // The factor is fixed at 2 because the only row that gets this far asks for 2.0; another
        // accepted row with its own scale would need row.scale here.
        EXPECT_EQ(image->bounds.transform, QTransform::fromScale(2, 2));
        // The lasso is 80 wide with a line width of 1, which makes about 81. The rectangle stays
        // unscaled, since the scale lies in the transform alone.
        EXPECT_NEAR(image->bounds.rect.width(), 81, 2);
        // The picture stays on the page as a resource; the item is in no tree.
        EXPECT_TRUE(freeImages(fixture).empty());
    }
}

TEST(SceneControllerImages, OpaqueBoundsFindTheVisiblePixels)
{
    QImage image(10, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    EXPECT_TRUE(snippet::opaqueBounds(image).isNull());
    // An alpha of 1 out of 255 already counts as visible, so this faint black pixel sets the top
    // left corner.
    image.setPixel(2, 3, qRgba(0, 0, 0, 1));
    image.setPixel(7, 5, qRgba(255, 255, 255, 255));
    // A QRect made from two points includes both of them, so the result is 6 wide and 3 high.
    EXPECT_EQ(snippet::opaqueBounds(image), QRect(QPoint(2, 3), QPoint(7, 5)));
    // Grayscale8 has no alpha channel; the answer for such an image is a null rectangle, not the
    // whole image.
    EXPECT_TRUE(snippet::opaqueBounds(image.convertToFormat(QImage::Format_Grayscale8)).isNull());
}

} // namespace
