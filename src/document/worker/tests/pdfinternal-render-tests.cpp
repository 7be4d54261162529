/*
 * Checks how pages are drawn and filtered: first the filter functions on single values and tiny
 * images, then whole pages through render(). The page tests write a generated PDF, draw it under
 * one filter type and compare it pixel by pixel with an expected image, often the same page drawn
 * with Off and then passed through enhanceText() or enhanceScan(). A change in those functions
 * therefore moves the result and the expectation together, and only the PdfFilterTables tests pin
 * their actual numbers.
 */
#include "pdf-test-support.h"

#include "mupdf/pdfinternal-filters.h"
#include "mupdf/pdfinternal.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace PdfInternal;

namespace {

// A QRgb is a plain integer to GoogleTest and would be printed as one number, so failure messages
// use this text.
std::string rgbText(QRgb pixel)
{
    return "(" + std::to_string(qRed(pixel)) + ", " + std::to_string(qGreen(pixel)) + ", "
        + std::to_string(qBlue(pixel)) + ", " + std::to_string(qAlpha(pixel)) + ")";
}

// The first pixel where two images differ, or "" when they are equal.
std::string firstDifference(const QImage &a, const QImage &b)
{
    // The sizes go first because the loops below take their bounds from a alone; a smaller b would
    // be read outside its pixels.
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": "
                    + rgbText(a.pixel(x, y)) + " vs " + rgbText(b.pixel(x, y));
    return {};
}

// For Format_RGB32, QImage::pixel() returns an opaque colour, so white is compared with the alpha
// byte set.
bool allWhite(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0xFFFFFFFFu)
                return false;
    return true;
}

// The text tone curve over every grey pixel: what the text enhancement does inside the text
// rectangles, and a page of black text on white is grey only there and white elsewhere.
QImage toneCurved(QImage image)
{
    // The image comes in by value and QImage shares pixels until one copy is written to, so the
    // caller's image keeps its own tones.
    enhanceText(image, {image.rect()});
    return image;
}

} // namespace

TEST(PdfFilterTables, TextToneCurve)
{
    // The rows pin both ends of the slope: 136 still gives 0 and 137 already gives 3, while 220
    // gives 241 and 224 reaches 255. White has to stay 255, or the paper around the glyphs would
    // change too.
    const std::vector<std::pair<int, int>> rows
        = {{0, 0},     {128, 0},   {136, 0},   {137, 3},   {160, 55},
           {200, 171}, {220, 241}, {224, 255}, {230, 255}, {255, 255}};
    for (const auto &[in, out] : rows)
        EXPECT_EQ(textToneCurve()[in], out) << "curve[" << in << "]";
}

TEST(PdfFilterTables, ImageColourMatrix)
{
    struct Row
    {
        QRgb in;
        QRgb out;
    };
    // Greys must come out unchanged and only colour is strengthened: for (200, 100, 50) the gap
    // between the highest and the lowest channel grows from 150 to 176.
    const std::vector<Row> rows = {
        {qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {qRgb(128, 128, 128), qRgb(128, 128, 128)},
        {qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {qRgb(200, 100, 50), qRgb(211, 94, 35)},
    };
    for (const Row &row : rows)
        EXPECT_EQ(enhanceImageColour(row.in), row.out)
            << rgbText(row.in) << " gave " << rgbText(enhanceImageColour(row.in));
}

TEST(PdfFilterTables, ScanEnhancement)
{
    struct Row
    {
        const char *name;
        QRgb in;
        float mean;
        QRgb out;
    };
    // The mean is the turning point of the stretch, as a fraction of 255. With 0.4 it lies at 102;
    // grey 140 is 38 above it and comes out at 178, 76 above it, so the distance doubles. Around
    // 127.5 the same step would take 240 to 352.5, which ends at 255.
    const std::vector<Row> rows = {
        {"light grey paper becomes white", qRgb(240, 240, 240), 0.5f, qRgb(255, 255, 255)},
        {"dark grey ink becomes black", qRgb(40, 40, 40), 0.5f, qRgb(0, 0, 0)},
        {"mid grey is stretched", qRgb(140, 140, 140), 0.4f, qRgb(178, 178, 178)},
        {"strong colour is kept", qRgb(255, 0, 0), 0.5f, qRgb(255, 0, 0)},
        {"white is skipped", qRgb(255, 255, 255), 0.2f, qRgb(255, 255, 255)},
        {"black is skipped", qRgb(0, 0, 0), 0.8f, qRgb(0, 0, 0)},
    };
    for (const Row &row : rows) {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, row.in);
        enhanceScan(image, row.mean);
        EXPECT_EQ(image.pixel(0, 0), row.out) << row.name << ": " << rgbText(image.pixel(0, 0));
    }
}

TEST(PdfFilterTables, AnalysisOfAnEmptyAreaIsNeutral)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    // An empty region has no pixels to average, so a fixed middle value has to come back.
    const GraphicsAnalysis nothing = analyseGraphics(image, QRegion());
    EXPECT_FALSE(nothing.photoLike);
    EXPECT_EQ(nothing.mean, 0.5f);
    // One tone only: far from an even spread, and its mean clamped.
    const GraphicsAnalysis black = analyseGraphics(image, QRegion(image.rect()));
    EXPECT_FALSE(black.photoLike);
    // The true mean of black is 0; it is raised to the lower limit of 0.2.
    EXPECT_EQ(black.mean, 0.2f);
    // Every tone equally often: a photograph.
    QImage ramp(256, 1, QImage::Format_RGB32);
    for (int x = 0; x < 256; ++x)
        ramp.setPixel(x, 0, qRgb(x, x, x));
    EXPECT_TRUE(analyseGraphics(ramp, QRegion(ramp.rect())).photoLike);
}

