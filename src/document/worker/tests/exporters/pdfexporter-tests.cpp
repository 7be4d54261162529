/*
 * Exports small documents to PDF and reads the results back to check page order, page boxes,
 * passwords, annotations and what is left on disk after a failure. A typical test builds a
 * PdfExportRun from source bytes and a page count, sets the exporter's fields and the scenes,
 * calls run() and opens the output with readWrittenPdf. Settings and strokes have to be in place
 * before run(), since that call does the whole export. Two tests step through beginExport,
 * exportPage and endExport or cancelExport by hand, to stop or skip in the middle. Two of the
 * geometry tests call renderMatrix and grownCropBox directly and write no file.
 */
#include "pdfexport-test-support.h"

#include <gtest/gtest.h>

namespace {

using exporttest::PdfExportRun;
using exporttest::readWrittenPdf;

// Three source pages told apart by their widths.
const std::vector<QSizeF> SourceSizes = {{300, 400}, {310, 400}, {320, 400}};
// A note page of a portrait page at 227 pixels per inch: 1404 x 1872 pixels.
constexpr double NoteWidth = 1404 * 72.0 / 227.0;
constexpr double NoteHeight = 1872 * 72.0 / 227.0;

// Joins the widths with two decimals for failure messages, so that a failed row shows the whole
// page order and not just one wrong number.
QString describeWidths(const std::vector<double> &widths)
{
    QStringList parts;
    for (const double width : widths)
        parts << QString::number(width, 'f', 2);
    return parts.join(' ');
}

// One document and one request for pages of it. A requested position is looked up in pdfPageMap,
// and the source page found there gives the expected width: map {2, 0, 1} with pages {0, 1, 2}
// reads source pages 2, 0 and 1, so the widths are 320, 300 and 310.
struct AssemblyRow
{
    const char *label;
    // Indexed by document position: the source page shown there, or -1 for a note page, which has
    // no source page.
    QList<int> pdfPageMap;
    // Document positions to export, in output order; a position may come more than once.
    QList<int> pages;
    // Expected widths in points, one for each entry of pages.
    std::vector<double> widths;
};

TEST(PdfExporterAssembly, GivesExactlyThePagesAskedForInTheirOrder)
{
    const std::vector<AssemblyRow> rows = {
        {"in source order", {0, 1, 2}, {0, 1, 2}, {300, 310, 320}},
        {"reordered in the document (2, 0, 1)", {2, 0, 1}, {0, 1, 2}, {320, 300, 310}},
        {"a duplicated page", {0, 0}, {0, 1}, {300, 300}},
        {"a part of the document", {0, 1, 2}, {1, 2}, {310, 320}},
        {"a request in descending order", {0, 1, 2}, {2, 1, 0}, {320, 310, 300}},
        {"a request with repeats", {0, 1, 2}, {1, 1, 0, 1}, {310, 310, 300, 310}},
        {"a note page between source pages", {0, -1, 1}, {0, 1, 2}, {300, NoteWidth, 310}},
        {"reordered with a note page first", {-1, 2, 0}, {0, 1, 2}, {NoteWidth, 320, 300}},
    };
    for (const AssemblyRow &row : rows) {
        SCOPED_TRACE(row.label);
        // The page count comes from the map, so a source page used twice still gets two document
        // pages: {0, 0} makes two.
        PdfExportRun run(pdftest::pagesOfSizes(SourceSizes), int(row.pdfPageMap.size()));
        run.exporter.pdfPageMap = row.pdfPageMap;
        run.exporter.pages = row.pages;
        ASSERT_TRUE(run.run());
        ASSERT_EQ(run.exporter.exportedPaths, QList<QString> {run.output()});
        const exporttest::WrittenPdf written = readWrittenPdf(run.output());
        ASSERT_TRUE(written.opened);
        const std::vector<double> widths = written.widths();
        // The loop below indexes row.widths by the written pages, so the counts must agree first.
        ASSERT_EQ(widths.size(), row.widths.size()) << qPrintable(describeWidths(widths));
        // The source widths differ by 10 points, so a tolerance of 0.05 cannot take one page for
        // another.
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], row.widths[i], 0.05) << qPrintable(describeWidths(widths));
    }
}

