/*
 * Exercises SceneImageItem: moving, copying, comparing, hit testing, painting and region tests.
 * The fixture owns a scene whose resource files live in memory. show() encodes a picture as PNG,
 * registers it under a new id and points the item at it; paint() renders the item into an image on
 * a white ground whose pixels the tests read. An item that has not gone through show() refers to
 * an id with no picture behind it, which is how the missing picture is tested.
 */
#include "items/sceneresource-test-support.h"

#include "scene/model/scene.h"
#include "scene/model/sceneitem-image.h"
#include "scene/render/scenerendercontext.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPolygon>

#include <memory>

namespace {

crdt::LwwRegister<QUuid> reference(const QUuid &id)
{
    crdt::LwwRegister<QUuid> value;
    value.value = id;
    value.timestamp = crdt::Id(1, 3);
    return value;
}

// The random id names no stored picture until show() replaces it. The bounds carry the stamp 1:4,
// unlike the 1:3 of the picture reference, so a test can tell which of the two changed.
std::unique_ptr<SceneImageItem> imageItem(QRectF rect, QTransform transform = {})
{
    return std::make_unique<SceneImageItem>(reference(QUuid::createUuid()),
                                            ImageBounds {rect, transform}, crdt::Id(1, 4));
}

// A picture whose border of `border` pixels is transparent.
QImage framedPicture(int size, int border)
{
    QImage picture(size, size, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels; this fill is what makes the border transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // With size 16 and border 4 the blue square covers pixels 4 to 11, that is 8 by 8.
    painter.fillRect(border, border, size - 2 * border, size - 2 * border, Qt::blue);
    return picture;
}

QByteArray encodedPng(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // PNG keeps the alpha channel, so the transparent border of framedPicture() survives encoding.
    image.save(&buffer, "PNG");
    return data;
}

// The bounding box of the pixels of image inside area that are not white.
QRect inkBounds(const QImage &image, const QRect &area)
{
    // Starts null, and uniting a null rectangle with a pixel gives that pixel. If no ink is found
    // the result stays null, with width 0.
    QRect bounds;
    // bottom() and right() of a QRect are the last pixels inside it, hence <= in both loops. The
    // area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != 0xFFFFFFFFu)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

class SceneImageItemTest : public ::testing::Test
{
protected:
    // The scene takes ownership of the resource store through the unique_ptr; io stays behind as a
    // plain pointer for filling it and must not be deleted here.
    SceneImageItemTest()
        : io(new qztest::MemoryResourceIO),
          scene(scene::makeSceneHelpers, nullptr,
                std::unique_ptr<scene::ISceneResourceIOManager>(io))
    { }

    // Stores picture in the scene's table under a new id and makes item show it.
    void show(SceneImageItem &item, const QImage &picture)
    {
        const QUuid id = QUuid::createUuid();
        // The same name keys the bytes in the store and goes into the description, which ties the
        // id to its PNG.
        const QString name = id.toString(QUuid::WithoutBraces) + QStringLiteral(".png");
        io->resources.insert(name, encodedPng(picture));
        ImageDesc desc;
        desc.name.value = name;
        scene.resourceManager().addImage(id, desc);
        // Only the value is replaced, so the reference keeps its old stamp. Nothing is decoded
        // here; RegionTest relies on that.
        item.imageRef.value = id;
        item.setScene(&scene);
    }

    QImage paint(SceneImageItem &item, QSize size, QTransform view = {})
    {
        SceneRenderContext context;
        context.allocateImage(size.width(), size.height(), QImage::Format_ARGB32_Premultiplied);
        context.targetRect = QRect(QPoint(), size);
        // The view is the identity unless a test passes one, so page coordinates equal pixels of
        // the target.
        context.setTransform(view);
        context.begin();
        item.paint(context);
        context.end();
        // QImage shares its data by reference count, so the returned image outlives the local
        // context.
        return context.ownedImage;
    }

    // Must be declared before scene: members are initialised in declaration order, and the
    // constructor wraps this pointer while building the scene.
    qztest::MemoryResourceIO *io;
    Scene scene {scene::makeSceneHelpers};
};

TEST_F(SceneImageItemTest, TransformTakesOnlyStampsWithACounter)
{
    const auto item = imageItem(QRectF(0, 0, 10, 10));
    // A stamp with counter 0 still applies the transform but leaves the bounds timestamp at 1:4.
    item->transform(QTransform::fromScale(2, 2), crdt::Id(9, 0));
    EXPECT_EQ(item->bounds.transform, QTransform::fromScale(2, 2));
    EXPECT_EQ(item->boundsTimestamp, crdt::Id(1, 4));
    item->transform(QTransform::fromTranslate(5, 0), crdt::Id(9, 1));
    EXPECT_EQ(item->boundsTimestamp, crdt::Id(9, 1));
    // A move is applied in page coordinates, after what the transform already does.
    item->translate(QPointF(0, 7));
    // Scaling by 2 gives 20 by 20, then the moves add 5 and 7. Moves applied before the scale
    // would be doubled, to 10 and 14. The rectangle itself never changes, only the transform.
    EXPECT_EQ(item->boundingRect(), QRectF(5, 7, 20, 20));
    EXPECT_EQ(item->bounds.rect, QRectF(0, 0, 10, 10));
}

TEST_F(SceneImageItemTest, CopiesAndEquality)
{
    const auto item = imageItem(QRectF(0, 0, 10, 10));
    item->moveId = crdt::Id(2, 2);
    item->trailingBytes = {1, 2};
    const auto copy = item->clone();
    // A copy drops the move id but keeps the trailing bytes. Neither takes part in isEqual(), as
    // the first two rows below confirm.
    EXPECT_EQ(copy->moveId, crdt::Id());
    EXPECT_EQ(copy->trailingBytes, item->trailingBytes);
    EXPECT_TRUE(copy->isEqual(*item));
    EXPECT_EQ(copy->version(), 2);
    EXPECT_EQ(copy->minVersion(), 2);

    struct Row
    {
        const char *name;
        void (*change)(SceneImageItem &);
        bool equal;
    };
    // The width 10 + 1e-13 is a different double from 10 yet still compares equal, because QRectF
    // compares with a tolerance; 11 does not.
    const std::vector<Row> rows = {
        {"move id", [](SceneImageItem &i) { i.moveId = crdt::Id(7, 7); }, true},
        {"tail", [](SceneImageItem &i) { i.trailingBytes = {9}; }, true},
        {"picture", [](SceneImageItem &i) { i.imageRef.value = QUuid::createUuid(); }, false},
        {"picture timestamp", [](SceneImageItem &i) { i.imageRef.timestamp = crdt::Id(5, 5); },
         false},
        {"bounds timestamp", [](SceneImageItem &i) { i.boundsTimestamp = crdt::Id(5, 5); }, false},
        {"rectangle within fuzz", [](SceneImageItem &i) { i.bounds.rect.setWidth(10 + 1e-13); },
         true},
        {"rectangle", [](SceneImageItem &i) { i.bounds.rect.setWidth(11); }, false},
        {"transform", [](SceneImageItem &i) { i.bounds.transform.rotate(1); }, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh clone for each row keeps the changes from adding up.
        const auto changed = std::static_pointer_cast<SceneImageItem>(item->clone());
        row.change(*changed);
        EXPECT_EQ(changed->isEqual(*item), row.equal);
    }
}

TEST_F(SceneImageItemTest, ContainsMapsThePointBack)
{
    QTransform rotated;
    rotated.rotate(90);
    const auto item = imageItem(QRectF(0, 0, 10, 5), rotated);
    // Turning by 90 degrees maps (x, y) to (-y, x), so the item covers x from -5 to 0 and y from 0
    // to 10. The point (-2, 8) maps back to (8, 2), inside; (2, 8) maps back to (8, -2), outside.
    EXPECT_TRUE(item->contains(QPointF(-2, 8)));
    EXPECT_FALSE(item->contains(QPointF(2, 8)));
    // A transform that cannot be inverted: the point is taken as it is.
    const auto flat = imageItem(QRectF(0, 0, 10, 5), QTransform::fromScale(0, 1));
    // Scaling x by 0 makes the determinant 0. The point (3, 3) is then tested directly against the
    // 10 by 5 rectangle.
    EXPECT_TRUE(flat->contains(QPointF(3, 3)));
}

TEST_F(SceneImageItemTest, PicturePaintsScaledIntoTheRectangle)
{
    const auto item = imageItem(QRectF(2, 2, 10, 10));
    show(*item, qztest::solidImage(QSize(40, 40), Qt::red));
    const QImage target = paint(*item, QSize(20, 20));
    EXPECT_EQ(target.pixel(7, 7), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(3, 3), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(1, 1), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(13, 13), qRgb(255, 255, 255));
    // The 40 pixel picture shrinks to exactly pixels 2 to 11 on both axes, with no colour bleeding
    // past the edge.
    EXPECT_EQ(inkBounds(target, target.rect()), QRect(2, 2, 10, 10));
}

TEST_F(SceneImageItemTest, MissingPictureShowsOutlineAndPlaceholder)
{
    struct Row
    {
        const char *name;
        QRectF rect;
        double scale;
        // Width of the placeholder's ink in target pixels, within two pixels.
        int inkWidth;
    };
    // The placeholder's frame spans 55 of its 64 pixels; it keeps its pixel size on the
    // page whatever the scale, unless the rectangle is smaller.
    const std::vector<Row> rows = {
        {"as large as its pixels", QRectF(0, 0, 120, 100), 1, 55},
        {"scaled item", QRectF(0, 0, 60, 50), 2, 55},
        {"rectangle smaller than the placeholder", QRectF(0, 0, 40, 100), 1, 34},
    };
    // In the second row 60 by 50 at scale 2 gives the same 120 by 100 pixels as the first, hence
    // the same ink. In the third the 64 pixel placeholder shrinks to the width 40, and 55 * 40 /
    // 64 is about 34.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto item = imageItem(row.rect, QTransform::fromScale(row.scale, row.scale));
        item->setScene(&scene);
        // Ten spare pixels leave blank ground below the item, where the check under the outline
        // reads.
        const QSize size = (row.rect.size() * row.scale).toSize() + QSize(10, 10);
        const QImage target = paint(*item, size);
        const QRect placed
            = QRectF(row.rect.topLeft() * row.scale, row.rect.size() * row.scale).toRect();
        // The outline follows the rectangle.
        EXPECT_NE(target.pixel(placed.center().x(), 0), 0xFFFFFFFFu);
        EXPECT_EQ(target.pixel(placed.center().x(), placed.bottom() + 3), 0xFFFFFFFFu);
        // Insetting by 2 pixels keeps the outline out of the measured ink, leaving the placeholder
        // alone.
        const QRect ink = inkBounds(target, placed.adjusted(2, 2, -2, -2));
        EXPECT_NEAR(ink.width(), row.inkWidth, 2);
        EXPECT_NEAR(ink.center().x(), placed.center().x(), 2);
        EXPECT_NEAR(ink.center().y(), placed.center().y(), 2);
    }
}

TEST_F(SceneImageItemTest, RegionTest)
{
    QTransform diamond;
    // QTransform applies the later call first: the square turns about its own centre, then moves
    // to (100, 100). Its corners end 70.7 from there, at about 29.3 and 170.7, just inside the 25
    // and 175 of diamondArea.
    diamond.translate(100, 100);
    diamond.rotate(45);
    const QPolygon diamondArea(
        {QPoint(100, 25), QPoint(175, 100), QPoint(100, 175), QPoint(25, 100)});
    struct Row
    {
        const char *name;
        QRectF rect;
        QTransform transform;
        QImage picture;
        bool decoded;
        QRegion region;
        bool inside;
    };
    // The 16 pixel framed picture is stretched tenfold, so its opaque middle covers 40 to 120. A
    // region from 35 to 125 holds that, one ending at 95 does not. Before decoding the full 0 to
    // 160 counts, so the same region fails.
    const std::vector<Row> rows = {
        {"opaque picture inside",
         QRectF(0, 0, 160, 160),
         {},
         qztest::solidImage({16, 16}, Qt::red),
         true,
         QRegion(0, 0, 160, 160),
         true},
        {"opaque picture partly outside",
         QRectF(0, 0, 160, 160),
         {},
         qztest::solidImage({16, 16}, Qt::red),
         true,
         QRegion(0, 0, 150, 160),
         false},
        {"only the opaque middle inside",
         QRectF(0, 0, 160, 160),
         {},
         framedPicture(16, 4),
         true,
         QRegion(35, 35, 90, 90),
         true},
        {"opaque middle cut",
         QRectF(0, 0, 160, 160),
         {},
         framedPicture(16, 4),
         true,
         QRegion(35, 35, 60, 90),
         false},
        {"picture not decoded yet counts as opaque",
         QRectF(0, 0, 160, 160),
         {},
         framedPicture(16, 4),
         false,
         QRegion(35, 35, 90, 90),
         false},
        {"turned quad in a region around it", QRectF(-50, -50, 100, 100), diamond, QImage(), false,
         QRegion(diamondArea), true},
        {"turned quad with a corner cut", QRectF(-50, -50, 100, 100), diamond, QImage(), false,
         QRegion(diamondArea).subtracted(QRegion(90, 20, 20, 20)), false},
        {"region apart", QRectF(0, 0, 10, 10), {}, QImage(), false, QRegion(50, 50, 10, 10), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto item = imageItem(row.rect, row.transform);
        if (!row.picture.isNull()) {
            show(*item, row.picture);
            if (row.decoded) {
                // Calling image() is what decodes the picture; rows with decoded false skip it on
                // purpose.
                ASSERT_FALSE(item->image().isNull());
            }
        }
        EXPECT_EQ(item->isInRegion(row.region), row.inside);
    }
}

TEST_F(SceneImageItemTest, IntersectsRegionByItsBounds)
{
    const auto item = imageItem(QRectF(0, 0, 10, 10), QTransform::fromTranslate(20, 0));
    EXPECT_TRUE(item->intersectsRegion(QRegion(25, 5, 2, 2)));
    // This region covers the untransformed rectangle but not the item, which lies at x 20 to 30.
    EXPECT_FALSE(item->intersectsRegion(QRegion(0, 0, 10, 10)));
}

} // namespace
