// A notebook's page on the program that tools/run started from a fresh home: a row written
// past the paper's right edge widens the page, and the editor, the PDF and PNG exports and
// the page's picture all give that one page, with all of the row; the row copied and pasted
// into a new notebook lands on that notebook's page. Only the window's mouse and keyboard
// are used; the results are read from what the program shows and stores.

#include "road-page-steps.h"
#include "road-steps.h"

#include "testsupport/program-output.h"

#include <QRegularExpression>

#include <cmath>

namespace {

using namespace windowtest;

class RoadPageSize : public RoadHome
{ };

// The page's width and height in scene units, once widened by the row: the landscape width,
// the portrait height.
constexpr double kWidePageWidth = 1872;
constexpr double kPageHeight = 1872;

// The size of the first page of a PDF in points, as pdfinfo reads it.
QSizeF pdfPageSize(const QString &pdf)
{
    const QString info = qztest::programOutput(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch size
        = QRegularExpression(QStringLiteral(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))
              .match(info);
    return size.hasMatch() ? QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble())
                           : QSizeF();
}

// The box around the pixels of a whole picture darker than `below`.
QRect inkBox(const QImage &picture, int below = 128)
{
    return roadsteps::darkBox(picture.convertToFormat(QImage::Format_RGB32), picture.rect(), below);
}

// The scene rectangle on a picture of the whole page, `pageWidth` by `pageHeight` scene units
// drawn at `scale` pixels a unit, `top` pixels below the picture's top.
QRectF onPicture(const QRectF &scene, double pageWidth, double scale, double top)
{
    return QRectF((scene.left() + pageWidth / 2) * scale, top + scene.top() * scale,
                  scene.width() * scale, scene.height() * scale);
}

std::string describeRect(const QRectF &rect)
{
    return std::to_string(rect.left()) + "," + std::to_string(rect.top()) + " to "
        + std::to_string(rect.right()) + "," + std::to_string(rect.bottom());
}

// Whether the box of ink lies where the stroke's bounds put it, within a few pixels (the
// stroke's width, and smoothing).
bool nearBox(const QRect &ink, const QRectF &expected, double within)
{
    return std::abs(ink.left() - expected.left()) <= within
        && std::abs(ink.right() + 1 - expected.right()) <= within
        && std::abs(ink.center().y() - expected.center().y()) <= within;
}

TEST_F(RoadPageSize, ARowPastThePapersEdgeIsOnePageEverywhereAndPastesOntoANewPage)
{
    RoadSession road(x, home.path());
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.pair());
    const QString name = QStringLiteral("Wide row");
    const QString id = road.openNewNotebook(name);
    ASSERT_FALSE(id.isEmpty());

    // The whole portrait paper in the view.
    const auto fitsTheHeight = [](const QImage &now) {
        return std::abs(roadsteps::paperOnScreen(now).height() - roadsteps::kPageAreaHeight) <= 2;
    };
    roadsteps::chooseFromViewMenu(x, road.window, roadsteps::ViewItem::FitToHeight);
    const QImage fitted = waitUntilShown(road.window, fitsTheHeight, 30000);
    const QRect paper = roadsteps::paperOnScreen(fitted);
    ASSERT_TRUE(fitsTheHeight(fitted)) << paper.width() << "x" << paper.height();
    const double scale = paper.height() / kPageHeight;
    EXPECT_NEAR(paper.width(), roadsteps::kPaperWidth * scale, 3);

    // A row from left of the middle to past the right edge, by more than the page's margin.
    const QPoint from(paper.left() + paper.width() * 2 / 5, paper.top() + 200);
    const QPoint to(paper.right() + 70, paper.top() + 210);
    x.drag(road.onScreen(from), road.onScreen(to));
    const auto squarePage = [](const QImage &now) {
        const QRect shown = roadsteps::paperOnScreen(now);
        return shown.height() > 0 && std::abs(shown.width() - shown.height()) <= 3;
    };
    const QImage wide = waitUntilShown(road.window, squarePage, 30000);
    const QRect widePaper = roadsteps::paperOnScreen(wide);
    EXPECT_TRUE(squarePage(wide)) << widePaper.width() << "x" << widePaper.height();
    const auto widened = compareWithReference(wide, QStringLiteral("road-page-wide-row.png"));
    EXPECT_LT(widened.share, 0.01) << widened.describe();

