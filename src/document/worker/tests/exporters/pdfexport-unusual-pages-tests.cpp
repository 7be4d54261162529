// Ink and typed text exported onto pages whose geometry or annotations are unusual, as real
// files have them, checked where the window shows them: through the program's own renderer,
// at the page's size, the ink where it was drawn and over everything on the page.

#include "pdfexport-test-support.h"

#include "../pdf-test-support.h"

#include "worker/pdfrenderer.h"

#include <gtest/gtest.h>

namespace {

struct UnusualPageRow
{
    const char *label;
    pdftest::PageContent page;
    // An annotation drawn over the whole stroke, when the row has one: its dictionary with
    // "%1" for its appearance's object.
    QByteArray annotation;
    // Scene coordinates: x = 0 is the middle of the page, y = 0 its top.
    QPointF from;
    QPointF to;
    float width = 6;
    bool typed = true;
    // Of the page's pixels, what the ink and the typed text may change.
    double changed = 0.05;
    // The exported page's annotations, when the row has one.
    QStringList annotationsAfter {};
};

// A page drawn by the window's renderer, one page pixel a pixel.
QImage unusualShownPage(const QString &path, QSizeF *size)
{
    PdfRenderer renderer;
    renderer.setSourcePath(path);
    PasswordRendererHost host;
    renderer.setHost(&host);
    QImage image;
    if (renderer.initialize() && renderer.pageCount() == 1) {
        *size = renderer.pageSize(0);
        const RenderResult result = renderer.renderToImage(0, size->toSize(), {}, *size);
        if (result.hasImage())
            image = result.image();
    }
    PdfiumWrapper::instance().clearCachedDocument(path);
    return image;
}

bool unusualDark(const QImage &image, QPoint at)
{
    if (!image.rect().contains(at))
        return false;
    // Black ink: every channel low, which tells it from a red or blue page.
    const QRgb pixel = image.pixel(at);
    return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

int unusualDarkPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += unusualDark(image, QPoint(x, y)) ? 1 : 0;
    }
    return count;
}

std::vector<UnusualPageRow> unusualPageRows()
{
    // Light grey over the whole page, so that what the page shows can be told from ink.
    const QByteArray greyLetter = pdftest::filledRect({0, 0, 612, 792}, QColor(230, 230, 230));
    std::vector<UnusualPageRow> rows;

    UnusualPageRow unbalanced {"states saved and never restored", {}, {}, {-200, 500}, {200, 600}};
    unbalanced.page.mediaBox = QRectF(0, 0, 612, 792);
    // Two states are never restored, the first scaling by a tenth what follows it.
    unbalanced.page.content
        = "q 0.1 0 0 0.1 0 0 cm q 10 0 0 10 0 0 cm q 2 0 0 2 0 0 cm Q\n" + greyLetter;
    rows.push_back(unbalanced);

    UnusualPageRow wideCrop {"a crop box beyond the media box", {}, {}, {-300, 500}, {300, 700}};
    wideCrop.page.mediaBox = QRectF(0, 0, 306, 396);
    wideCrop.page.cropBox = QRectF(0, 0, 612, 792);
    wideCrop.page.content = greyLetter;
    rows.push_back(wideCrop);

    UnusualPageRow offOrigin {"a media box off the origin", {}, {}, {-300, 100}, {300, 200}};
    offOrigin.page.mediaBox = QRectF(39, 39, 657, 720);
    offOrigin.page.cropBox = QRectF(0, 0, 735, 798);
    offOrigin.page.content = pdftest::filledRect({0, 0, 735, 798}, QColor(230, 230, 230));
    rows.push_back(offOrigin);

    UnusualPageRow turned {
        "turned a quarter, its media box off the origin", {}, {}, {-300, 100}, {300, 200}};
    turned.page.mediaBox = QRectF(39, 39, 612, 792);
    turned.page.cropBox = QRectF(0, 0, 735, 870);
    turned.page.rotate = 90;
    turned.page.content = pdftest::filledRect({0, 0, 735, 870}, QColor(230, 230, 230));
    rows.push_back(turned);

    UnusualPageRow empty {"an empty media box", {}, {}, {-400, 1500}, {400, 1700}};
    empty.page.mediaBox = QRectF(0, 0, 0, 0);
    empty.page.content = greyLetter + pdftest::textAt(72, 80, 14, "Printed near the bottom");
    rows.push_back(empty);

    UnusualPageRow userUnit {"a user unit of three points", {}, {}, {200, 500}, {700, 800}};
    userUnit.page.mediaBox = QRectF(0, 0, 204, 264);
    userUnit.page.entries = "/UserUnit 3";
    userUnit.page.content = pdftest::filledRect({0, 0, 204, 264}, QColor(230, 230, 230));
    rows.push_back(userUnit);

    UnusualPageRow tiny {"a page of 3.84 points", {}, {}, {-3, 4}, {3, 8}, 3, false, 0.4};
    tiny.page.mediaBox = QRectF(0, 0, 3.84, 3.84);
    tiny.page.content = pdftest::filledRect({0, 0, 3.84, 3.84}, QColor(230, 230, 230));
    rows.push_back(tiny);

    // The typed text is the page's own, under the stamp as the page's content is.
    UnusualPageRow stamp {"a stamp filling the page", {}, {}, {-300, 500}, {300, 700}, 6, false};
    stamp.page.mediaBox = QRectF(0, 0, 612, 792);
    stamp.annotation = "<< /Type /Annot /Subtype /Stamp /Rect [0 0 612 792] /F 4 "
                       "/AP << /N %1 >> >>";
    // The ink comes after the page's own annotations, and takes no clicks from them.
    stamp.annotationsAfter = {"Stamp+AP", "Stamp+AP+ReadOnly"};
    rows.push_back(stamp);

    UnusualPageRow field {"a ticked check box", {}, {}, {-300, 500}, {300, 700}};
    field.page.mediaBox = QRectF(0, 0, 612, 792);
    field.annotation = "<< /Type /Annot /Subtype /Widget /FT /Btn /T (tick) /V /Yes /AS /Yes "
                       "/Rect [100 500 520 700] /F 4 /AP << /N << /Yes %1 /Off %1 >> >> >>";
    field.annotationsAfter = {"Widget", "Stamp+AP+ReadOnly"};
    rows.push_back(field);
    return rows;
}

