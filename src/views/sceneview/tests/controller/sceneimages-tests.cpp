/*
 * Checks how SceneImages puts images on a page: into the page text, as free items on the first
 * layer, from a file, or as a snippet cut out by a lasso. The fixture wires a SceneImages to the
 * page's poster, and page() reads the result back from the scene as a text length and image
 * rectangles. Refused input shows up as an unchanged page. The last test calls the static item
 * factory directly, inside a scene.
 */
#include "page-fixture.h"

#include "controller/sceneimages.h"

#include "scene/editing/sceneparticipant.h"
#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"
#include "scene/model/scenetreenode.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QImage filledImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    return image;
}

// A notebook's first page and its images' collaborator.
struct ImagesFixture : controllertest::PageFixture
{
    // The poster comes from the base class, which is constructed before the images member that
    // uses it.
    ImagesFixture() : images(poster) { }

    // The length of the page text (-1 without one) and the rectangles of the free images
    // of the first layer, in the scene.
    std::pair<int, std::vector<QRectF>> page()
    {
        // Starting at -1 keeps a page without a text item apart from one whose text is empty,
        // which gives 0.
        std::pair<int, std::vector<QRectF>> seen {-1, {}};
        onScene(
            pageId(),
            [&](Scene &scene) {
                if (scene.rootText())
                    seen.first = scene.rootText()->length();
                const auto node = scene.tree().findNode(scene.layerIdAt(0));
                for (const SceneItemPtr &item : node->items(SceneItem::Image)) {
                    // The cast relies on the filter above, which asks the node for image items
                    // only. An item's rectangle is local, so its transform is applied first and
                    // the node's origin added after that to reach scene coordinates.
                    const auto *image = static_cast<const SceneImageItem *>(item.get());
                    seen.second.push_back(image->bounds.transform.mapRect(image->bounds.rect)
                                              .translated(node->origin()));
                }
            },
            false);
        return seen;
    }

    SceneImages images;
};

TEST(SceneImages, AnImageGoesIntoThePageTextOnlyWhenThereIsOne)
{
    ImagesFixture fixture;
    // The callback owns a share of the counter, so the counter stays valid however long the
    // callback is kept, and it is atomic because the callback may run on another thread.
    auto pasted = std::make_shared<std::atomic<int>>(0);
    const auto count = [pasted] { ++*pasted; };
    // Without page text neither a real nor a null image may create one, and the callback must stay
    // silent because nothing was pasted.
    fixture.images.insertIntoText(filledImage(40, 30), count);
    fixture.images.insertIntoText(QImage(), count);
    EXPECT_EQ(fixture.page().first, -1);
    EXPECT_EQ(pasted->load(), 0);

    // Gives the page a text with the focus, so that the insertion has a cursor to go to.
    fixture.onScene(fixture.pageId(), [](Scene &scene) {
        scene.createRootDocument(std::nullopt);
        scene.participant()->focusAtPoint(std::nullopt, false);
    });
    // The length is compared and not fixed, since the test asks only that the image takes up room
    // in the text.
    const int before = fixture.page().first;
    fixture.images.insertIntoText(filledImage(40, 30), count);
    EXPECT_GT(fixture.page().first, before);
    EXPECT_EQ(pasted->load(), 1);
}