    // The row selected with a lasso and copied.
    x.pressKey(XK_Super_R);
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return grabWindow(road.window).pixelColor(360, 50).lightness() < 100; }, 60000))
        << "the selection tool is not on";
    const QRect around(from.x() - 40, from.y() - 40, to.x() - from.x() + 80, 100);
    const QList<QPoint> corners {around.topLeft(), around.topRight(), around.bottomRight(),
                                 around.bottomLeft(), around.topLeft()};
    QList<QPoint> loop {road.onScreen(corners.first())};
    for (qsizetype i = 1; i < corners.size(); ++i) {
        const QPoint step = (corners.at(i) - corners.at(i - 1)) / 20;
        for (int n = 1; n <= 20; ++n)
            loop.append(road.onScreen(corners.at(i - 1) + step * n));
    }
    const QImage beforeLasso = waitForSteady(road.window, 600);
    x.stroke(loop);
    ASSERT_FALSE(waitForChange(road.window, beforeLasso, 0.0005, 30000).isNull())
        << "nothing selected\n"
        << road.output();
    x.pressChord({XK_Control_L}, XK_c);
    (void)waitForSteady(road.window, 600);
    ASSERT_TRUE(road.closeDocument()) << road.output();

    // The page stores the row where it was drawn, past the paper's edge.
    const QStringList pages = pagesOnDisk(road.root(), id);
    ASSERT_EQ(pages.size(), 1);
    const QString pagePath = road.root() + QLatin1Char('/') + id + QLatin1Char('/') + pages.first()
        + QStringLiteral(".qz");
    QList<QRectF> stored;
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return (stored = roadsteps::storedStrokeBounds(pagePath)).size() == 1; }, 30000))
        << stored.size() << " strokes\n"
        << road.output();
    const QRectF row = stored.first();
    EXPECT_GT(row.right(), roadsteps::kPaperWidth / 2 + 50) << describeRect(row);
    EXPECT_LT(row.right(), kWidePageWidth / 2) << describeRect(row);

    // The page's picture holds all of the row: the wide page shrunk into the picture, in the
    // middle of its height.
    const QString thumbnailPath = road.root() + QLatin1Char('/') + id
        + QStringLiteral(".thumbnails/") + pages.first() + QStringLiteral(".png");
    const auto thumbnailShowsTheRow = [&] {
        const QImage thumbnail(thumbnailPath);
        if (thumbnail.isNull())
            return false;
        const double fit = thumbnail.width() / kWidePageWidth;
        const QRectF expected
            = onPicture(row, kWidePageWidth, fit, (thumbnail.height() - kPageHeight * fit) / 2);
        return nearBox(inkBox(thumbnail, 224), expected, 4);
    };
    EXPECT_TRUE(windowtest::waitFor(thumbnailShowsTheRow, 30000))
        << "the thumbnail's ink spans " << describeRect(inkBox(QImage(thumbnailPath), 224))
        << ", the row " << describeRect(row) << " in a picture of " << QImage(thumbnailPath).width()
        << "x" << QImage(thumbnailPath).height();
    // And the card shows it.
    const QImage cards = waitUntilShown(
        road.window, [](const QImage &now) { return inkInThumbnail(now) > 20; }, 30000);
    const QRect cardInk = roadsteps::darkBox(cards, kFirstThumbnail, 224);
    EXPECT_FALSE(cardInk.isEmpty()) << "the card shows no ink";
    const auto card = compareWithReference(cards.copy(kFirstThumbnail),
                                           QStringLiteral("road-page-wide-row-card.png"));
    EXPECT_LT(card.share, 0.01) << card.describe();

    // The exports are the page the editor showed: as wide as high, all of the row on them.
    const QString documents = home.filePath(QStringLiteral("Documents"));
    const QString pdf = exportFirstCard(x, road, documents, kPdfFormatRow, QStringLiteral(".pdf"));
    ASSERT_FALSE(pdf.isEmpty());
    const QSizeF points = pdfPageSize(pdf);
    ASSERT_FALSE(points.isEmpty()) << pdf.toStdString();
    const double editorShape = double(widePaper.width()) / widePaper.height();
    EXPECT_NEAR(points.width() / points.height(), editorShape, 0.01);
    EXPECT_NEAR(points.width(), kWidePageWidth * 72 / 227, 0.5);
    EXPECT_NEAR(points.height(), kPageHeight * 72 / 227, 0.5);
    const QString png = exportFirstCard(x, road, documents, kPngFormatRow, QStringLiteral(".png"));
    ASSERT_FALSE(png.isEmpty());
    const QImage exported(png);
    EXPECT_EQ(exported.size(), QSize(int(kWidePageWidth), int(kPageHeight)));
    EXPECT_NEAR(points.width() * 227 / 72, exported.width(), 1);
    EXPECT_NEAR(points.height() * 227 / 72, exported.height(), 1);
    const QRectF rowOnPng = onPicture(row, kWidePageWidth, 1, 0);
    EXPECT_TRUE(nearBox(inkBox(exported), rowOnPng, 6))
        << "the PNG's ink spans " << describeRect(inkBox(exported)) << ", the row "
        << describeRect(rowOnPng);

    // Pasted into a new notebook, the row keeps its length and height and lands on the
    // portrait page, its end at the paper's right edge.
    const QString pastedName = QStringLiteral("Pasted row");
    const QString pastedId = road.openNewNotebook(pastedName);
    ASSERT_FALSE(pastedId.isEmpty());
    roadsteps::chooseFromViewMenu(x, road.window, roadsteps::ViewItem::FitToHeight);
    const QImage empty = waitUntilShown(road.window, fitsTheHeight, 30000);
    x.pressChord({XK_Control_L}, XK_v);
    const QImage pasted = waitUntilShown(
        road.window,
        [&](const QImage &now) {
            return roadsteps::inkIn(now, roadsteps::paperOnScreen(empty)) > 200;
        },
        30000);
    const auto pastedLook
        = compareWithReference(pasted, QStringLiteral("road-page-pasted-row.png"));
    EXPECT_LT(pastedLook.share, 0.01) << pastedLook.describe();
    ASSERT_TRUE(road.closeDocument()) << road.output();
    const QStringList pastedPages = pagesOnDisk(road.root(), pastedId);
    ASSERT_EQ(pastedPages.size(), 1);
    const QString pastedPath = road.root() + QLatin1Char('/') + pastedId + QLatin1Char('/')
        + pastedPages.first() + QStringLiteral(".qz");
    QList<QRectF> pastedStrokes;
    ASSERT_TRUE(windowtest::waitFor(
        [&] { return (pastedStrokes = roadsteps::storedStrokeBounds(pastedPath)).size() == 1; },
        30000))
        << pastedStrokes.size() << " strokes pasted\n"
        << road.output();
    const QRectF onNewPage = pastedStrokes.first();
    EXPECT_NEAR(onNewPage.width(), row.width(), 1);
    EXPECT_NEAR(onNewPage.top(), row.top(), 1);
    EXPECT_GE(onNewPage.left(), -roadsteps::kPaperWidth / 2) << describeRect(onNewPage);
    EXPECT_LE(onNewPage.right(), roadsteps::kPaperWidth / 2) << describeRect(onNewPage);
    EXPECT_GT(onNewPage.right(), roadsteps::kPaperWidth / 2 - 30) << describeRect(onNewPage);
    EXPECT_EQ(road.quit(), 0) << road.output();
}

} // namespace