class PdfRender : public PdfFileTest
{
protected:
    // The whole page at 100 points to 150 pixels.
    static constexpr double Scale = 1.5;

    QImage draw(const QByteArray &pdf, FilterType filter, int *status = nullptr)
    {
        // Each call needs a file name of its own: a path that is already cached is answered
        // without reading the file again, so a reused name could draw the previous document.
        const QString path = write(QString("page-%1.pdf").arg(m_count++), pdf);
        const QSizeF size(pdftest::A4Width * Scale, pdftest::A4Height * Scale);
        QImage image(size.toSize(), QImage::Format_RGB32);
        // Blue is in none of the expected backgrounds, so pixels that render() leaves untouched
        // show up in the comparisons.
        image.fill(Qt::blue);
        // A page that failed to load gives -1, which cannot be mistaken for the 0 of a finished
        // drawing.
        const int result = onPage(path, 0, [&](DocumentHandle, PdfInternal::PageHandle page) {
            return page ? render(image, page, size, QPointF(0, 0), filter) : -1;
        });
        if (status)
            *status = result;
        else
            EXPECT_EQ(result, 0);
        return image;
    }

    int m_count = 0;
};

TEST_F(PdfRender, OnlyRGB32ImagesAreDrawn)
{
    const QString path = write("plain.pdf", pdftest::simpleDocument());
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // A shared copy is enough here: writing to image would detach it and leave before with the old
    // pixels.
    const QImage before = image;
    EXPECT_EQ(onPage(path, 0,
                     [&](DocumentHandle, PdfInternal::PageHandle page) {
                         return render(image, page, QSizeF(100, 141), {0, 0}, Off);
                     }),
              3);
    EXPECT_EQ(image, before);
}

TEST_F(PdfRender, SizesOutOfBoundsAreRefusedBeforeDrawing)
{
    struct Row
    {
        const char *name;
        QSize image;
        QSizeF scaled;
        QPointF offset;
    };
    // Each row breaks one limit and keeps the other values harmless. In "too many pixels" both
    // sides are exactly at MaxImageSide, so it is their product that is refused.
    const std::vector<Row> rows = {
        {"empty image", {0, 10}, {100, 100}, {}},
        {"image too wide", {MaxImageSide + 1, 1}, {100, 100}, {}},
        {"too many pixels", {MaxImageSide, MaxImageSide}, {100, 100}, {}},
        {"page scaled too far", {10, 10}, {MaxScaledPageSide * 2, 100}, {}},
        {"page of no size", {10, 10}, {0, 100}, {}},
        {"page size not a number", {10, 10}, {qQNaN(), 100}, {}},
        {"offset infinite", {10, 10}, {100, 100}, {qInf(), 0}},
    };
    for (const Row &row : rows)
        EXPECT_FALSE(renderSizeAllowed(row.image, row.scaled, row.offset)) << row.name;
    // The accepted case is a window onto a larger scaled page: 1872 rows from offset 400 end at
    // 2272, inside the page's 2655.
    EXPECT_TRUE(renderSizeAllowed({1404, 1872}, {1876, 2655}, {10, 400}));

    const QString path = write("plain.pdf", pdftest::simpleDocument());
    QImage image(10, 10, QImage::Format_RGB32);
    // render() refuses such a size by itself, with status 4 as opposed to the 3 for a wrong image
    // format.
    EXPECT_EQ(onPage(path, 0,
                     [&](DocumentHandle, PdfInternal::PageHandle page) {
                         return render(image, page, QSizeF(1e9, 1e9), {0, 0}, Auto);
                     }),
              4);
}

TEST_F(PdfRender, OffDrawsThePageWithItsAnnotations)
{
    const QImage off = draw(pdftest::annotationOnlyDocument(), Off);
    // The red square of the annotation, (100, 100) to (300, 300) on the page.
    const QPoint inside(qRound(200 * Scale), qRound((pdftest::A4Height - 200) * Scale));
    // The probe is the centre of the square, (200, 200) on the page. PDF y runs upwards and image
    // y downwards, hence A4Height - 200, while x is simply 200 * 1.5 = 300.
    EXPECT_EQ(qRed(off.pixel(inside)), 255) << rgbText(off.pixel(inside));
    EXPECT_LT(qGreen(off.pixel(inside)), 10) << rgbText(off.pixel(inside));
    EXPECT_EQ(off.pixel(10, 10), 0xFFFFFFFFu);
    // A page whose content draws nothing is white under the filter, annotations or not.
    EXPECT_TRUE(allWhite(draw(pdftest::annotationOnlyDocument(), Auto)));
}