// An empty source makes a document of notebook pages only, whose size then depends on pageLayout
// alone.
TEST(PdfExporterAssembly, SizesNotebookPagesToTheirPageRectangle)
{
    struct Row
    {
        const char *label;
        int layout;
        QSizeF size;
    };
    // 1404 * 72 / 227 is 445.32 and 1872 * 72 / 227 is 593.76; landscape swaps the two.
    const std::vector<Row> rows = {
        {"portrait", 2, {445.32, 593.76}},
        {"landscape", 1, {593.76, 445.32}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        PdfExportRun run(QByteArray(), 2);
        run.exporter.pageLayout = row.layout;
        ASSERT_TRUE(run.run());
        const exporttest::WrittenPdf written = readWrittenPdf(run.output());
        ASSERT_EQ(written.pages.size(), 2u);
        for (const exporttest::WrittenPage &page : written.pages) {
            EXPECT_NEAR(page.boxes.width, row.size.width(), 0.01);
            EXPECT_NEAR(page.boxes.height, row.size.height(), 0.01);
        }
    }
}

TEST(PdfExporterAssembly, LeavesOutAPositionTheWorkerSkipped)
{
    // Position 0 is requested below but never given to exportPage, so one page of the two must
    // remain.
    PdfExportRun run(QByteArray(), 2);
    run.exporter.pages = {0, 1};
    ASSERT_TRUE(run.exporter.beginExport());
    // The worker skips a page it cannot find; its placeholder must not reach the file.
    run.exporter.exportPage(&run.library.pages.at(1)->page, 1);
    run.exporter.endExport();
    const exporttest::WrittenPdf written = readWrittenPdf(run.output());
    ASSERT_EQ(written.pages.size(), 1u);
    EXPECT_NEAR(written.pages[0].boxes.width, NoteWidth, 0.01);
}

TEST(PdfExporterAssembly, ReplacesASourcePageWhoseTemplateLayerIsHiddenByABlankOne)
{
    PdfExportRun run(pdftest::pagesOfSizes({{300, 400}}), 1);
    run.exporter.pdfPageMap = {0};
    // Hiding the background is what drops the source page; the map still points at it.
    run.library.sceneAt(0).setBackgroundVisible(false);
    ASSERT_TRUE(run.run());
    const exporttest::WrittenPdf written = readWrittenPdf(run.output());
    ASSERT_EQ(written.pages.size(), 1u);
    // The blank page keeps the source page's 300 x 400 points and does not fall back to the note
    // page size.
    EXPECT_NEAR(written.pages[0].boxes.width, 300, 0.01);
    EXPECT_NEAR(written.pages[0].boxes.height, 400, 0.01);
    // The source page's text is gone with it.
    const QImage drawn = exporttest::renderWithTool(QStringLiteral("mutool"), run.output(), 0,
                                                    run.library.dir.path());
    ASSERT_FALSE(drawn.isNull());
    EXPECT_LT(exporttest::differingFraction(drawn,
                                            [&] {
                                                // White of the same size as the drawn page, so that
                                                // the fraction counts only pixels with something on
                                                // them.
                                                QImage white(drawn.size(), QImage::Format_RGB32);
                                                white.fill(Qt::white);
                                                return white;
                                            }()),
              0.0001);
}

// Checks three points for each rotation: the top left corner of the page as displayed, one step
// right and one step down. Together they fix the origin, the scale and the direction of both axes.
// Scene y runs down while PDF y runs up, so the unrotated page starts at the crop box's upper
// edge, y = 420.
TEST(PdfExporterGeometry, MapsScenePointsThroughEveryRotation)
{
    // Crop box left 10, bottom 20, right 310, top 420; displayed size 300 x 400 upright.
    struct Row
    {
        // Clockwise quarter turns, not degrees.
        int rotation;
        QPointF origin;
        QPointF alongX;
        QPointF alongY;
    };
    const double k = 72.0 / 227.0;
    // 227 scene units are one inch, so k * w is 72 points. Unrotated, a step right goes from (10,
    // 420) to (82, 420) and a step down to (10, 348).
    const double w = 227.0;
    const std::vector<Row> rows = {
        {0, {10, 420}, {10 + k * w, 420}, {10, 420 - k * w}},
        {1, {10, 20}, {10, 20 + k * w}, {10 + k * w, 20}},
        {2, {310, 20}, {310 - k * w, 20}, {310, 20 + k * w}},
        {3, {310, 420}, {310, 420 - k * w}, {310 - k * w, 420}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rotation);
        PdfInternal::PageBoxes boxes;
        boxes.rotation = row.rotation;
        boxes.hasMediaBox = true;
        boxes.mediaBox = QRectF(0, 0, 400, 500);
        boxes.hasCropBox = true;
        boxes.cropBox = QRectF(10, 20, 300, 400);
        boxes.shownBox = boxes.cropBox;
        // An odd number of quarter turns swaps the displayed width and height, while the crop box
        // itself stays 300 x 400.
        const bool upright = row.rotation % 2 == 0;
        boxes.width = upright ? 300 : 400;
        boxes.height = upright ? 400 : 300;
        // A note page starting at scene x -702: scene (-702, 0) is the page's top left.
        const QRectF sceneOnPage(-702, 0, 1404, 1872);
        const QTransform note
            = pdfexport::renderMatrix(boxes, pdfexport::PageType::Note, sceneOnPage);
        // The matrices are floating point, so points are compared within a millionth of a point.
        const auto near = [](QPointF a, QPointF b) {
            return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
        };
        EXPECT_TRUE(near(note.map(QPointF(-702, 0)), row.origin)) << note.map(QPointF(-702, 0)).x();
        EXPECT_TRUE(near(note.map(QPointF(-702 + w, 0)), row.alongX));
        EXPECT_TRUE(near(note.map(QPointF(-702, w)), row.alongY));
        // A source page: scene x 0 is the middle of the displayed width.
        const QTransform source
            = pdfexport::renderMatrix(boxes, pdfexport::PageType::NativePdf, QRectF());
        // Half the displayed width in scene units: 150 points are about 472.9, and 200 points, for
        // a page on its side, about 630.6. Scene x = -half is therefore the left edge.
        const double half = boxes.width / 2 * 227.0 / 72.0;
        EXPECT_TRUE(near(source.map(QPointF(-half, 0)), row.origin));
    }
}

// The rectangles are in PDF coordinates, where y runs up: QRectF's top() is the lower edge of the
// page and bottom() the upper one. Items at {-30, 150, 40, 70} reach y = 220, past the upper edge
// at 200.
TEST(PdfExporterGeometry, GrowsOnlyTheSidesThatStrokesReachPast)
{
    const QRectF crop(0, 0, 100, 200);
    struct Row
    {
        const char *label;
        QRectF items;
        QRectF expected;
        bool moved;
    };
    // The margin goes only on a side that is passed. Items from x = 50 to 120 move the right edge
    // from 100 to 120 + m and leave the other three where they were.
    const double m = pdfexport::CropMargin;
    const std::vector<Row> rows = {
        {"inside", {10, 10, 50, 50}, crop, false},
        {"past the right", {50, 10, 70, 20}, {0, 0, 120 + m, 200}, true},
        {"past the left and the top",
         {-30, 150, 40, 70},
         {-30 - m, 0, 100 + 30 + m, 220 + m},
         true},
        {"past the bottom", {10, -5, 10, 10}, {0, -5 - m, 100, 205 + m}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        bool moved = false;
        const QRectF grown = pdfexport::grownCropBox(crop, row.items, row.items, &moved);
        EXPECT_EQ(moved, row.moved);
        EXPECT_NEAR(grown.left(), row.expected.left(), 1e-9);
        EXPECT_NEAR(grown.top(), row.expected.top(), 1e-9);
        EXPECT_NEAR(grown.right(), row.expected.right(), 1e-9);
        EXPECT_NEAR(grown.bottom(), row.expected.bottom(), 1e-9);
    }
}

TEST(PdfExporterGeometry, GrowsTheBoxesOfASourcePageForStrokesBeyondIt)
{
    struct Row
    {
        const char *label;
        QPointF from;
        QPointF to;
        bool grows;
    };
    // The page is 300 points wide: scene x runs from -473 to 473.
    const std::vector<Row> rows = {
        {"inside", {-100, 100}, {100, 300}, false},
        {"past the right edge", {300, 100}, {600, 120}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        PdfExportRun run(pdftest::pagesOfSizes({{300, 400}}), 1);
        run.exporter.pdfPageMap = {0};
        exporttest::addLines(run.library.sceneAt(0), {exporttest::strokeBetween(row.from, row.to)});
        ASSERT_TRUE(run.run());
        const exporttest::WrittenPdf written = readWrittenPdf(run.output());
        ASSERT_EQ(written.pages.size(), 1u);
        const PdfInternal::PageBoxes &boxes = written.pages[0].boxes;
        if (!row.grows) {
            // A page that need not grow gets no crop box of its own, and its media box stays
            // exactly as in the source.
            EXPECT_FALSE(boxes.hasCropBox);
            EXPECT_EQ(boxes.mediaBox, QRectF(0, 0, 300, 400));
            continue;
        }
        ASSERT_TRUE(boxes.hasCropBox);
        const QRectF content = run.library.sceneAt(0).boundingRect();
        // Scene x = 0 is the middle of the page, so 150 points lead from the left edge to it, and
        // the content's right edge is converted from there.
        const double right = 150 + content.right() * 72.0 / 227.0 + pdfexport::CropMargin;
        EXPECT_NEAR(boxes.cropBox.right(), right, 0.01);
        // The media box has to grow too, because a viewer shows only the part of a crop box that
        // lies inside the media box.
        EXPECT_NEAR(boxes.mediaBox.right(), right, 0.01);
        EXPECT_NEAR(boxes.cropBox.left(), 0, 1e-6);
        EXPECT_NEAR(boxes.cropBox.top(), 0, 1e-6);
        EXPECT_NEAR(boxes.cropBox.bottom(), 400, 1e-6);
    }
}

TEST(PdfExporter, KeepsOrRemovesThePasswordOfTheSource)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "removed");
        PdfExportRun run(pdftest::encryptedDocument(), 1);
        run.exporter.pdfPageMap = {0};
        run.exporter.password = QString::fromLatin1(pdftest::EncryptedPassword);
        run.exporter.settings.keepPassword = keep;
        ASSERT_TRUE(run.run());
        const exporttest::WrittenPdf open = readWrittenPdf(run.output());
        // Opening without a password works only when the export removed it.
        EXPECT_EQ(open.opened, !keep);
        const exporttest::WrittenPdf unlocked
            = readWrittenPdf(run.output(), QString::fromLatin1(pdftest::EncryptedPassword));
        ASSERT_TRUE(unlocked.opened);
        // The password is offered in both cases, so opening alone proves nothing here;
        // neededPassword tells whether the file asked for it.
        EXPECT_EQ(unlocked.neededPassword, keep);
        EXPECT_EQ(unlocked.pages.size(), 1u);
    }
}

