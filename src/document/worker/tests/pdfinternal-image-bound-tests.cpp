// Images that a file declares far larger than anything a page shows: the engine would inflate
// every sample of them, for minutes, to draw them a few pixels wide.

#include "pdf-inflating-images.h"
#include "pdf-test-support.h"

#include "mupdf/pdfinternal.h"

#include "testsupport/process-memory.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <vector>

using namespace PdfInternal;
using pdftest::ClaimingPicture;
using pdftest::InflatingImage;

namespace {

struct ImageBoundCase
{
    const char *name;
    std::vector<InflatingImage> images;
    // Whether the middle of the page, which every image covers, comes out black.
    bool drawn;
};

void PrintTo(const ImageBoundCase &row, std::ostream *out)
{
    *out << row.name;
    for (const InflatingImage &image : row.images)
        *out << " " << image.width << "x" << image.height << " kind " << int(image.kind) << " mask "
             << image.softMaskWidth << "x" << image.softMaskHeight;
}

class PdfRenderOfImages : public PdfFileTest
{
protected:
    int render(const QByteArray &pdf, QImage &image, const std::atomic<bool> *interrupt,
               QList<QRectF> *leftOut = nullptr, QSize size = QSize(60, 85))
    {
        const QString path = write(QStringLiteral("images.pdf"), pdf);
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        return onPage(path, 0, [&](DocumentHandle, PdfInternal::PageHandle page) {
            return page ? PdfInternal::render(image, page, QSizeF(image.size()), QPointF(), Off,
                                              interrupt, leftOut)
                        : -1;
        });
    }
};

class PdfImageBound : public PdfRenderOfImages, public ::testing::WithParamInterface<ImageBoundCase>
{ };

// 23,171 squared is the first square of more samples than the bound.
constexpr int PastTheBound = 23171;
static_assert(qint64(PastTheBound) * PastTheBound > MaxImageSamples);
static_assert(qint64(PastTheBound - 1) * (PastTheBound - 1) <= MaxImageSamples);

TEST_P(PdfImageBound, AnImageOfMoreSamplesThanTheBoundIsLeftOutAndTheRestOfThePageDrawn)
{
    const ImageBoundCase &row = GetParam();
    QImage image;
    ASSERT_EQ(render(pdftest::inflatingImagesDocument(row.images), image, nullptr), 0);
    const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
    EXPECT_EQ(middle, row.drawn ? qRgb(0, 0, 0) : qRgb(255, 255, 255))
        << qRed(middle) << "," << qGreen(middle) << "," << qBlue(middle);
}

INSTANTIATE_TEST_SUITE_P(
    Images, PdfImageBound,
    ::testing::Values(
        ImageBoundCase {"smallGrey", {{200, 100, InflatingImage::Grey}}, true},
        ImageBoundCase {
            "greyPastTheBound", {{PastTheBound, PastTheBound, InflatingImage::Grey}}, false},
        // 28.8 GB of samples in some 80 KB of file.
        ImageBoundCase {"cmyk16Of60000Squared", {{60000, 60000, InflatingImage::Cmyk16}}, false},
        ImageBoundCase {
            "stencilPastTheBound", {{PastTheBound, PastTheBound, InflatingImage::Stencil}}, false},
        ImageBoundCase {"softMaskPastTheBound",
                        {{200, 100, InflatingImage::Grey, PastTheBound, PastTheBound}},
                        false},
        ImageBoundCase {"smallImageAfterOnePastTheBound",
                        {{60000, 60000, InflatingImage::Cmyk16}, {200, 100, InflatingImage::Grey}},
                        true}),
    [](const auto &info) { return info.param.name; });

struct ClaimCase
{
    const char *name;
    ClaimingPicture picture;
    bool leftOut;
};

void PrintTo(const ClaimCase &row, std::ostream *out)
{
    *out << row.name;
}

class PdfPictureClaim : public PdfRenderOfImages, public ::testing::WithParamInterface<ClaimCase>
{ };

int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return dark;
}

// A picture decoded whole as it is loaded, before any device could leave it out: refused on
// its header, the rest of the page drawn and read, and where it lay handed back.
TEST_P(PdfPictureClaim, APictureWhoseHeaderClaimsTooMuchIsLeftOutOnItsHeader)
{
    const ClaimCase &row = GetParam();
    const QByteArray pdf = pdftest::claimingPictureDocument(row.picture);
    // The decoder's memory comes from the C library's heap, which the engine does not count.
    const bool peakReset = qztest::resetPeakResident(0);
    const qint64 residentBefore = qztest::processStatusKiB(0, "VmRSS").value_or(0);
    QImage image;
    QList<QRectF> leftOut;
    EXPECT_EQ(render(pdf, image, nullptr, &leftOut, QSize(300, 424)), 0);
    // The words near the top of the page are drawn.
    EXPECT_GT(darkPixels(image, QRect(30, 20, 150, 40)), 20);
    if (row.leftOut) {
        // From 121 to 421 of the page's 842 points down.
        EXPECT_EQ(leftOut.size(), 1);
        const QRectF area = leftOut.value(0);
        EXPECT_NEAR(area.top(), 61, 2);
        EXPECT_NEAR(area.bottom(), 212, 2);
        EXPECT_NEAR(area.width(), 300, 2);
    } else {
        EXPECT_TRUE(leftOut.isEmpty());
    }
    // And read.
    QString text;
    onPage(write(QStringLiteral("images.pdf"), pdf), 0,
           [&](DocumentHandle document, PdfInternal::PageHandle page) {
               PdfInternal::extractTextGlyphs(
                   document, page, [](int) {},
                   [&](QPointF, QRectF, QChar character) { text += character; });
           });
    EXPECT_EQ(text, QStringLiteral("Harbour words"));
    if (peakReset) {
        const qint64 grown = qztest::processStatusKiB(0, "VmHWM").value_or(0) - residentBefore;
        EXPECT_LT(grown, 256 * 1024) << "the peak grew by " << grown / 1024 << " MiB";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PdfPictureClaim,
    ::testing::Values(
        ClaimCase {"codestreamOf100000Squared", {100000, 100000}, true},
        ClaimCase {"jp2Of100000SquaredInColour", {100000, 100000, 3, ClaimingPicture::Jp2}, true},
        ClaimCase {"softMaskOf100000Squared",
                   {100000, 100000, 1, ClaimingPicture::Codestream, true},
                   true},
        // Its size is not known before the decoder has read megabytes.
        ClaimCase {"jp2WithItsHeaderFarIn", {64, 64, 1, ClaimingPicture::Jp2WithHeaderFarIn}, true},
        ClaimCase {"smallCodestream", {64, 64}, false},
        ClaimCase {"smallJp2", {64, 64, 3, ClaimingPicture::Jp2}, false}),
    [](const auto &info) { return info.param.name; });

TEST_F(PdfRenderOfImages, AnInterruptedRenderIsAFailure)
{
    const QByteArray pdf = pdftest::inflatingImagesDocument({{200, 100, InflatingImage::Grey}});
    QImage image;
    std::atomic<bool> interrupt {false};
    EXPECT_EQ(render(pdf, image, &interrupt), 0);
    interrupt = true;
    EXPECT_EQ(render(pdf, image, &interrupt), 5);
    // Nothing of the page's content is drawn once the flag is up.
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), qRgb(255, 255, 255));
}

} // namespace