TEST(PdfExportUnusualPages, KeepsThePageAndPutsTheInkWhereItWasDrawnOnTop)
{
    for (const UnusualPageRow &row : unusualPageRows()) {
        SCOPED_TRACE(row.label);
        pdftest::PdfBuilder builder;
        pdftest::PageContent page = row.page;
        if (!row.annotation.isEmpty()) {
            // A red appearance over the annotation's whole rectangle.
            const int appearance
                = builder.addStream("<< /Type /XObject /Subtype /Form /BBox [0 0 1000 1000] >>",
                                    "1 0 0 rg 0 0 1000 1000 re f\n");
            page.annotations = {builder.add(QString::fromLatin1(row.annotation)
                                                .arg(QString::fromLatin1(pdftest::ref(appearance)))
                                                .toLatin1())};
        }
        builder.addPage(page);
        exporttest::PdfExportRun run(builder.build(), 1);
        run.exporter.pdfPageMap = {0};
        Scene &scene = run.library.sceneAt(0);
        if (row.typed)
            exporttest::typeText(scene, QStringLiteral("Typed"));
        exporttest::addLines(scene,
                             {exporttest::strokeBetween(row.from, row.to, Line::Finelinerv2,
                                                        Line::Black, row.width)});
        ASSERT_TRUE(run.run());

        if (!row.annotationsAfter.isEmpty()) {
            const exporttest::WrittenPdf written = exporttest::readWrittenPdf(run.output());
            ASSERT_EQ(written.pages.size(), 1u);
            EXPECT_EQ(written.pages[0].annotations, row.annotationsAfter);
        }
        QSizeF sourceSize;
        QSizeF exportedSize;
        const QImage source = unusualShownPage(
            run.library.files.externalDocumentPath(QStringLiteral("pdf")), &sourceSize);
        const QImage exported = unusualShownPage(run.output(), &exportedSize);
        ASSERT_FALSE(source.isNull());
        ASSERT_FALSE(exported.isNull());
        EXPECT_NEAR(exportedSize.width(), sourceSize.width(), 0.5);
        EXPECT_NEAR(exportedSize.height(), sourceSize.height(), 0.5);

        // Scene to page pixels, as the window lays the page out.
        const QPointF toPixels(sourceSize.width() / 2, 0);
        for (const double along : {0.25, 0.5, 0.75}) {
            const QPoint at = (row.from + (row.to - row.from) * along + toPixels).toPoint();
            EXPECT_FALSE(unusualDark(source, at)) << along;
            EXPECT_TRUE(unusualDark(exported, at)) << along << " at " << at.x() << ", " << at.y();
        }
        if (row.typed) {
            const QRect text = scene.calculateBoundingRect(Scene::RootDocument)
                                   .translated(toPixels)
                                   .toAlignedRect();
            EXPECT_EQ(unusualDarkPixels(source, text), 0);
            EXPECT_GT(unusualDarkPixels(exported, text), 20);
        }
        // Away from what was added, the page shows what it showed.
        const double differing = exporttest::differingFraction(source, exported);
        EXPECT_LT(differing, row.changed) << differing;
    }
}

} // namespace
