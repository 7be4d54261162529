// Images that a file declares far larger than anything a page shows: the engine would inflate
// every sample of them, for minutes, to draw them a few pixels wide.

#include "pdf-inflating-images.h"
#include "pdf-test-support.h"

#include "mupdf/pdfinternal.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <vector>

using namespace PdfInternal;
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
    int render(const QByteArray &pdf, QImage &image, const std::atomic<bool> *interrupt)
    {
        const QString path = write(QStringLiteral("images.pdf"), pdf);
        image = QImage(QSize(60, 85), QImage::Format_RGB32);
        image.fill(Qt::blue);
        return onPage(path, 0, [&](DocumentHandle, PdfInternal::PageHandle page) {
            return page
                ? PdfInternal::render(image, page, QSizeF(image.size()), QPointF(), Off, interrupt)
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
