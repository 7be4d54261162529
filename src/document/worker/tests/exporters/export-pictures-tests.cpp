// The exported page as other readers show it, against the page as the project draws it, and
// one committed picture per export kind, checked by eye.

#include "pdfexport-test-support.h"

#include "pngexporter/pngexporter.h"
#include "svgexporter/svgexporter.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Antialiased edges land on other pixels in every reader; whole strokes do not.
constexpr double AllowedDifference = 0.01;

// References made with QZ_WRITE_EXPORT_PICTURES set, checked by eye, and committed.
QString picturePath(const QString &name)
{
    // Resolved from the source path given at compile time, so the pictures are found beside this
    // source whatever the working directory is.
    return QFileInfo(QString::fromUtf8(__FILE__))
        .dir()
        .filePath(QStringLiteral("pictures/") + name + QStringLiteral(".png"));
}

// Strokes of three tools and colours, a highlighter mark and a line of typed text.
void drawSamplePage(Scene &scene)
{
    exporttest::typeText(scene, QStringLiteral("Exported notes"));
    QList<Line> lines;
    for (int i = 0; i < 6; ++i) {
        // The six strokes start at y 500, 590 and so on up to 950, each ending 60 lower, with blue
        // for even i and black for odd.
        const double y = 500 + i * 90;
        lines.append(exporttest::strokeBetween({-500, y}, {400, y + 60}, Line::Finelinerv2,
                                               i % 2 ? Line::Black : Line::Blue, 5));
    }
    Line curve;
    curve.setTool(Line::Ballpointv2);
    curve.color = Line::Red;
    for (int i = 0; i <= 200; ++i) {
        // t runs from 0 to 1 in 201 points, taking x from -450 to 450 while y swings at most 150
        // around 1300.
        const double t = i / 200.0;
        curve.points.append(
            exporttest::pointAt(float(-450 + 900 * t), float(1300 + 150 * std::sin(t * 9)), 6));
    }
    lines.append(curve);
    // At y 1600 and 30 wide the mark stays below the curve, which reaches 1450 at most, so it
    // covers no other stroke and readers that blend differently can still agree.
    lines.append(exporttest::strokeBetween({-400, 1600}, {300, 1600}, Line::Highlighterv2,
                                           Line::HighlighterYellow, 30));
    exporttest::addLines(scene, lines);
}

void checkPicture(const QImage &image, const QString &name)
{
    const QString path = picturePath(name);
    // In writing mode the picture is saved and nothing is compared, so such a run says nothing
    // about whether the old reference still matched.
    if (qEnvironmentVariableIsSet("QZ_WRITE_EXPORT_PICTURES")) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(image.save(path));
        return;
    }
    // A missing or unreadable reference stays null through the conversion and is reported with its
    // path by the assertion.
    const QImage reference = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull()) << qPrintable(path);
    EXPECT_LT(exporttest::differingFraction(image, reference), AllowedDifference)
        << qPrintable(name);
}

TEST(ExportPictures, PdfPageAsTwoOtherReadersShowIt)
{
    exporttest::PdfExportRun run(QByteArray(), 1);
    drawSamplePage(run.library.sceneAt(0));
    ASSERT_TRUE(run.run());
    const QImage drawn = exporttest::renderScene(run.library.sceneAt(0), exporttest::PortraitPage);
    for (const QString &tool : {QStringLiteral("mutool"), QStringLiteral("pdftoppm")}) {
        SCOPED_TRACE(qPrintable(tool));
        const QImage shown
            = exporttest::renderWithTool(tool, run.output(), 0, run.library.dir.path());
        ASSERT_FALSE(shown.isNull());
        // Readers may round the page size differently, so one pixel either way is accepted.
        EXPECT_LE(std::abs(shown.width() - 1404), 1);
        EXPECT_LE(std::abs(shown.height() - 1872), 1);
        // Both images need the same size, so the shown page is cut to 1404 x 1872. If it is one
        // column short, that adds at most 1/1404, about 0.0007, well below the limit of 0.01.
        const double fraction
            = exporttest::differingFraction(shown.copy(QRect(0, 0, 1404, 1872)), drawn);
        EXPECT_LT(fraction, AllowedDifference) << fraction;
        if (tool == QLatin1String("mutool"))
            checkPicture(shown, QStringLiteral("pdf-page"));
    }
}

TEST(ExportPictures, SvgPageAsQtShowsIt)
{
    exporttest::ExportLibrary library;
    Scene &scene = library.addPage().page.scene();
    drawSamplePage(scene);
    SvgExporter exporter;
    exporter.settings.path = library.dir.makeDir(QStringLiteral("out"));
    library.prepare(exporter);
    exporter.DocumentExporter::pageRect = exporttest::PortraitPage;
    ASSERT_TRUE(library.run(exporter));
    ASSERT_EQ(exporter.exportedPaths.size(), 1);
    QImageReader reader(exporter.exportedPaths.at(0), "svg");
    // Set before read(), so the drawing is rendered at page size rather than enlarged afterwards
    // from pixels.
    reader.setScaledSize(exporttest::PortraitPage.size());
    QImage shown(exporttest::PortraitPage.size(), QImage::Format_RGB32);
    shown.fill(Qt::white);
    {
        // The block ends the painter before the image is compared.
        QPainter painter(&shown);
        painter.drawImage(0, 0, reader.read());
    }
    const QImage drawn = exporttest::renderScene(scene, exporttest::PortraitPage);
    // Qt's SVG renderer knows no darkening blend: the highlighter covers what lies under it.
    const double fraction = exporttest::differingFraction(shown, drawn);
    EXPECT_LT(fraction, AllowedDifference) << fraction;
    checkPicture(shown, QStringLiteral("svg-page"));
}

TEST(ExportPictures, PngPageIsTheRenderedContent)
{
    exporttest::ExportLibrary library;
    Scene &scene = library.addPage().page.scene();
    drawSamplePage(scene);
    PngExporter exporter;
    exporter.settings.path = library.dir.makeDir(QStringLiteral("out"));
    library.prepare(exporter);
    const QImage drawn = exporttest::renderScene(scene, exporttest::PortraitPage);
    // The callback runs before exportPage for each page and supplies the image, so the exporter
    // writes exactly the picture rendered above.
    ASSERT_TRUE(library.run(exporter, [&](DocumentExporter &e, int) { e.contentImage = drawn; }));
    ASSERT_EQ(exporter.exportedPaths.size(), 1);
    const QImage written
        = QImage(exporter.exportedPaths.at(0)).convertToFormat(QImage::Format_RGB32);
    // Exact equality is possible because PNG loses nothing. QImage also compares the pixel format,
    // hence the conversion to RGB32 first.
    EXPECT_EQ(written, drawn);
    checkPicture(written, QStringLiteral("png-page"));
}

} // namespace
