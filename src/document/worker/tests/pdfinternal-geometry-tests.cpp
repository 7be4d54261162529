/*
 * Checks how page coordinates, counted in points from the bottom left with y upwards, turn into
 * pixels from the top left with y downwards, at 227 pixels to 72 points. The first tests fill in a
 * PageBoxes by hand and need no file. The fixture tests build small PDFs, write them to the
 * temporary folder and call the engine functions on them through the wrapper; one of them renders
 * a page and compares the pixels with the computed transform. The last ones read page count,
 * title, author and orientation the same way, null documents included.
 */
#include "pdf-test-support.h"

#include "mupdf/pdfinternal.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace PdfInternal;

namespace {

// Divided in float and only then widened: the result is about 1e-7 off the quotient in double, too
// much for the EXPECT_EQ comparisons of mapped points below, which need the same factor as
// pageTransform.
constexpr double K = static_cast<double>(227.0f / 72.0f);

std::string text(QPointF point)
{
    // Shown when a mapping misses; to_string gives six decimals, finer than the tolerance of 1e-3.
    return "(" + std::to_string(point.x()) + ", " + std::to_string(point.y()) + ")";
}

// Boxes as (left, bottom, right, top).
QRectF box(double left, double bottom, double right, double top)
{
    // Page y grows upwards while QRectF counts from its top, so top() of the result holds the
    // lower edge and bottom() the upper one: box(50, 50, 545, 792) has top() 50, bottom() 792 and
    // a height of 742.
    return QRectF(left, bottom, right - left, top - bottom);
}

} // namespace

