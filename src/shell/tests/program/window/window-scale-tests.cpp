// A PDF page on a desktop scaled by two, as on a 4K screen: the page is drawn with the
// screen's pixels, as sharp as at a scale of one, not a picture of half the pixels stretched.
// Sharpness is read off the edges of a black box on the page: the pixels between white and
// black across an edge, of which a stretched picture has two or more.

#include "pdf-builder.h"

// Last: it brings Xlib's macros.
#include "window-library.h"

#include <algorithm>

namespace {

using namespace windowtest;

class ScaledWindow : public LibraryWindow
{
protected:
    // Box.pdf, one page with a black box over its middle, handed to the program to import.
    void writeBoxPdf()
    {
        pdftest::PdfBuilder pdf;
        pdftest::PageContent page;
        page.content = pdftest::filledRect(QRectF(150, 300, 295, 300), Qt::black);
        pdf.addPage(page);
        const QString path = home.path() + QStringLiteral("/Box.pdf");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(pdf.build());
        arguments = {path};
    }
};

// The black box's bounds in the picture (its pixels darker than a quarter, below the bars,
// whose pressed button is dark too), and how many pixels lie between white and black across
// its left and right edges, on average over the rows of its middle half.
struct BoxEdges
{
    QRect box;
    double edgeWidth = 0;
};

BoxEdges measureBox(const QImage &shown)
{
    BoxEdges result;
    for (int y = shown.height() / 3; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (qGray(shown.pixel(x, y)) < 64)
                result.box |= QRect(x, y, 1, 1);
        }
    }
    if (result.box.width() < 20 || result.box.height() < 20)
        return result;
    const auto between = [&](int x, int y) {
        const int gray = qGray(shown.pixel(x, y));
        return gray > 16 && gray < 240 ? 1 : 0;
    };
    int counted = 0;
    int rows = 0;
    for (int y = result.box.top() + result.box.height() / 4;
         y < result.box.bottom() - result.box.height() / 4; ++y, ++rows) {
        for (int d = -4; d <= 4; ++d) {
            counted += between(std::clamp(result.box.left() + d, 0, shown.width() - 1), y);
            counted += between(std::clamp(result.box.right() + d, 0, shown.width() - 1), y);
        }
    }
    result.edgeWidth = rows > 0 ? counted / (2.0 * rows) : 0;
    return result;
}

class ScaledPdfWindow : public ScaledWindow, public ::testing::WithParamInterface<int>
{ };

TEST_P(ScaledPdfWindow, APdfPageHasTheScreensPixelsAndEdgesOfAtMostOnePixel)
{
    const int factor = GetParam();
    writeBoxPdf();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
    ASSERT_TRUE(signIn());
    // The program logs its window's place and size in its own pixels.
    window.size *= factor;
    window.position *= factor;
    // The newest document comes first in the grid, laid out in the program's own pixels.
    x.doubleClick(onScreen(kFirstCell * factor));
    ASSERT_TRUE(waitForTitle(x, window.id, QStringLiteral("Corvantine - Box")))
        << x.title(window.id).toStdString() << "\n"
        << program->output().toStdString();
    const QImage page = waitForSteady(window, 1500);
    ASSERT_FALSE(page.isNull());
    page.save(QDir(QCoreApplication::applicationDirPath())
                  .filePath(QStringLiteral("corvantine-scale-%1.png").arg(factor)));
    const BoxEdges measured = measureBox(page);
    // The page fills the same share of the window at each scale.
    EXPECT_GT(measured.box.width(), window.size.width() / 8) << "no box on the page";
    // A page drawn with half the pixels and stretched has two or more between white and black
    // across every edge.
    EXPECT_LE(measured.edgeWidth, 1.2)
        << "box " << measured.box.width() << "x" << measured.box.height() << " in a window of "
        << window.size.width() << "x" << window.size.height();
    EXPECT_EQ(program->terminate(), 0) << program->output().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledPdfWindow, ::testing::Values(1, 2),
                         [](const auto &info) { return "Scale" + std::to_string(info.param); });

} // namespace