// A source that cannot be opened must make run() fail, with no path reported and no file left
// behind.
TEST(PdfExporter, RefusesASourceItCannotOpen)
{
    struct Row
    {
        const char *label;
        QByteArray source;
        QString password;
    };
    const std::vector<Row> rows = {
        {"wrong password", pdftest::encryptedDocument(), QStringLiteral("wrong")},
        {"not a PDF", QByteArray("plain text, no PDF at all"), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        PdfExportRun run(row.source, 1);
        run.exporter.pdfPageMap = {0};
        run.exporter.password = row.password;
        EXPECT_FALSE(run.run());
        EXPECT_TRUE(run.exporter.exportedPaths.isEmpty());
        EXPECT_FALSE(QFile::exists(run.output()));
    }
}

TEST(PdfExporter, LeavesTheOutputPathAsItWasWhenCancelledOrFailing)
{
    struct Row
    {
        const char *label;
        // Sets up the fault for the row; empty for the cancelled row, which drives the exporter by
        // hand instead.
        std::function<void(PdfExportRun &)> spoil;
    };
    const std::vector<Row> rows = {
        {"cancelled after the first page", {}},
        {"a note page that cannot be written",
         [](PdfExportRun &run) {
             run.library.fileSystem.setFileFaults({.openFails = true}, QStringLiteral("/1.pdf"));
         }},
        {"the file cannot be written",
         [](PdfExportRun &run) {
             run.library.fileSystem.setFileFaults({.shortWrite = true},
                                                  QStringLiteral("out.pdf.tmp"));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        PdfExportRun run(QByteArray(), 3);
        // An earlier file at the output path shows whether a failed export touches it.
        qztest::writeFile(run.output(), "an earlier export");
        if (row.spoil) {
            row.spoil(run);
            // These faults come after the export has begun, so run() still returns true; the
            // failure shows in the empty exportedPaths.
            EXPECT_TRUE(run.run());
        } else {
            run.exporter.pages = {0, 1, 2};
            ASSERT_TRUE(run.exporter.beginExport());
            run.exporter.exportPage(&run.library.pages.at(0)->page, 0);
            run.exporter.cancelExport();
        }
        EXPECT_TRUE(run.exporter.exportedPaths.isEmpty());
        EXPECT_EQ(qztest::readFile(run.output()), "an earlier export");
        // The temporary file next to the output must be gone as well.
        EXPECT_FALSE(QFile::exists(run.output() + ".tmp"));
    }
}

TEST(PdfExporter, FailsToBeginWhenTheOutputCannotBeOpened)
{
    PdfExportRun run(QByteArray(), 1);
    // The folder "missing" is never created, so the output has nowhere to go and the export fails
    // at its start.
    run.exporter.settings.path = run.library.dir.filePath(QStringLiteral("missing/out.pdf"));
    EXPECT_FALSE(run.run());
    EXPECT_TRUE(run.exporter.exportedPaths.isEmpty());
}

TEST(PdfExporter, AnnotatesSourcePagesWhenAsked)
{
    for (const bool annotate : {false, true}) {
        SCOPED_TRACE(annotate ? "annotated" : "page content");
        // A source page and a note page, each with a stroke and a text highlight.
        PdfExportRun run(pdftest::pagesOfSizes({{300, 400}}), 2, annotate);
        run.exporter.pdfPageMap = {0, -1};
        for (std::size_t i = 0; i < 2; ++i) {
            Scene &scene = run.library.sceneAt(i);
            exporttest::addLines(scene, {exporttest::strokeBetween({-100, 100}, {100, 300})});
            scene.tree()
                .findNode(scene.layerIdAt(0))
                ->appendItem(std::make_shared<SceneGlyphRangeItem>(
                    0, 4, QStringLiteral("text"), QList<QRectF> {QRectF(-100, 500, 200, 30)},
                    Line::HighlighterYellow, 0));
            // The highlight was appended straight to the layer's node, so the item bounds are
            // brought up to date before the export.
            scene.updateBoundingRects(Scene::Items);
        }
        ASSERT_TRUE(run.run());
        const exporttest::WrittenPdf written = readWrittenPdf(run.output());
        ASSERT_EQ(written.pages.size(), 2u);
        if (!annotate) {
            // Without the option, strokes and highlights alike are drawn into the page content.
            EXPECT_TRUE(written.pages[0].annotations.isEmpty());
            EXPECT_TRUE(written.pages[1].annotations.isEmpty());
            continue;
        }
        EXPECT_TRUE(written.pages[0].annotations.contains("Stamp+AP"))
            << qPrintable(written.pages[0].annotations.join(' '));
        EXPECT_TRUE(written.pages[0].annotations.contains("Highlight+AP+Quads"))
            << qPrintable(written.pages[0].annotations.join(' '));
        // Strokes of a note page stay page content; its highlight is an annotation.
        EXPECT_EQ(written.pages[1].annotations, QStringList {"Highlight+AP+Quads"});
    }
}

} // namespace
