/*
 * Checks the drawing of document covers, triangles and drag icons, mostly by reading single pixels
 * or path bounds. Covers are painted into an image through drawCover(), so no window or scene is
 * needed. The cache key tests make sure that covers which look different don't share a key.
 */
#include "ui/documentcover.h"
#include "ui/dragiconimageprovider.h"
#include "ui/triangleitem.h"

#include "testsupport/qstring-print.h"

#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(DocumentCover, DefaultNotebookKey)
{
    DocumentCover cover;
    cover.setDocumentType(DocumentCover::Notebook);
    cover.setSize(QSizeF(200, 260));
    EXPECT_EQ(cover.cacheKey(), "1:1:#ffffffff:#ff000000:#ffffffff:0:200x260");
    // The fractional width has to stay in the key, since rounding 199.5 to 200 would give two
    // sizes the same key.
    cover.setWidth(199.5);
    EXPECT_EQ(cover.cacheKey(), "1:1:#ffffffff:#ff000000:#ffffffff:0:199.5x260");
}

TEST(DocumentCover, KeyChangesWithEverythingThatChangesThePicture)
{
    // The three covers differ from each other in one or two properties only, so equal keys would
    // mean that scale or antialiasing is left out.
    DocumentCover plain;
    plain.setDocumentType(DocumentCover::Pdf);
    plain.setSize(QSizeF(100, 130));
    DocumentCover scaled;
    scaled.setDocumentType(DocumentCover::Pdf);
    scaled.setSize(QSizeF(100, 130));
    scaled.setDecorationScale(2);
    DocumentCover smoothed;
    smoothed.setDocumentType(DocumentCover::Pdf);
    smoothed.setSize(QSizeF(100, 130));
    smoothed.setAntialiasing(true);
    EXPECT_NE(plain.cacheKey(), scaled.cacheKey());
    EXPECT_NE(plain.cacheKey(), smoothed.cacheKey());
    EXPECT_NE(scaled.cacheKey(), smoothed.cacheKey());
}

TEST(DocumentCover, SettersNotifyOnlyOnChange)
{
    DocumentCover cover;
    QSignalSpy changed(&cover, &DocumentCover::propertyChanged);
    // A difference of 1e-14 is rounding noise and counts as equal to the default width of 1. White
    // is the default colour, so neither call signals.
    cover.setBorderWidth(1.0 + 1e-14);
    cover.setColor(Qt::white);
    EXPECT_EQ(changed.count(), 0);
    cover.setBorderWidth(2);
    EXPECT_EQ(changed.count(), 1);
}

// The image starts transparent, so pixels the cover doesn't paint stay recognisable. Fractional
// sizes are cut down to whole pixels.
QImage drawCover(DocumentCover &cover)
{
    QImage image(int(cover.width()), int(cover.height()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    cover.drawCover(&painter);
    return image;
}

TEST(DocumentCover, NoBorderNoOutlineButFilledFlap)
{
    DocumentCover cover;
    cover.setDocumentType(DocumentCover::Pdf);
    cover.setSize(QSizeF(100, 130));
    cover.setBorderWidth(0);
    cover.setColor(Qt::darkBlue);
    cover.setFillMode(DocumentCover::Filled);
    const QImage image = drawCover(cover);
    // The flap stays white with a dark cover; no outline on the left edge.
    EXPECT_EQ(image.pixelColor(59 + 5, 30), QColor(Qt::white));
    // Two pixels from the left edge an outline would be the first thing to show; the plain cover
    // colour proves there is none.
    EXPECT_EQ(image.pixelColor(2, 100), QColor(Qt::darkBlue));
}

TEST(TriangleItem, PathsByEdge)
{
    TriangleItem triangle;
    triangle.setSize(QSizeF(10, 20));
    // The default is the top edge: (5, 10), (0, 0) and (10, 0) span 10 x 10, the upper half of the
    // item.
    EXPECT_EQ(triangle.trianglePath().boundingRect(), QRectF(0, 0, 10, 10));
    triangle.setEdge(Qt::TopEdge | Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);
    EXPECT_TRUE(triangle.trianglePath().isEmpty());
    // The corners (0, 20), (10, 20) and (10, 0) span the whole item, although only half of it is
    // filled.
    triangle.setEdge(Qt::RightEdge | Qt::BottomEdge);
    EXPECT_EQ(triangle.trianglePath().boundingRect(), QRectF(0, 0, 10, 20));
}

TEST(DragIconImageProvider, BadgesAndStacks)
{
    DragIconImageProvider provider;
    struct Row
    {
        const char *id;
        QSize size;
        bool badge;
    };
    // The id holds a count, then optionally a width and a height. With the height absent, as in
    // 5/200, the size falls back to 64 x 64.
    for (const Row &row :
         {Row {"1", {64, 64}, true}, Row {"5/200", {64, 64}, true},
          Row {"3/200/150", {200, 150}, true}, Row {"1/200/150", {200, 150}, false}}) {
        const QPixmap pixmap = provider.requestPixmap(row.id, nullptr, {});
        EXPECT_EQ(pixmap.size(), row.size) << row.id;
        const QImage image = pixmap.toImage();
        if (row.size == QSize(64, 64)) {
            EXPECT_EQ(pixmap.devicePixelRatio(), 2) << row.id;
            EXPECT_EQ(image.pixelColor(32, 8).black(), 255) << row.id;
        } else {
            // The badge's circle sits at (width - 40, 5), 30 units across.
            const QColor centre = image.pixelColor(row.size.width() - 25, 8);
            EXPECT_EQ(centre.alpha() == 255 && centre.red() < 60, row.badge) << row.id;
        }
    }
}

} // namespace