TEST(SceneImages, AFloatingImageTakesOnlyAClipboardThatHoldsNothingElse)
{
    struct Row
    {
        const char *name;
        QString text;
        QImage image;
        std::size_t images;
    };
    const std::vector<Row> rows = {
        {"an image alone", {}, filledImage(20, 10), 1},
        {"an image with text", QStringLiteral("caption"), filledImage(20, 10), 0},
        {"no image", {}, QImage(), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ImagesFixture fixture;
        SceneClipboardText content;
        content.text = row.text;
        content.image = row.image;
        fixture.images.insertFloating(content, QPointF(300, 200));
        const std::vector<QRectF> images = fixture.page().second;
        ASSERT_EQ(images.size(), row.images);
        if (!images.empty()) {
            // The position is the image's centre and a pixel is one scene unit: 20 by 10 at (300,
            // 200) covers x 290 to 310 and y 195 to 205.
            EXPECT_EQ(images[0].center(), QPointF(300, 200));
            EXPECT_EQ(images[0].size(), QSizeF(20, 10));
        }
    }
}

TEST(SceneImages, AnImageFileIsReadOnlyFromALocalFileThatHoldsOne)
{
    ImagesFixture fixture;
    const QString path = fixture.dir.path() + QStringLiteral("/picture.png");
    ASSERT_TRUE(filledImage(16, 12).save(path));
    const QString notAnImage = fixture.dir.path() + QStringLiteral("/notes.txt");
    QFile text(notAnImage);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    // Closed before use, so that the bytes are on disk and the file is refused for its content,
    // not for being empty.
    text.close();
    // A remote address, a file that holds no image and a missing file are tried in turn before the
    // valid one, so a single check for an empty page covers the three.
    fixture.images.insertFile(QUrl(QStringLiteral("https://127.0.0.1/picture.png")), {});
    fixture.images.insertFile(QUrl::fromLocalFile(notAnImage), {});
    fixture.images.insertFile(QUrl::fromLocalFile(path + QStringLiteral(".missing")), {});
    EXPECT_TRUE(fixture.page().second.empty());
    fixture.images.insertFile(QUrl::fromLocalFile(path), QPointF(50, 60));
    const std::vector<QRectF> images = fixture.page().second;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].center(), QPointF(50, 60));
}

TEST(SceneImages, ALassoSnippetIsAnnouncedByTheCollaboratorScaledAsAsked)
{
    ImagesFixture fixture;
    // The lasso is an outline of 80 by 60 given by its four corners; the last point is not joined
    // back to the first.
    Line lasso;
    lasso.setTool(Line::SelectionTool);
    for (const QPointF &p : {QPointF(0, 0), QPointF(80, 0), QPointF(80, 60), QPointF(0, 60)}) {
        LinePoint point;
        point.x = static_cast<float>(p.x());
        point.y = static_cast<float>(p.y());
        point.setWidth(1.0f);
        lasso.points.append(point);
    }
    QSignalSpy copied(&fixture.images, &SceneImages::snippetCopied);
    fixture.images.createSnippet(lasso, 3.0);
    // The signal may arrive before the wait begins, and wait then times out although the snippet
    // was announced. The count accepts that case.
    ASSERT_TRUE(copied.wait(sceneviewtest::kJobTimeoutMs) || copied.count() == 1);
    const auto items = copied.at(0).at(0).value<QList<std::shared_ptr<SceneItem>>>();
    ASSERT_EQ(items.size(), 1);
    ASSERT_EQ(items[0]->type(), SceneItem::Image);
    // The asked scale of 3 ends up in the item's transform.
    EXPECT_EQ(static_cast<const SceneImageItem *>(items[0].get())->bounds.transform,
              QTransform::fromScale(3, 3));
}

TEST(SceneImages, APersistedItemNeedsAScenesParticipantAndAnImage)
{
    // Without a scene, or with a null image, the result is a null pointer that the caller has to
    // check.
    EXPECT_EQ(SceneImages::createPersistedItem(nullptr, filledImage(4, 4)), nullptr);
    ImagesFixture fixture;
    fixture.onScene(fixture.pageId(), [](Scene &scene) {
        EXPECT_EQ(SceneImages::createPersistedItem(&scene, QImage()), nullptr);
        const auto item = SceneImages::createPersistedItem(&scene, filledImage(4, 2));
        ASSERT_NE(item, nullptr);
        // The rectangle is centred on the item's origin: 4 by 2 pixels start at (-2, -1).
        EXPECT_EQ(item->bounds.rect, QRectF(-2, -1, 4, 2));
    });
}

} // namespace