TEST_F(PdfRender, AutoDrawsDarkGreyTextBlackThroughTheToneCurve)
{
    const QImage grey = draw(pdftest::colouredTextDocument(QColor(0x55, 0x55, 0x55)), Auto);
    const QImage black = draw(pdftest::colouredTextDocument(Qt::black), Off);
    // Grey 0x55 text has to end up exactly like black text after the curve, including the soft
    // edges of the glyphs.
    EXPECT_EQ(firstDifference(grey, toneCurved(black)), "");
    // Without this check the test would also pass if the curve changed nothing on the page.
    EXPECT_NE(firstDifference(grey, black), "");
}

TEST_F(PdfRender, TextThatIsLightOrColouredIsNotDarkened)
{
    struct Row
    {
        const char *name;
        QColor colour;
    };
    const std::vector<Row> rows = {
        {"light grey counts as graphics", QColor(200, 200, 200)},
        {"red is dark but not grey", QColor(255, 0, 0)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray pdf = pdftest::colouredTextDocument(row.colour);
        // Equality with Off rules out the darkening and the tone curve alike; the curve alone
        // would already turn grey 200 into 171.
        EXPECT_EQ(firstDifference(draw(pdf, Auto), draw(pdf, Off)), "");
    }
}

TEST_F(PdfRender, TextOverAFlatGreyBoxIsDarkenedAndTheBoxKept)
{
    // The box is no photograph: nothing but the darkening changes.
    const QImage grey = draw(pdftest::textOverGraphicsDocument(QColor(0x40, 0x40, 0x40)), Auto);
    // Here the expected image does not go through toneCurved(): text that lies over graphics is
    // darkened but keeps its soft edges as drawn.
    const QImage black = draw(pdftest::textOverGraphicsDocument(Qt::black), Off);
    EXPECT_EQ(firstDifference(grey, black), "");
}

TEST_F(PdfRender, AScannedPageGetsTheScanEnhancement)
{
    const QByteArray pdf = pdftest::scannedPageDocument();
    const QImage off = draw(pdf, Off);
    QImage expected = off;
    // The mean has to be measured on the unfiltered page. expected detaches from off when it is
    // written to, so off can still be read below.
    enhanceScan(expected, analyseGraphics(off, QRegion(off.rect())).mean);
    const QImage filtered = draw(pdf, Auto);
    EXPECT_EQ(firstDifference(filtered, expected), "");
    // The light grey paper turns white, the dark strokes black.
    EXPECT_EQ(filtered.pixel(filtered.width() - 5, filtered.height() - 5), 0xFFFFFFFFu);
    EXPECT_EQ(qRed(off.pixel(filtered.width() - 5, filtered.height() - 5)), 240);
    // On a page that is one scan, FullPage and Auto must agree.
    EXPECT_EQ(firstDifference(draw(pdf, FullPage), expected), "");
}

TEST_F(PdfRender, FullPageOnTextStretchesTheWholeImageAroundTheMiddle)
{
    const QImage filtered = draw(pdftest::colouredTextDocument(Qt::black), FullPage);
    QImage expected = draw(pdftest::colouredTextDocument(Qt::black), Off);
    // On a text page the stretch uses the fixed middle 0.5 and not a measured mean, which white
    // paper would pull upwards.
    enhanceScan(expected, 0.5f);
    EXPECT_EQ(firstDifference(filtered, expected), "");
}

TEST_F(PdfRender, ATileIsTheSameAsThatPartOfTheWholePage)
{
    const QString path = write("tile.pdf", pdftest::textOverGraphicsDocument(Qt::darkGray));
    const QSizeF scaled(pdftest::A4Width * 2, pdftest::A4Height * 2);
    const auto renderAt = [&](QSize size, QPointF offset) {
        QImage image(size, QImage::Format_RGB32);
        EXPECT_EQ(onPage(path, 0,
                         [&](DocumentHandle, PdfInternal::PageHandle page) {
                             return render(image, page, scaled, offset, Auto);
                         }),
                  0);
        return image;
    };
    // The offset counts pixels of the scaled page, so pixel (0, 0) of the tile is pixel (100, 220)
    // of the whole. Auto must reach the same decisions for a part as for the full page, or
    // neighbouring tiles would show a seam.
    const QImage whole = renderAt(scaled.toSize(), {0, 0});
    const QPoint corner(100, 220);
    const QImage tile = renderAt({512, 256}, corner);
    EXPECT_EQ(firstDifference(tile, whole.copy(QRect(corner, QSize(512, 256)))), "");
}
