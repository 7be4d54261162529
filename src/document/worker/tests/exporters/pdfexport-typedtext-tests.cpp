// Typed text on the pages of a PDF, in its PDF export: read back as text and drawn where the
// program shows it, on pages turned, cropped or shifted as real files have them.

#include "pdfexport-test-support.h"

#include "testsupport/program-output.h"

#include <gtest/gtest.h>

namespace {

// A source page of a portrait page's size at 227 pixels per inch.
constexpr double TypedSourceWidth = 1404 * 72.0 / 227.0;
// About 593.76 points. Rendered at 227 pixels per inch this comes back to 1872 pixels, which lets
// the rendered page be compared with the scene pixel by pixel.
constexpr double TypedSourceHeight = 1872 * 72.0 / 227.0;

// Antialiased edges land on other pixels in every reader; whole glyphs do not.
constexpr double TypedTextAllowedDifference = 0.01;

struct TypedSourcePageRow
{
    const char *label;
    pdftest::PageContent page;
};

// Every row is shown as the same upright portrait page, whatever its boxes and rotation, so one
// comparison serves them all.
std::vector<TypedSourcePageRow> typedSourcePageRows()
{
    std::vector<TypedSourcePageRow> rows;
    TypedSourcePageRow plain {"upright", {}};
    plain.page.mediaBox = QRectF(0, 0, TypedSourceWidth, TypedSourceHeight);
    rows.push_back(plain);
    TypedSourcePageRow turned {"turned by a quarter", {}};
    // Width and height are swapped here, because the quarter turn set next brings the page back to
    // portrait.
    turned.page.mediaBox = QRectF(0, 0, TypedSourceHeight, TypedSourceWidth);
    turned.page.rotate = 90;
    rows.push_back(turned);
    TypedSourcePageRow upsideDown {"upside down", {}};
    upsideDown.page.mediaBox = QRectF(0, 0, TypedSourceWidth, TypedSourceHeight);
    upsideDown.page.rotate = 180;
    rows.push_back(upsideDown);
    TypedSourcePageRow shifted {"cropped, its origin away from zero", {}};
    // The crop box lies inside the media box with a different margin on each axis: it starts 50
    // points in from x = -50 and 80 up from y = 120. A shift that is ignored or applied twice
    // moves the text visibly.
    shifted.page.mediaBox = QRectF(-50, 120, TypedSourceWidth + 100, TypedSourceHeight + 200);
    shifted.page.cropBox = QRectF(0, 200, TypedSourceWidth, TypedSourceHeight);
    rows.push_back(shifted);
    return rows;
}

// Takes a page counted from zero, while pdftotext counts from one. Line breaks and the form feed
// at the page's end are folded into single spaces, so the expected text can be one plain line.
QString typedPageText(const QString &pdf, int page)
{
    const QString number = QString::number(page + 1);
    return qztest::programOutput(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-f"), number, QStringLiteral("-l"), number, pdf,
                                  QStringLiteral("-")})
        .simplified();
}

TEST(PdfExportTypedText, ReadsAndShowsTheTypedTextOfEverySourcePage)
{
    const std::vector<TypedSourcePageRow> rows = typedSourcePageRows();
    pdftest::PdfBuilder builder;
    for (const TypedSourcePageRow &row : rows)
        builder.addPage(row.page);
    exporttest::PdfExportRun run(builder.build(), int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Document page i shows source page i.
        run.exporter.pdfPageMap.append(int(i));
        Scene &scene = run.library.sceneAt(i);
        exporttest::typeText(scene, QStringLiteral("Typed words stay on page %1").arg(i + 1));
        // The stroke is part of both pictures, so the comparison covers pen lines as well as
        // glyphs.
        exporttest::addLines(scene, {exporttest::strokeBetween({-400, 900}, {300, 1000})});
    }
    ASSERT_TRUE(run.run());
    ASSERT_EQ(run.exporter.exportedPaths, QList<QString> {run.output()});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].label);
        EXPECT_EQ(typedPageText(run.output(), int(i)).toStdString(),
                  QStringLiteral("Typed words stay on page %1").arg(i + 1).toStdString());
        const QImage shown = exporttest::renderWithTool(QStringLiteral("mutool"), run.output(),
                                                        int(i), run.library.dir.path());
        ASSERT_FALSE(shown.isNull());
        const QImage drawn
            = exporttest::renderScene(run.library.sceneAt(i), exporttest::PortraitPage);
        // The copy brings the rendering to exactly 1404x1872, in case rounding made it a pixel
        // larger. Were it smaller, the added pixels would be black and count against the white
        // page. The limit of 0.01 allows about 26,280 of the 2,628,288 pixels to differ.
        const double fraction
            = exporttest::differingFraction(shown.copy(QRect(0, 0, 1404, 1872)), drawn);
        EXPECT_LT(fraction, TypedTextAllowedDifference) << fraction;
    }
}

TEST(PdfExportTypedText, KeepsTheSourcesOwnTextAndLeavesHiddenTypedTextOut)
{
    const QByteArray source
        = pdftest::singlePage(pdftest::textAt(72, 300, 12, "Printed source line"));
    struct Row
    {
        const char *label;
        bool textVisible;
        QString expected;
    };
    // The typed words are expected ahead of the printed line when shown. When hidden, they must be
    // missing from the file's text, not just from its look.
    const std::vector<Row> rows = {
        {"typed text shown", true, QStringLiteral("Typed beside it Printed source line")},
        {"typed text hidden", false, QStringLiteral("Printed source line")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        exporttest::PdfExportRun run(source, 1);
        run.exporter.pdfPageMap = {0};
        Scene &scene = run.library.sceneAt(0);
        exporttest::typeText(scene, QStringLiteral("Typed beside it"));
        scene.setRootDocumentVisible(row.textVisible);
        ASSERT_TRUE(run.run());
        EXPECT_EQ(typedPageText(run.output(), 0).toStdString(), row.expected.toStdString());
    }
}

} // namespace