TEST(PdfPageTransform, MapsPageSpaceToTheDisplayedPage)
{
    struct Row
    {
        const char *name;
        int rotation;
        std::optional<QRectF> crop;
        QPointF page;
        QPointF device;
    };
    const QRectF a4 = box(0, 0, 595, 842);
    const QRectF crop = box(50, 50, 545, 792);
    // In points, an upright page maps (x, y) to (x, 842 - y), a quarter turn to (y, x), a half
    // turn to (595 - x, y) and three quarters to (842 - y, 595 - x), each then times K. A crop box
    // replaces the page's edges: upright, (545, 50) gives (545 - 50, 792 - 50) = (495, 742). The
    // rotation 7 scales without flipping y.
    const std::vector<Row> rows = {
        {"upright top left", 0, {}, {0, 842}, {0, 0}},
        {"upright bottom right", 0, {}, {595, 0}, {595 * K, 842 * K}},
        {"cropped origin", 0, crop, {50, 792}, {0, 0}},
        {"cropped far corner", 0, crop, {545, 50}, {495 * K, 742 * K}},
        {"quarter turn: bottom left on top", 1, {}, {0, 0}, {0, 0}},
        {"quarter turn: top left on the right", 1, {}, {0, 842}, {842 * K, 0}},
        {"quarter turn cropped", 1, crop, {50, 50}, {0, 0}},
        {"half turn: top right on the bottom left", 2, {}, {595, 842}, {0, 842 * K}},
        {"half turn: bottom right on top", 2, {}, {595, 0}, {0, 0}},
        {"three quarters: top right on top", 3, {}, {595, 842}, {0, 0}},
        {"three quarters: bottom right on the right", 3, {}, {595, 0}, {842 * K, 0}},
        {"three quarters cropped", 3, crop, {545, 792}, {0, 0}},
        {"no quarter turn: plain scale", 7, {}, {10, 20}, {10 * K, 20 * K}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PageBoxes boxes;
        boxes.rotation = row.rotation;
        boxes.mediaBox = a4;
        boxes.hasMediaBox = true;
        if (row.crop) {
            boxes.cropBox = *row.crop;
            boxes.hasCropBox = true;
        }
        const QPointF mapped = pageTransform(boxes).map(row.page);
        EXPECT_NEAR(mapped.x(), row.device.x(), 1e-3) << text(mapped);
        EXPECT_NEAR(mapped.y(), row.device.y(), 1e-3) << text(mapped);
    }
}

TEST(PdfPageTransform, WithoutAMediaBoxTheDisplayedSizeStandsInForIt)
{
    // No media box is set, so the width and height, which already include the rotation, are all
    // there is to go by. The quarter turn sends (x, y) to (y, x): the top left corner (0, 792)
    // lands 792 * K across and 0 down.
    PageBoxes boxes;
    boxes.rotation = 1;
    boxes.width = 792;
    boxes.height = 612;
    // Turned by a quarter: the page is 612 wide and 792 high before its rotation.
    EXPECT_EQ(pageTransform(boxes).map(QPointF(0, 792)), QPointF(792 * K, 0));
    EXPECT_EQ(pageTransform(boxes).mapRect(QRectF(0, 0, 612, 792)).size(),
              QSizeF(792 * K, 612 * K));
}

class PdfGeometry : public PdfFileTest
{ };

TEST_F(PdfGeometry, PageSizeIsTheDisplayedSizeInPagePixels)
{
    pdftest::PdfBuilder builder;
    builder.addPage({});
    pdftest::PageContent turned;
    turned.rotate = 90;
    builder.addPage(turned);
    pdftest::PageContent cropped;
    cropped.cropBox = box(50, 50, 545, 792);
    builder.addPage(cropped);
    const QString path = write("sizes.pdf", builder.build());

    const auto sizeOf = [&](int page) {
        return onPage(path, page,
                      [](DocumentHandle d, PdfInternal::PageHandle p) { return pageSize(d, p); });
    };
    // 595 * 227 / 72 is 1875.9 and 842 * 227 / 72 is 2654.6. The turned page swaps the two, and
    // the cropped one is 545 - 50 = 495 points wide.
    const QSizeF a4 = sizeOf(0);
    EXPECT_NEAR(a4.width(), 1875.9, 0.05);
    EXPECT_NEAR(a4.height(), 2654.6, 0.05);
    EXPECT_NEAR(sizeOf(1).width(), 2654.6, 0.05);
    EXPECT_NEAR(sizeOf(1).height(), 1875.9, 0.05);
    EXPECT_NEAR(sizeOf(2).width(), 495 * 227.0 / 72, 0.05);
    // A default QSizeF is -1 by -1, so null handles yield an invalid size, not one of 0 by 0.
    EXPECT_EQ(pageSize(nullptr, nullptr), QSizeF());
}

TEST_F(PdfGeometry, PageTransformReadsTheRotationAndBoxesOfThePage)
{
    pdftest::PdfBuilder builder;
    pdftest::PageContent page;
    page.cropBox = box(50, 50, 545, 792);
    page.rotate = -270; // a quarter turn clockwise
    builder.addPage(page);
    const QString path = write("boxes.pdf", builder.build());
    const PageBoxes boxes
        = onPage(path, 0, [](DocumentHandle, PdfInternal::PageHandle p) { return pageBoxes(p); });
    // -270 + 360 = 90 degrees, which is one quarter turn.
    EXPECT_EQ(boxes.rotation, 1);
    EXPECT_TRUE(boxes.hasMediaBox);
    EXPECT_EQ(boxes.cropBox, box(50, 50, 545, 792));
    const QTransform transform = onPage(
        path, 0, [](DocumentHandle, PdfInternal::PageHandle p) { return pageTransform(p); });
    // After a quarter turn the bottom left corner of the crop box, not that of the media box, is
    // the origin of the picture.
    EXPECT_EQ(transform.map(QPointF(50, 50)), QPointF(0, 0));
}

// The engine's drawing and the page transform agree: a black square drawn at known page
// coordinates lands where the transform maps them, however the page is turned and cropped.
TEST_F(PdfGeometry, PageTransformMatchesWhereThePageIsDrawn)
{
    for (int rotate : {0, 90, 180, 270}) {
        SCOPED_TRACE("rotate " + std::to_string(rotate));
        pdftest::PdfBuilder builder;
        pdftest::PageContent page;
        page.rotate = rotate;
        page.cropBox = box(20, 30, 500, 800);
        page.content = pdftest::filledRect(QRectF(100, 200, 50, 80), Qt::black);
        builder.addPage(page);
        const QString path = write(QString("drawn-%1.pdf").arg(rotate), builder.build());
        // mapRect returns an upright rectangle for each quarter turn, so topLeft() and
        // bottomRight() below are corners as seen in the picture. Unturned, the left edge is at
        // (100 - 20) * K = 252.2 pixels and the top at (800 - 280) * K = 1639.4.
        const QRectF expected = onPage(path, 0, [](DocumentHandle, PdfInternal::PageHandle p) {
            return pageTransform(p).mapRect(QRectF(100, 200, 50, 80));
        });
        const QSizeF size = onPage(
            path, 0, [](DocumentHandle d, PdfInternal::PageHandle p) { return pageSize(d, p); });
        // The pixels start out undefined, so the white expected around the square has to come from
        // render().
        QImage image(size.toSize(), QImage::Format_RGB32);
        ASSERT_EQ(onPage(path, 0,
                         [&](DocumentHandle, PdfInternal::PageHandle p) {
                             return render(image, p, size, {0, 0}, Off);
                         }),
                  0);
        const QPoint inside = expected.center().toPoint();
        EXPECT_EQ(image.pixel(inside), qRgb(0, 0, 0));
        // Three pixels outside must be white and two inside black, which leaves a narrow band for
        // rounding and blended edges. Two opposite corners together fix both the position and the
        // size of the square.
        EXPECT_EQ(image.pixel((expected.topLeft() - QPointF(3, 3)).toPoint()), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel((expected.bottomRight() + QPointF(3, 3)).toPoint()),
                  qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel((expected.topLeft() + QPointF(2, 2)).toPoint()), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel((expected.bottomRight() - QPointF(2, 2)).toPoint()), qRgb(0, 0, 0));
    }
}

TEST_F(PdfGeometry, MetadataHoldsThePageCountTitleAndAuthor)
{
    // 300 characters beyond ASCII: the title must come back uncut and rightly decoded.
    const QString longTitle(300, QChar(u'\u00e9'));
    const QString path = write("meta.pdf", pdftest::simpleDocument(3, longTitle, "Ann Author"));
    const Metadata metadata = onDocument(path, [](DocumentHandle d) { return readMetadata(d); });
    EXPECT_EQ(metadata.pageCount, 3);
    EXPECT_EQ(metadata.title, longTitle);
    EXPECT_EQ(metadata.author, "Ann Author");

    const QString empty = write("empty-title.pdf", pdftest::simpleDocument(1, "", "someone"));
    const Metadata none = onDocument(empty, [](DocumentHandle d) { return readMetadata(d); });
    // isNull() is the stricter check, as a comparison with an empty string would also accept a
    // title that is empty but not null.
    EXPECT_TRUE(none.title.isNull());
    EXPECT_EQ(none.author, "someone");

    const Metadata nothing = readMetadata(nullptr);
    EXPECT_EQ(nothing.pageCount, 0);
    EXPECT_TRUE(nothing.title.isNull());
    EXPECT_TRUE(nothing.author.isNull());
}

TEST_F(PdfGeometry, OrientationLooksAtTheFirstPagesOnly)
{
    struct Row
    {
        const char *name;
        std::vector<QSizeF> sizes;
        Orientation expected;
    };
    // The portrait page gets index 256, the first one past those looked at. Were it counted, the
    // answer would be Mixed.
    std::vector<QSizeF> late(256, QSizeF(842, 595));
    late.push_back(QSizeF(595, 842));
    const std::vector<Row> rows = {
        {"portrait", {{595, 842}, {595, 842}}, Portrait},
        {"landscape", {{842, 595}}, Landscape},
        {"square counts as landscape", {{500, 500}, {300, 300}}, Landscape},
        {"mixed", {{595, 842}, {842, 595}, {595, 842}}, Mixed},
        {"a portrait page after the first 256 is not looked at", late, Landscape},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path
            = write(QString("orientation-%1.pdf").arg(index++), pdftest::pagesOfSizes(row.sizes));
        EXPECT_EQ(onDocument(path, [](DocumentHandle d) { return findOrientation(d); }),
                  row.expected);
        // Drops each document from the wrapper's cache within the loop, so that they do not all
        // wait for TearDown().
        PdfiumWrapper::instance().clearCachedDocument(path);
    }
    // Mixed is also the answer when there is no document.
    EXPECT_EQ(findOrientation(nullptr), Mixed);
}
